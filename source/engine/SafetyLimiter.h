#pragma once

#include "engine/SlidingWindow.h"

#include <array>
#include <vector>

namespace orvan
{
/** True-peak safety limiter just under the ceiling. It estimates the peak between every two samples
    at 16 times the sample rate (within 0.05 dB of the true peak for content up to 0.46 of the
    sample rate), and with the 4x view of a BS.1770 true-peak meter, whose short interpolator can
    read high near Nyquist; the gain that keeps both under the threshold is held, smoothed and in
    place before the samples leave: 1.15 ms plus 20 samples after they came in (75 samples at 48 kHz).
    The hold is a time, so the limiter shapes a peak alike at every sample rate. */
class SafetyLimiter
{
public:
    static constexpr int lookAhead = 20; // the analysis position trails the newest sample

    /** Samples over which the required gain is held, then averaged: 56 at 48 kHz, the same time at
        any rate down to about 17 kHz, and 20 samples below. */
    static int holdSamplesFor (double sampleRate) noexcept;
    /** Samples from a pair's arrival to its departure at a rate: 75 at 48 kHz. */
    static int delaySamplesFor (double sampleRate) noexcept { return lookAhead + holdSamplesFor (sampleRate) - 1; }

    // The estimate in two steps: the point halfway between two samples from a 36-tap windowed sinc
    // (18 sample pairs around it), then seven points in each half from 8 neighbours at twice the rate.
    static constexpr int halfwayPairs = 18;
    static constexpr int finePoints = 7;
    static constexpr int fineTaps = 8;
    using HalfwayTaps = std::array<float, halfwayPairs>;
    using FineTable = std::array<std::array<float, fineTaps>, finePoints>;

    void prepare (double sampleRate, int maxBlockSize);
    void reset() noexcept;

    /** Writes each pair of a block, returning in its place the pair written getDelaySamples() earlier.
        The gain is applied only when applyGain is set; the analysis runs either way so it stays current. */
    void process (float* left, float* right, int numSamples, float ceiling, bool applyGain) noexcept;

    int getDelaySamples() const noexcept { return delaySamples; }
    int getHoldSamples() const noexcept { return holdSamples; }

    /** Halfway point = sum over t of taps[t - 1] × (x[n + 1 - t] + x[n + t]), t = 1..18. */
    static HalfwayTaps makeHalfwayTaps();
    /** Point k (1..7, stored at k - 1) of 8 between two samples at twice the rate, from the 8 around them. */
    static FineTable makeFineTable();

private:
    static constexpr int run = 32; // analysis positions computed side by side

    // The meter's points as sums over the samples at offsets meterFirst.. from the analysis
    // position: three points over 13 samples at 4x, one over 25 at 2x.
    static constexpr size_t meterSpan4x = 13, meterSpan2x = 25;
    static constexpr size_t maxMeterPoints = 3, maxMeterSpan = meterSpan2x;

    /** The larger channel's estimated peak between each analysis position of the block and the next. */
    void estimatePeaks (int numSamples, float threshold) noexcept;
    void computeHalfwayPoints (const float* samples, int numSamples) noexcept;
    void addFinePeaks (const float* samples, int numSamples, float threshold) noexcept;
    void addMeterPeaks (const float* samples, int numSamples) noexcept;
    template <size_t span, int points>
    void addMeterPeaksOf (const float* samples, int numSamples) noexcept;
    /** The delayed samples out, times the gains that the peaks' place holds when applyGain is set. */
    void writeDelayed (float* const* outputs, int numSamples, bool applyGain) noexcept;

    int holdSamples = 56, delaySamples = 75;
    int analysisOffset = 55; // history index of the block's first position: delaySamples - lookAhead

    // Per channel: the last delaySamples samples, then the block (and padding for the last run).
    std::array<std::vector<float>, 2> history;
    std::vector<float> halfway; // halfway points, indexed like the history
    std::vector<float> peaks;
    HalfwayTaps halfwayTaps {};
    FineTable fineTable {};
    int meterPoints = 0, meterFirst = 0;
    std::array<std::array<float, maxMeterSpan>, maxMeterPoints> meterTable {};
    // No estimated point can exceed the window's sample peak times this (rounding included), and no
    // fine point the largest value it is made from times fineBound.
    float interpolationBound = 1.0f, fineBound = 1.0f;
    HeldMinimum requiredGains;
    MovingAverage gainAverage;
    float smoothed = 1.0f, releaseCoeff = 0.0f;
};
} // namespace orvan
