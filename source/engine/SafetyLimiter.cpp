#include "engine/SafetyLimiter.h"

#include "engine/DspMath.h"
#include "engine/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvan
{
namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double kaiserBeta = 8.0;
    constexpr double halfLength = 12.0;
    constexpr double releaseSeconds = 0.060;
    constexpr float thresholdFraction = 0.995f;

    double besselI0 (double x)
    {
        double sum = 0.0, term = 1.0; // term = (x/2)^j / j!
        for (int j = 0; j <= 24; ++j)
        {
            if (j > 0)
                term *= (x / 2.0) / j;
            sum += term * term;
        }
        return sum;
    }

    double sinc (double b) { return std::abs (b) < 1e-9 ? 1.0 : std::sin (pi * b) / (pi * b); }

    double kaiser (double b)
    {
        const double r = b / halfLength;
        return besselI0 (kaiserBeta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (kaiserBeta);
    }
} // namespace

SafetyLimiter::Table SafetyLimiter::makeInterpolationTable()
{
    Table t {};
    for (int k = 1; k <= phases; ++k)
    {
        double h[taps], sum = 0.0;
        for (int i = 0; i < taps; ++i)
        {
            const double b = i - tapsBefore - k / 8.0;
            h[i] = sinc (b) * kaiser (b);
            sum += h[i];
        }
        for (int i = 0; i < taps; ++i)
            t[(size_t) k - 1][(size_t) i] = (float) (h[i] / sum);
    }
    return t;
}

void SafetyLimiter::prepare (double sampleRate)
{
    const auto table = makeInterpolationTable();
    interpolationBound = 1.0f;
    for (const auto& phase : table)
    {
        float sum = 0.0f;
        for (float h : phase)
            sum += std::abs (h);
        interpolationBound = std::max (interpolationBound, sum * 1.0001f);
    }
    for (size_t t = 0; t < (size_t) taps; ++t)
        for (size_t k = 0; k < (size_t) paddedPhases; ++k)
            tapMajorTable[t][k] = k < (size_t) phases ? table[k][t] : 0.0f;
    for (auto& channel : ring)
        channel.fill (0.0f);
    magnitudes.fill (0.0f);
    written = 0;
    requiredGains.prepare (holdSamples);
    smoothed = 1.0f;
    gainAverage.prepare (holdSamples, 1.0f);
    releaseCoeff = onePoleCoefficient (releaseSeconds, sampleRate);
}

ORVAN_VECTORISED float SafetyLimiter::interpolatedPeak (int64_t h) const noexcept
{
    // The eight padded phases of a tap in one vector (two SSE registers, or one AVX2 register),
    // both channels in one pass over the taps so their sums run side by side. Each lane adds its
    // phase's products in tap order, exactly as a scalar loop would.
    typedef float Phases __attribute__ ((vector_size (paddedPhases * sizeof (float))));
    const auto start = windowStart (h);
    const float* windows[2] = { ring[0].data() + start, ring[1].data() + start };
    Phases sums[2] {};
    for (size_t t = 0; t < (size_t) taps; ++t)
    {
        Phases row;
        std::memcpy (&row, tapMajorTable[t].data(), sizeof (row));
        sums[0] += row * windows[0][t];
        sums[1] += row * windows[1][t];
    }

    float p = std::max (std::abs (ringAt (0, h)), std::abs (ringAt (1, h)));
    for (const auto& channel : sums)
        for (int k = 0; k < phases; ++k)
            p = std::max (p, std::abs (channel[k]));
    return p;
}

float SafetyLimiter::windowPeak (int64_t h) const noexcept
{
    // Eight running maxima side by side instead of one chain of 24; the compiler turns them into
    // vector maxima. The result is the same: a maximum does not depend on the order.
    constexpr int lanes = 8;
    static_assert (taps % lanes == 0);
    const float* window = magnitudes.data() + windowStart (h);
    float lanePeaks[lanes] {};
    for (int t = 0; t < taps; t += lanes)
        for (int j = 0; j < lanes; ++j)
            lanePeaks[j] = std::max (lanePeaks[j], window[t + j]);
    return *std::max_element (lanePeaks, lanePeaks + lanes);
}

ORVAN_VECTORISED void SafetyLimiter::process (float* left, float* right, int numSamples, float ceiling, bool applyGain) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        processPair (left[i], right[i], ceiling, applyGain);
}

inline void SafetyLimiter::processPair (float& left, float& right, float ceiling, bool applyGain) noexcept
{
    const auto slot = (size_t) (written & ringMask);
    ring[0][slot] = ring[0][slot + ringSize] = left;
    ring[1][slot] = ring[1][slot + ringSize] = right;
    magnitudes[slot] = magnitudes[slot + ringSize] = std::max (std::abs (left), std::abs (right));

    // Where even the bound on the interpolated points stays under the threshold the required gain
    // is 1 whatever they are, so the interpolation is only run where it can matter.
    const float threshold = thresholdFraction * ceiling;
    float required = 1.0f;
    const int64_t position = written - lookAhead;
    if (windowPeak (position) * interpolationBound > threshold)
    {
        const float p = interpolatedPeak (position);
        if (p > threshold)
            required = threshold / p;
    }

    const float mn = requiredGains.push (required);
    smoothed = smoothed > mn ? mn : mn + (smoothed - mn) * releaseCoeff;

    const float g = gainAverage.push (smoothed);

    const int64_t out = written - lookAhead - 63;
    left = ringAt (0, out);
    right = ringAt (1, out);
    if (applyGain)
    {
        left *= g;
        right *= g;
    }
    ++written;
}
} // namespace orvan
