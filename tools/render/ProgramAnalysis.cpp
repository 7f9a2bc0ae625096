#include "ProgramAnalysis.h"

#include "engine/DspMath.h"

#include <algorithm>
#include <cmath>

namespace orvan::render
{
namespace
{
    constexpr int momentaryBlocks = 4, shortTermBlocks = 30;
    // Loudness range: short-term values under -70 LUFS or 20 LU under their mean power are left out,
    // and the range runs from the 10th to the 95th percentile of the rest.
    constexpr double lraRelativeGateLu = 20.0, lraLowPercentile = 0.10, lraHighPercentile = 0.95;

    /** The value at a percentile of sorted values (nearest rank, as the reference meters take it). */
    double percentile (const std::vector<double>& sorted, double p)
    {
        return sorted[(size_t) ((double) (sorted.size() - 1) * p + 0.5)];
    }

    double loudnessRange (std::vector<double> shortTermPowers)
    {
        const double absoluteGate = std::pow (10.0, (LoudnessMeter::silenceLufs + 0.691) / 10.0);
        shortTermPowers.erase (std::remove_if (shortTermPowers.begin(), shortTermPowers.end(),
                                               [&] (double p) { return p < absoluteGate; }),
                               shortTermPowers.end());
        if (shortTermPowers.empty())
            return 0.0;
        double mean = 0.0;
        for (double p : shortTermPowers)
            mean += p;
        mean /= (double) shortTermPowers.size();
        const double relativeGate = mean * std::pow (10.0, -lraRelativeGateLu / 10.0);
        std::vector<double> gated;
        for (double p : shortTermPowers)
            if (p >= relativeGate)
                gated.push_back (powerToLufs (p));
        if (gated.empty())
            return 0.0;
        std::sort (gated.begin(), gated.end());
        return percentile (gated, lraHighPercentile) - percentile (gated, lraLowPercentile);
    }
} // namespace

namespace
{
    bool allFinite (const float* x, int n) noexcept
    {
        bool finite = true;
        for (int i = 0; i < n; ++i)
            finite = finite && std::isfinite (x[i]);
        return finite;
    }

    /** Copies x with every non-finite sample made 0; returns how many were. */
    juce::int64 silenceNonFinite (const float* x, float* to, int n) noexcept
    {
        juce::int64 count = 0;
        for (int i = 0; i < n; ++i)
        {
            const bool finite = std::isfinite (x[i]);
            to[i] = finite ? x[i] : 0.0f;
            count += finite ? 0 : 1;
        }
        return count;
    }
} // namespace

double ProgramFigures::truePeakDb() const noexcept
{
    return truePeak > 0.0f ? 20.0 * std::log10 ((double) truePeak) : -HUGE_VAL;
}

void ProgramAnalyzer::prepare (double sampleRate, int maxBlockSize)
{
    blocks.prepare (sampleRate);
    upsampler.prepare (maxBlockSize);
    samplesPerPoint = std::max (1, roundHalfAway (secondsPerPoint * sampleRate));
    filledInPoint = 0;
    pointSamplePeak = pointTruePeak = 0.0f;
    blockPowers.clear();
    blockSamplePeaks.clear();
    blockTruePeaks.clear();
    finiteLeft.assign ((size_t) maxBlockSize, 0.0f);
    finiteRight.assign ((size_t) maxBlockSize, 0.0f);
    nonFinite = 0;
}

void ProgramAnalyzer::process (const float* left, const float* right, int numSamples)
{
    if (! allFinite (left, numSamples) || (right != left && ! allFinite (right, numSamples)))
    {
        const bool mono = right == left;
        nonFinite += silenceNonFinite (left, finiteLeft.data(), numSamples);
        left = finiteLeft.data();
        if (! mono)
            nonFinite += silenceNonFinite (right, finiteRight.data(), numSamples);
        right = mono ? left : finiteRight.data();
    }

    // In pieces that end where a 100 ms point ends, so each point holds its own peaks.
    for (int done = 0; done < numSamples;)
    {
        const int n = std::min (numSamples - done, samplesPerPoint - filledInPoint);
        processSegment (left + done, right + done, n);
        done += n;
    }
}

void ProgramAnalyzer::processSegment (const float* left, const float* right, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        pointSamplePeak = std::max ({ pointSamplePeak, std::abs (left[i]), std::abs (right[i]) });
    pointTruePeak = std::max ({ pointTruePeak, pointSamplePeak, upsampler.blockPeak (left, right, numSamples) });
    blocks.process (left, right, numSamples, [this] (double power) { blockPowers.push_back (power); });

    filledInPoint += numSamples;
    if (filledInPoint == samplesPerPoint)
    {
        blockSamplePeaks.push_back (pointSamplePeak);
        blockTruePeaks.push_back (pointTruePeak);
        filledInPoint = 0;
        pointSamplePeak = pointTruePeak = 0.0f;
    }
}

double ProgramAnalyzer::windowPower (size_t last, int count) const noexcept
{
    double sum = 0.0;
    for (int i = 0; i < count && i <= (int) last; ++i)
        sum += blockPowers[last - (size_t) i];
    return sum / count;
}

ProgramFigures ProgramAnalyzer::figures() const
{
    ProgramFigures f;
    std::vector<double> shortTermPowers;
    for (size_t b = 0; b < blockPowers.size(); ++b)
    {
        const double momentary = windowPower (b, momentaryBlocks);
        const double shortTerm = windowPower (b, shortTermBlocks);
        f.maxMomentaryLufs = std::max (f.maxMomentaryLufs, powerToLufs (momentary));
        f.maxShortTermLufs = std::max (f.maxShortTermLufs, powerToLufs (shortTerm));
        if (b + 1 >= (size_t) momentaryBlocks)
            f.gating.add (momentary);
        if (b + 1 >= (size_t) shortTermBlocks)
            shortTermPowers.push_back (shortTerm);
    }
    f.integratedLufs = f.gating.integratedLufs();
    f.loudnessRangeLu = loudnessRange (std::move (shortTermPowers));
    for (size_t p = 0; p < blockSamplePeaks.size(); ++p)
    {
        f.samplePeak = std::max (f.samplePeak, blockSamplePeaks[p]);
        f.truePeak = std::max (f.truePeak, blockTruePeaks[p]);
    }
    // The last part of a point that the program did not fill.
    f.samplePeak = std::max (f.samplePeak, pointSamplePeak);
    f.truePeak = std::max (f.truePeak, pointTruePeak);
    f.nonFiniteSamples = nonFinite;
    return f;
}

std::vector<float> ProgramAnalyzer::shortTermTimeline() const
{
    std::vector<float> lufs;
    for (size_t b = 0; b < blockPowers.size(); ++b)
        lufs.push_back ((float) powerToLufs (windowPower (b, shortTermBlocks)));
    return lufs;
}
} // namespace orvan::render
