#include "engine/LoudnessMeter.h"

#include "engine/DspMath.h"

#include <algorithm>
#include <cmath>

namespace orvan
{
namespace
{
    constexpr double powerFloor = 1e-12;
    constexpr double relativeGateLu = 10.0;

    BiquadCoefficients kWeightingShelf (double sr)
    {
        const double k = std::tan (5284.078578647628 / sr);
        const double vh = std::pow (10.0, 0.19999219269866736);
        const double vb = std::pow (vh, 0.4996667741545416);
        const double q = 0.7071752369554196;
        const double a0 = 1.0 + k / q + k * k;
        return { (vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0 };
    }

    // The numerator is 1, -2, 1 as BS.1770 tabulates it, not divided by a0: the standard's -0.691 dB
    // offset assumes the pass-band gain this leaves (about +0.04 dB at 48 kHz), so a 997 Hz sine at
    // -20 dBFS in both channels reads -20.00 LUFS, as other meters read it.
    BiquadCoefficients kWeightingHighPass (double sr)
    {
        const double k = std::tan (119.8061151453059 / sr);
        const double q = 0.5003270373238773;
        const double a0 = 1.0 + k / q + k * k;
        return { 1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0 };
    }

    int binFor (double lufs) noexcept { return std::clamp ((int) ((lufs + 70.0) * 10.0), 0, GatingHistogram::bins - 1); }
} // namespace

double powerToLufs (double power) noexcept
{
    return power <= powerFloor ? -70.0 : 10.0 * std::log10 (power) - 0.691;
}

void KWeightedBlocks::prepare (double sampleRate) noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        shelf[ch].c = kWeightingShelf (sampleRate);
        highPass[ch].c = kWeightingHighPass (sampleRate);
        shelf[ch].clear();
        highPass[ch].clear();
    }
    samplesPerBlock = std::max (1, roundHalfAway (0.1 * sampleRate));
    restartBlock();
}

void LoudnessMeter::prepare (double sampleRate) noexcept
{
    blocks.prepare (sampleRate);
    reset();
}

void LoudnessMeter::reset() noexcept
{
    blocks.restartBlock();
    ringIndex = ringFill = 0;
    blockPowers.fill (0.0);
    gating.clear();
    publishSilence();
}

void LoudnessMeter::publishSilence() noexcept
{
    shortTermLufs.store (silenceLufs);
    integratedLufs.store (silenceLufs);
}

void LoudnessMeter::process (const float* left, const float* right, int numSamples) noexcept
{
    blocks.process (left, right, numSamples, [this] (double power) { completeBlock (power); });
}

double LoudnessMeter::meanOfRecent (int count) const noexcept
{
    double sum = 0.0;
    for (int i = 1; i <= count; ++i)
        sum += blockPowers[(size_t) ((ringIndex - i + ringBlocks) % ringBlocks)];
    return sum / count;
}

void LoudnessMeter::completeBlock (double power) noexcept
{
    blockPowers[(size_t) ringIndex] = power;
    ringIndex = (ringIndex + 1) % ringBlocks;
    ringFill = std::min (ringFill + 1, ringBlocks);

    const double momentary = meanOfRecent (std::min (momentaryBlocks, ringFill));
    shortTermLufs.store ((float) powerToLufs (meanOfRecent (ringFill)));

    if (ringFill >= momentaryBlocks)
    {
        gating.add (momentary);
        integratedLufs.store ((float) gating.integratedLufs()); // silence until a block passes the gates
    }
}

void GatingHistogram::add (double power) noexcept
{
    const float lufs = (float) powerToLufs (power);
    if (lufs <= LoudnessMeter::silenceLufs)
        return;
    const int bin = binFor (lufs);
    counts[(size_t) bin] += 1.0;
    powers[(size_t) bin] += power;
}

void GatingHistogram::add (const GatingHistogram& other) noexcept
{
    for (int i = 0; i < bins; ++i)
    {
        counts[(size_t) i] += other.counts[(size_t) i];
        powers[(size_t) i] += other.powers[(size_t) i];
    }
}

void GatingHistogram::clear() noexcept
{
    counts.fill (0.0);
    powers.fill (0.0);
}

double GatingHistogram::integratedLufs() const noexcept
{
    double n = 0.0, p = 0.0;
    for (int i = 0; i < bins; ++i)
    {
        n += counts[(size_t) i];
        p += powers[(size_t) i];
    }
    if (n <= 0.0)
        return LoudnessMeter::silenceLufs;

    const int relativeBin = binFor (powerToLufs (p / n) - relativeGateLu);
    double gatedN = 0.0, gatedP = 0.0;
    for (int i = relativeBin; i < bins; ++i)
    {
        gatedN += counts[(size_t) i];
        gatedP += powers[(size_t) i];
    }
    return gatedN > 0.0 ? powerToLufs (gatedP / gatedN) : LoudnessMeter::silenceLufs;
}
} // namespace orvan
