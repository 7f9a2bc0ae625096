#include "engine/SafetyLimiter.h"

#include "engine/DspMath.h"

#include <algorithm>
#include <cmath>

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
            const double b = i - 11 - k / 8.0;
            h[i] = sinc (b) * kaiser (b);
            sum += h[i];
        }
        for (int i = 0; i < taps; ++i)
            t[(size_t) k - 1][(size_t) i] = (float) (h[i] / sum);
    }
    return t;
}

void SafetyLimiter::prepare (double sampleRate) noexcept
{
    table = makeInterpolationTable();
    for (auto& channel : ring)
        channel.fill (0.0f);
    written = 0;
    queueHead = queueCount = 0;
    smoothed = 1.0f;
    average.fill (1.0f);
    averageSum = holdSamples;
    releaseCoeff = onePoleCoefficient (releaseSeconds, sampleRate);
}

float SafetyLimiter::interpolatedPeak (int64_t h) const noexcept
{
    float p = std::max (std::abs (ringAt (0, h)), std::abs (ringAt (1, h)));
    for (const auto& phase : table)
        for (int ch = 0; ch < 2; ++ch)
        {
            float v = 0.0f;
            for (int t = 0; t < taps; ++t)
                v += phase[(size_t) t] * ringAt (ch, h - 11 + t);
            p = std::max (p, std::abs (v));
        }
    return p;
}

float SafetyLimiter::windowMinimum (float required) noexcept
{
    while (queueCount > 0 && queue[(size_t) ((queueHead + queueCount - 1) % queueSize)].gain >= required)
        --queueCount;
    queue[(size_t) ((queueHead + queueCount) % queueSize)] = { written, required };
    ++queueCount;
    while (queueCount > 0 && queue[(size_t) queueHead].index <= written - holdSamples)
    {
        queueHead = (queueHead + 1) % queueSize;
        --queueCount;
    }
    return queue[(size_t) queueHead].gain;
}

void SafetyLimiter::process (float& left, float& right, float ceiling, bool applyGain) noexcept
{
    ring[0][(size_t) (written & ringMask)] = left;
    ring[1][(size_t) (written & ringMask)] = right;

    const float p = interpolatedPeak (written - lookAhead);
    const float threshold = thresholdFraction * ceiling;
    const float required = p > threshold ? threshold / p : 1.0f;

    const float mn = windowMinimum (required);
    smoothed = smoothed > mn ? mn : mn + (smoothed - mn) * releaseCoeff;

    const size_t slot = (size_t) (written & (holdSamples - 1));
    averageSum += smoothed - average[slot];
    average[slot] = smoothed;
    const float g = (float) (averageSum * 0.015625);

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
