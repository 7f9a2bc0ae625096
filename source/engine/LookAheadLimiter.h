#pragma once

#include "engine/SlidingWindow.h"

#include <vector>

namespace orvan
{
/** Look-ahead peak limiter: delays the pair by L - 1 samples and applies a gain that has already
    reached each frame's required gain when the frame comes out (held minimum over W samples,
    instant attack, fast or slow release, then an L-sample moving average). */
class LookAheadLimiter
{
public:
    void prepare (double sampleRate);
    void reset() noexcept;

    /** A block in place; returns the smallest gain applied to it. With limiting off the required
        gain is 1 and the stage settles to a delay. */
    float process (float* left, float* right, int numSamples, float threshold, bool limiting) noexcept;

    /** One stereo frame. */
    void process (float& left, float& right, float threshold, bool limiting) noexcept
    {
        process (&left, &right, 1, threshold, limiting);
    }

    /** Gain applied to the frame that just came out. */
    float lastGain() const noexcept { return lastAppliedGain; }
    int lookAhead() const noexcept { return length; }
    /** The delay the ring adds: L - 1 samples. */
    int getLatencySamples() const noexcept { return length - 1; }
    int hold() const noexcept { return holdSamples; }

private:
    static constexpr int ringFrames = 2048;

    bool isSettledAtUnity (const float* left, const float* right, int numSamples, float threshold, bool limiting) const noexcept;
    float delayAtSettledGain (float* left, float* right, int numSamples) noexcept;

    int length = 16, holdSamples = 16;
    std::vector<float> ring; // interleaved L, R
    int writeFrame = 0;
    HeldMinimum requiredGains;
    MovingAverage gainAverage;
    float envelope = 1.0f, follower = 1.0f;
    float fastRelease = 0.0f, slowRelease = 0.0f, followerCoeff = 0.0f;
    float lastAppliedGain = 1.0f;
};
} // namespace orvan
