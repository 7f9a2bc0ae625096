#pragma once

#include "engine/SlidingWindow.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace orvan
{
/** True-peak safety limiter just under the ceiling: estimates inter-sample peaks with an 8x
    windowed-sinc interpolator and delays its output by 75 samples so the gain is in place first. */
class SafetyLimiter
{
public:
    static constexpr int phases = 7;
    static constexpr int taps = 24;
    static constexpr int delaySamples = 75;
    using Table = std::array<std::array<float, taps>, phases>;

    void prepare (double sampleRate);

    /** Writes each pair of a block, returning in its place the pair written 75 samples earlier. The
        gain is applied only when applyGain is set; the analysis runs either way so it stays current. */
    void process (float* left, float* right, int numSamples, float ceiling, bool applyGain) noexcept;
    void process (float& left, float& right, float ceiling, bool applyGain) noexcept
    {
        process (&left, &right, 1, ceiling, applyGain);
    }

    /** The interpolation table: phase k (1..7 stored at k-1) between two samples, 24 taps. */
    static Table makeInterpolationTable();

private:
    static constexpr int ringSize = 128, ringMask = ringSize - 1;
    static constexpr int holdSamples = 64;
    static constexpr int lookAhead = 12; // the analysis position trails the write position
    static constexpr int tapsBefore = 11; // taps of the interpolation window before its position

    void processPair (float& left, float& right, float ceiling, bool applyGain) noexcept;
    float ringAt (int channel, int64_t index) const noexcept { return ring[(size_t) channel][(size_t) (index & ringMask)]; }
    /** Index of the first of the 24 samples around position h in the mirrored ring. */
    static size_t windowStart (int64_t h) noexcept { return (size_t) ((h - tapsBefore) & ringMask); }
    /** Largest sample magnitude in the window around h. */
    float windowPeak (int64_t h) const noexcept;
    /** Largest magnitude of the samples at position h and of the 7 interpolated points after it. */
    float interpolatedPeak (int64_t h) const noexcept;

    // Each sample is stored twice, ringSize apart, so any 24-tap window is contiguous; the table is
    // stored tap-major with the phases padded to 8, so the seven dot products run side by side.
    static constexpr int paddedPhases = 8;
    alignas (16) std::array<std::array<float, paddedPhases>, taps> tapMajorTable {};
    // No interpolated point can exceed the window's sample peak times this (rounding included).
    float interpolationBound = 1.0f;
    std::array<std::array<float, 2 * ringSize>, 2> ring {};
    std::array<float, 2 * ringSize> magnitudes {}; // the larger of the two channels' magnitudes, mirrored too
    HeldMinimum requiredGains;
    MovingAverage gainAverage;
    float smoothed = 1.0f, releaseCoeff = 0.0f;
    int64_t written = 0;
};
} // namespace orvan
