#include "engine/LookAheadLimiter.h"

#include "engine/DspMath.h"
#include "engine/VectorMath.h"

#include <algorithm>
#include <cmath>

namespace orvan
{
namespace
{
    constexpr double fastReleaseSeconds = 0.030;
    constexpr double slowReleaseSeconds = 0.350;
    constexpr double followerSeconds = 0.800;
} // namespace

void LookAheadLimiter::prepare (double sampleRate)
{
    length = lookAheadLength (sampleRate);
    holdSamples = holdLength (sampleRate);

    ring.assign (2 * ringFrames, 0.0f);
    gainAverage.prepare (length, 1.0f);
    requiredGains.prepare (holdSamples);

    fastRelease = onePoleCoefficient (fastReleaseSeconds, sampleRate);
    slowRelease = onePoleCoefficient (slowReleaseSeconds, sampleRate);
    followerCoeff = onePoleCoefficient (followerSeconds, sampleRate);
    reset();
}

void LookAheadLimiter::reset() noexcept
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    gainAverage.reset (1.0f);
    requiredGains.reset();
    envelope = follower = lastAppliedGain = 1.0f;
    writeFrame = 0;
}

float LookAheadLimiter::process (float* left, float* right, int numSamples, float threshold, bool limiting) noexcept
{
    if (isSettledAtUnity (left, right, numSamples, threshold, limiting))
        return delayAtSettledGain (left, right, numSamples);

    float smallest = 1.0f;
    for (int j = 0; j < numSamples; ++j)
    {
        ring[(size_t) (2 * writeFrame)] = left[j];
        ring[(size_t) (2 * writeFrame + 1)] = right[j];

        float required = 1.0f;
        if (limiting)
        {
            const float p = std::max (std::abs (left[j]), std::abs (right[j]));
            if (p > threshold)
                required = threshold / p;
        }

        const float windowMin = requiredGains.push (required);
        if (envelope > windowMin)
            envelope = windowMin;
        else
            envelope = windowMin + (envelope - windowMin) * (follower > envelope ? fastRelease : slowRelease);
        follower = (1.0f - followerCoeff) * envelope + followerCoeff * follower;

        lastAppliedGain = gainAverage.push (envelope);
        smallest = std::min (smallest, lastAppliedGain);

        const int outFrame = (writeFrame - (length - 1)) & (ringFrames - 1);
        left[j] = ring[(size_t) (2 * outFrame)] * lastAppliedGain;
        right[j] = ring[(size_t) (2 * outFrame + 1)] * lastAppliedGain;

        writeFrame = (writeFrame + 1) & (ringFrames - 1);
    }
    return smallest;
}

// Settled: every gain in both windows is 1 and the envelope rests at 1, so while no frame of the block
// needs reduction, each frame leaves the loop above delayed and times one unchanging gain.
ORVAN_VECTORISED bool LookAheadLimiter::isSettledAtUnity (const float* left, const float* right, int numSamples, float threshold,
                                         bool limiting) const noexcept
{
    if (! restsAtUnity (requiredGains, envelope, gainAverage))
        return false;
    if (! limiting)
        return true;
    // Not "<= threshold": a NaN peak needs no reduction in the loop above either.
    return ! (std::max (vectormath::peakMagnitude (left, numSamples), vectormath::peakMagnitude (right, numSamples)) > threshold);
}

// The loop above with every required gain 1, step by step: the windows only move on, and the
// follower still follows the envelope.
ORVAN_VECTORISED float LookAheadLimiter::delayAtSettledGain (float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return 1.0f;
    const float gain = pushUnity (requiredGains, gainAverage, numSamples);
    lastAppliedGain = gain;
    for (int j = 0; j < numSamples; ++j)
        follower = (1.0f - followerCoeff) + followerCoeff * follower;

    // The ring is written a chunk at a time before it is read, so a chunk must leave the frames it
    // still reads unwritten.
    constexpr int chunk = ringFrames / 2;
    static_assert (chunk + maxLookAheadLength <= ringFrames, "the longest look-ahead's frames must survive a chunk");
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int count = std::min (chunk, numSamples - start);
        float* l = left + start;
        float* r = right + start;
        // Each pass in up to two runs of consecutive frames, split where the ring wraps.
        auto inRuns = [count] (int firstFrame, auto&& run) {
            const int first = std::min (count, ringFrames - firstFrame);
            run (firstFrame, 0, first);
            run (0, first, count - first);
        };
        inRuns (writeFrame, [&] (int frame, int from, int n) {
            float* f = ring.data() + 2 * frame;
            for (int j = 0; j < n; ++j)
            {
                f[2 * j] = l[from + j];
                f[2 * j + 1] = r[from + j];
            }
        });
        inRuns ((writeFrame - (length - 1)) & (ringFrames - 1), [&] (int frame, int from, int n) {
            const float* f = ring.data() + 2 * frame;
            for (int j = 0; j < n; ++j)
            {
                l[from + j] = f[2 * j] * gain;
                r[from + j] = f[2 * j + 1] * gain;
            }
        });
        writeFrame = (writeFrame + count) & (ringFrames - 1);
    }
    return gain;
}
} // namespace orvan
