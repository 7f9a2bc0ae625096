#include "engine/SafetyLimiter.h"

#include "engine/DspMath.h"
#include "engine/Kaiser.h"
#include "engine/VectorMath.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvan
{
using vectormath::Lanes;
using vectormath::load;
using vectormath::keepLarger;

namespace
{
    /** p[0..7] = the larger of each and the (non-negative) peak. */
    inline void keepLargerAt (float* p, const Lanes& peak) noexcept
    {
        Lanes current;
        load (current, p);
        keepLarger (current, peak);
        vectormath::store (p, current);
    }

    constexpr double pi = 3.14159265358979323846;
    constexpr double releaseSeconds = 0.060;
    constexpr double holdSeconds = 56.0 / 48000.0;
    constexpr float thresholdFraction = 0.995f;
    constexpr float boundRounding = 1.0001f; // a bound on sums of products, widened for their rounding

    // The halfway point: a 36-tap window at beta 5, flat to 0.46 of the sample rate. The fine points at
    // twice the rate see content under a quarter of that rate, where 8 taps at beta 4 suffice. (A
    // single 24-tap interpolator with 8 points a sample read up to 0.8 dB low at 0.45 of the rate,
    // where the clipper's harmonics leave content, and let true peaks through.)
    constexpr double halfwayBeta = 5.0, fineBeta = 4.0;

    double sinc (double b) { return std::abs (b) < 1e-9 ? 1.0 : std::sin (pi * b) / (pi * b); }

    /** Kaiser-windowed sinc taps for the point `fraction` after tap tapsBefore, normalised to unit DC gain. */
    std::vector<double> windowedSinc (int taps, double fraction, double beta)
    {
        const int tapsBefore = taps / 2 - 1;
        const double halfLength = taps / 2.0;
        std::vector<double> h ((size_t) taps);
        double sum = 0.0;
        for (int i = 0; i < taps; ++i)
        {
            const double b = i - tapsBefore - fraction, r = b / halfLength;
            h[(size_t) i] = sinc (b) * kaiserWindow (r, beta);
            sum += h[(size_t) i];
        }
        for (auto& v : h)
            v /= sum;
        return h;
    }

    // A BS.1770 meter's interpolator as common meters build it: a 49-tap Hann-windowed sinc at the
    // meter's rate, 4x below 96 kHz, 2x below 192 kHz, none above.
    constexpr int meterTaps = 49;
    constexpr int meterCentre = (meterTaps - 1) / 2;
    static_assert (meterCentre % 4 == 0);

    int meterFactor (double sampleRate) { return sampleRate < 96000.0 ? 4 : (sampleRate < 192000.0 ? 2 : 1); }

    double meterCoefficient (int j, int factor)
    {
        const double m = j - meterCentre;
        const double c = std::abs (m) > 1e-9 ? std::sin (m * pi / factor) / (m * pi / factor) : 1.0;
        return c * 0.5 * (1.0 - std::cos (2.0 * pi * j / (meterTaps - 1)));
    }

} // namespace

int SafetyLimiter::holdSamplesFor (double sampleRate) noexcept
{
    // At low rates the hold is at least as long as the halfway interpolator's reach behind the
    // analysis position, so the estimate never reads in front of the history.
    constexpr int shortestHold = halfwayPairs + 2;
    return std::max (shortestHold, (int) std::lround (holdSeconds * sampleRate));
}

SafetyLimiter::HalfwayTaps SafetyLimiter::makeHalfwayTaps()
{
    const auto h = windowedSinc (2 * halfwayPairs, 0.5, halfwayBeta);
    HalfwayTaps taps {};
    for (int t = 1; t <= halfwayPairs; ++t)
        taps[(size_t) t - 1] = (float) h[(size_t) (halfwayPairs - 1 + t)]; // the tap of x[n + t]; x[n + 1 - t] mirrors it
    return taps;
}

SafetyLimiter::FineTable SafetyLimiter::makeFineTable()
{
    FineTable table {};
    for (int k = 1; k <= finePoints; ++k)
    {
        const auto h = windowedSinc (fineTaps, (double) k / (finePoints + 1), fineBeta);
        for (int t = 0; t < fineTaps; ++t)
            table[(size_t) k - 1][(size_t) t] = (float) h[(size_t) t];
    }
    return table;
}

void SafetyLimiter::prepare (double sampleRate, int maxBlockSize)
{
    holdSamples = holdSamplesFor (sampleRate);
    delaySamples = lookAhead + holdSamples - 1;
    analysisOffset = delaySamples - lookAhead;

    halfwayTaps = makeHalfwayTaps();
    float halfwayBound = 0.0f;
    for (float c : halfwayTaps)
        halfwayBound += 2.0f * std::abs (c);

    fineTable = makeFineTable();
    fineBound = 1.0f;
    for (const auto& taps : fineTable)
    {
        float sum = 0.0f;
        for (float c : taps)
            sum += std::abs (c);
        fineBound = std::max (fineBound, sum);
    }
    interpolationBound = fineBound * std::max (1.0f, halfwayBound);
    fineBound *= boundRounding;

    // The meter's point f between samples n and n + 1 is a sum over the samples n + centre / factor - t.
    const int factor = meterFactor (sampleRate);
    meterPoints = factor - 1;
    meterFirst = meterCentre / factor - (meterTaps - 1) / factor;
    static_assert ((meterTaps - 1) / 4 + 1 == meterSpan4x && (meterTaps - 1) / 2 + 1 == meterSpan2x);
    for (auto& row : meterTable)
        row.fill (0.0f);
    float meterBound = 0.0f;
    for (int f = 1; f < factor; ++f)
    {
        float sum = 0.0f;
        for (int t = 0; f + factor * t < meterTaps; ++t)
        {
            const auto c = (float) meterCoefficient (f + factor * t, factor);
            meterTable[(size_t) f - 1][(size_t) (meterCentre / factor - t - meterFirst)] = c;
            sum += std::abs (c);
        }
        meterBound = std::max (meterBound, sum);
    }
    interpolationBound = std::max (interpolationBound, meterBound) * boundRounding;

    const auto bufferSize = (size_t) (delaySamples + maxBlockSize + 2 * run);
    for (auto& h : history)
        h.assign (bufferSize, 0.0f);
    halfway.assign (bufferSize, 0.0f);
    peaks.assign ((size_t) (maxBlockSize + run), 0.0f);
    requiredGains.prepare (holdSamples);
    gainAverage.prepare (holdSamples, 1.0f);
    releaseCoeff = onePoleCoefficient (releaseSeconds, sampleRate);
    reset();
}

void SafetyLimiter::reset() noexcept
{
    for (auto* buffer : { &history[0], &history[1], &halfway, &peaks })
        std::fill (buffer->begin(), buffer->end(), 0.0f);
    requiredGains.reset();
    gainAverage.reset (1.0f);
    smoothed = 1.0f;
}

// The loops below work on eight consecutive positions at a time, in vectors written out (the
// compiler otherwise interleaves pairs of taps and gives up on vectorising).
ORVAN_VECTORISED void SafetyLimiter::computeHalfwayPoints (const float* samples, int numSamples) noexcept
{
    // The fine points of the block reach two halfway points to either side of its positions.
    const int first = analysisOffset - 2, count = numSamples + 4;
    constexpr int vectors = run / 8;
    for (int start = first; start < first + count; start += run)
    {
        Lanes sums[vectors] {};
        for (int t = 1; t <= halfwayPairs; ++t)
        {
            const float c = halfwayTaps[(size_t) t - 1];
            const float* older = samples + start + 1 - t;
            const float* newer = samples + start + t;
            for (int v = 0; v < vectors; ++v)
            {
                Lanes a, b;
                load (a, older + 8 * v);
                load (b, newer + 8 * v);
                sums[v] += c * (a + b);
            }
        }
        std::memcpy (halfway.data() + start, sums, sizeof (sums));
    }
}

namespace
{
    /** The largest of eight lanes. */
    inline float largestLane (const Lanes& v) noexcept
    {
        float largest = v[0];
        for (int lane = 1; lane < 8; ++lane)
            largest = largest < v[lane] ? v[lane] : largest;
        return largest;
    }
} // namespace

// A group of eight positions whose values bound every interpolated point under the threshold skips
// its sums: such a point cannot need a gain under 1, and where another point of the position does,
// that point is the larger.
ORVAN_VECTORISED void SafetyLimiter::addFinePeaks (const float* samples, int numSamples, float threshold) noexcept
{
    // At twice the rate, value r after position n is x[n + r / 2] for even r and the halfway point
    // after x[n + (r - 1) / 2] for odd r. The two halves of the interval use values -3..4 and -2..5.
    constexpr int first = -3, last = 5, count = last - first + 1;
    const float* x = samples + analysisOffset;
    const float* m = halfway.data() + analysisOffset;
    for (int start = 0; start < numSamples; start += 8)
    {
        Lanes values[count];
        Lanes largest {};
        for (int r = first; r <= last; ++r)
        {
            load (values[r - first], (r % 2 == 0 ? x + r / 2 : m + (r - 1) / 2) + start);
            keepLarger (largest, values[r - first]);
        }

        Lanes peak {};
        keepLarger (peak, values[-first]); // the sample
        keepLarger (peak, values[1 - first]); // the halfway point
        if (largestLane (largest) * fineBound > threshold)
            for (int half = 0; half < 2; ++half)
                for (const auto& taps : fineTable)
                {
                    Lanes sum {};
                    for (int t = 0; t < fineTaps; ++t)
                        sum += taps[(size_t) t] * values[half + t];
                    keepLarger (peak, sum);
                }

        keepLargerAt (peaks.data() + start, peak);
    }
}

// The span and the number of points fixed at compile time: the loops unroll and the samples stay in registers.
template <size_t span, int points>
ORVAN_VECTORISED void SafetyLimiter::addMeterPeaksOf (const float* samples, int numSamples) noexcept
{
    const float* x = samples + analysisOffset + meterFirst;
    for (int start = 0; start < numSamples; start += 8)
    {
        Lanes values[span];
        for (size_t i = 0; i < span; ++i)
            load (values[i], x + start + i);
        Lanes peak {};
        for (int point = 0; point < points; ++point)
        {
            Lanes sum {};
            for (size_t i = 0; i < span; ++i)
                sum += meterTable[(size_t) point][i] * values[i];
            keepLarger (peak, sum);
        }
        keepLargerAt (peaks.data() + start, peak);
    }
}

void SafetyLimiter::addMeterPeaks (const float* samples, int numSamples) noexcept
{
    // 4x below 96 kHz, 2x below 192 kHz (see meterFactor).
    if (meterPoints == 3)
        addMeterPeaksOf<meterSpan4x, 3> (samples, numSamples);
    else if (meterPoints == 1)
        addMeterPeaksOf<meterSpan2x, 1> (samples, numSamples);
}

void SafetyLimiter::estimatePeaks (int numSamples, float threshold) noexcept
{
    std::fill (peaks.begin(), peaks.begin() + numSamples, 0.0f);
    for (const auto& channel : history)
    {
        computeHalfwayPoints (channel.data(), numSamples);
        addFinePeaks (channel.data(), numSamples, threshold);
        if (meterPoints > 0)
            addMeterPeaks (channel.data(), numSamples);
    }
}

ORVAN_VECTORISED void SafetyLimiter::writeDelayed (float* const* outputs, int numSamples, bool applyGain) noexcept
{
    const float* gains = peaks.data();
    for (int ch = 0; ch < 2; ++ch)
    {
        const float* delayed = history[(size_t) ch].data();
        if (applyGain)
            for (int i = 0; i < numSamples; ++i)
                outputs[ch][i] = delayed[i] * gains[i];
        else
            std::copy (delayed, delayed + numSamples, outputs[ch]);
    }
}

void SafetyLimiter::process (float* left, float* right, int numSamples, float ceiling, bool applyGain) noexcept
{
    float* outputs[2] = { left, right };
    for (int ch = 0; ch < 2; ++ch)
        std::copy (outputs[ch], outputs[ch] + numSamples, history[(size_t) ch].begin() + delaySamples);

    // Where even the bound on the estimated points stays under the threshold every required gain is
    // 1, so the estimate is only computed for blocks where it can matter.
    const float threshold = thresholdFraction * ceiling;
    const int windowFirst = analysisOffset - 2 - halfwayPairs, windowEnd = delaySamples + numSamples;
    const int windowStart = std::max (0, windowFirst);
    float windowPeak = 0.0f;
    for (const auto& channel : history)
        windowPeak = std::max (windowPeak, vectormath::peakMagnitude (channel.data() + windowStart, windowEnd - windowStart));
    const bool estimate = windowPeak * interpolationBound > threshold;
    if (estimate)
        estimatePeaks (numSamples, threshold);

    // The block's gains replace its peaks.
    float* gains = peaks.data();
    const bool noneOver = ! estimate || ! (vectormath::peakMagnitude (gains, numSamples) > threshold);
    if (noneOver && restsAtUnity (requiredGains, smoothed, gainAverage))
    {
        // Settled: what the loop below would do with every required gain 1.
        std::fill (gains, gains + numSamples, pushUnity (requiredGains, gainAverage, numSamples));
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float p = estimate ? gains[i] : 0.0f;
            const float required = p > threshold ? threshold / p : 1.0f;
            const float mn = requiredGains.push (required);
            smoothed = smoothed > mn ? mn : mn + (smoothed - mn) * releaseCoeff;
            gains[i] = gainAverage.push (smoothed);
        }
    }
    writeDelayed (outputs, numSamples, applyGain);

    for (auto& channel : history)
        std::copy (channel.begin() + numSamples, channel.begin() + numSamples + delaySamples, channel.begin());
}
} // namespace orvan
