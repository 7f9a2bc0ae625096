#include "engine/ThreeBandGlue.h"

#include "engine/DspMath.h"
#include "engine/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace orvan
{
const ThreeBandGlue::Band ThreeBandGlue::bands[numBands] = {
    // weight, offset, slope, maxSlope, maxBase, attack, release
    { 0.9f, 3.0f, 3.0f, 4.0f, 1.5f, 10.0f, 250.0f }, // low, below 150 Hz
    { 1.0f, 3.0f, 3.0f, 4.0f, 1.5f, 3.0f, 120.0f }, // mid
    { 0.9f, 11.0f, 3.0f, 4.0f, 1.5f, 4.0f, 50.0f }, // high, above 3 kHz
};

namespace
{
    constexpr float glueOffThreshold = 0.0005f;
    constexpr auto offDecay = (float) perSampleKeep (1000.0); // the shown reductions fade over 1000 samples once the glue is off
    constexpr double meanSquareSeconds = 1.2;
    constexpr double reductionSeconds = 3.0;
    constexpr double levelGatePower = 3.1622776601683795e-07; // -65 dB as a mean square
    constexpr float silenceLevel = 5.6234132519034908e-04f; // -65 dBFS: a band this quiet holds its averages
    constexpr double restartAfterSilenceSeconds = 1.5; // then a new start: the next music is measured afresh
    constexpr double activityReleaseSeconds = 0.02;
    constexpr double settledWeight = 1.0 - 1e-9; // an average's weight from here on is 1
    constexpr float settledWeightFloat = 1.0f - 1e-6f;
    constexpr float envelopeFloor = 1e-6f;
    constexpr float decibelsPerOctave = 3.0102999566398120f; // 10 log10 (2): power ratio to dB
    constexpr float octavesPerDecibel = 0.16609640474436813f; // log2 (10) / 20: dB to amplitude octaves
} // namespace

void ThreeBandGlue::prepare (double sampleRate)
{
    const auto lowPass150 = butterworthLowPass (lowSplitHz, sampleRate);
    const auto highPass150 = butterworthHighPass (lowSplitHz, sampleRate);
    const auto lowPass3000 = butterworthLowPass (highSplitHz, sampleRate);
    const auto highPass3000 = butterworthHighPass (highSplitHz, sampleRate);
    const BiquadCoefficients designs[numSections] = { lowPass150,  lowPass150,  crossoverAllPass (highSplitHz, sampleRate),
                                                      highPass150, highPass150, lowPass3000,
                                                      lowPass3000, highPass3000, highPass3000 };
    for (int n = 0; n < numSections; ++n)
        for (auto& channel : sections[n])
            channel.c = designs[n];

    for (int k = 0; k < numBands; ++k)
    {
        attack[k] = onePoleCoefficient (bands[k].attackMs * 0.001, sampleRate);
        release[k] = onePoleCoefficient (bands[k].releaseMs * 0.001, sampleRate);
    }
    meanSquareCoeff = onePoleCoefficient (meanSquareSeconds, sampleRate);
    reductionCoeff = onePoleCoefficient (reductionSeconds, sampleRate);
    restartAfterSamples = (int) std::lround (restartAfterSilenceSeconds * sampleRate);
    activityRelease = onePoleCoefficient (activityReleaseSeconds, sampleRate);
    reset();
}

void ThreeBandGlue::reset() noexcept
{
    for (auto& section : sections)
        for (auto& channel : section)
            channel.clear();
    for (int k = 0; k < numBands; ++k)
    {
        envelope[k] = reduction[k] = peakReduction[k] = activity[k] = 0.0f;
        restartAverages (k);
    }
}

void ThreeBandGlue::restartAverages (int k) noexcept
{
    meanSquare[k] = meanSquareWeight[k] = 0.0;
    smoothed[k] = smoothedWeight[k] = 0.0f;
    silentFor[k] = 0;
}

float ThreeBandGlue::reductionFor (int band, float glue, float crestDb) noexcept
{
    const Band& b = bands[band];
    const float g = glue * b.weight;
    const float excess = crestDb - (b.offsetDb - g * b.slope);

    // Written as selects so that the loop over a block vectorises.
    const float rising = (excess + 3.0f) * (excess + 3.0f) / 12.0f;
    const float kneeValue = excess <= -3.0f ? 0.0f : (excess < 3.0f ? rising : excess);

    return std::min (b.maxBaseDb + g * b.maxSlopeDb, (1.0f - 1.0f / (1.0f + g * b.slope)) * kneeValue);
}

void ThreeBandGlue::process (float* left, float* right, const float* glue, int numSamples) noexcept
{
    std::fill (std::begin (peakReduction), std::end (peakReduction), 0.0f);
    for (int start = 0; start < numSamples; start += stretch)
    {
        const int count = std::min (stretch, numSamples - start);
        split (left + start, right + start, count);
        applyGains (left + start, right + start, glue + start, count);
    }
}

void ThreeBandGlue::split (const float* left, const float* right, int count) noexcept
{
    // All the sections run in one loop, both channels of each in one register, with their states
    // in locals: each section's recursion is a long chain of dependent operations, and only many
    // of them side by side keep the processor busy.
    StereoBiquad f[numSections];
    for (int n = 0; n < numSections; ++n)
        f[n].load (sections[n][0], sections[n][1]);

    for (int i = 0; i < count; ++i)
    {
        const auto x = StereoBiquad::pairOf (left[i], right[i]);
        f[lowPhase].process (f[low2].process (f[low1].process (x))).copyToRawArray (bandSamples[0][i]);
        const auto h = f[high2].process (f[high1].process (x));
        f[mid2].process (f[mid1].process (h)).copyToRawArray (bandSamples[1][i]);
        f[top2].process (f[top1].process (h)).copyToRawArray (bandSamples[2][i]);
    }

    for (int n = 0; n < numSections; ++n)
        f[n].store (sections[n][0], sections[n][1]);
}

ORVAN_VECTORISED void ThreeBandGlue::applyGains (float* left, float* right, const float* glue, int count) noexcept
{
    // The envelopes, mean squares and smoothed reductions are recursions, worked one sample after
    // another with the three bands side by side; the logarithms, the reduction law and the
    // exponentials in between run over the whole stretch at once.
    measureCrests (glue, count);
    for (int k = 0; k < numBands; ++k)
        for (int i = 0; i < count; ++i)
        {
            // One logarithm for the crest factor: 20 log10 (envelope) - 10 log10 (mean square).
            const float r = reductionFor (k, glue[i], decibelsPerOctave * vectormath::log2 (crestRatio[k][i]));
            instant[k][i] = crestRatio[k][i] > 0.0f ? r : 0.0f;
        }
    smoothReductions (glue, count);
    for (int k = 0; k < numBands; ++k)
        for (int i = 0; i < count; ++i)
        {
            // 10^(dB / 20) as a power of two.
            const float db = decibels[k][i];
            gains[k][i] = db <= -100.0f ? 0.0 : (double) vectormath::exp2 (db * octavesPerDecibel);
        }

    for (int ch = 0; ch < 2; ++ch)
    {
        float* out = ch == 0 ? left : right;
        for (int i = 0; i < count; ++i)
        {
            const double unchanged = bandSamples[0][i][ch] + bandSamples[1][i][ch] + bandSamples[2][i][ch];
            double glued = 0.0;
            for (int k = 0; k < numBands; ++k)
                glued += gains[k][i] * bandSamples[k][i][ch];
            out[i] = (float) (glue[i] <= glueOffThreshold ? unchanged : glued);
        }
    }
}

void ThreeBandGlue::measureCrests (const float* glue, int count) noexcept
{
    const double cMs = meanSquareCoeff;
    for (int i = 0; i < count; ++i)
    {
        const bool off = glue[i] <= glueOffThreshold;
        for (int k = 0; k < numBands; ++k)
        {
            crestRatio[k][i] = 0.0f; // no reduction: glue off, or too quiet to measure
            confidence[k][i] = 0.0f;
            if (off)
                continue;
            const double bL = bandSamples[k][i][0], bR = bandSamples[k][i][1];
            const float x = (float) std::max (std::abs (bL), std::abs (bR));
            const float coeff = x > envelope[k] ? attack[k] : release[k];
            envelope[k] = x + (envelope[k] - x) * coeff;

            activity[k] = std::max (x, activity[k] * activityRelease);
            if (activity[k] < silenceLevel)
            {
                if (++silentFor[k] >= restartAfterSamples)
                    restartAverages (k);
                continue;
            }
            silentFor[k] = 0;
            meanSquare[k] = (bL * bL + bR * bR) * 0.5 * (1.0 - cMs) + cMs * meanSquare[k];
            meanSquareWeight[k] = meanSquareWeight[k] >= settledWeight ? 1.0 : (1.0 - cMs) + cMs * meanSquareWeight[k];
            confidence[k][i] = (float) meanSquareWeight[k];
            // The crest factor over the corrected mean square (ms / w), with the weight moved to the
            // other side so that it still takes one division.
            const double w = meanSquareWeight[k], weightedPower = meanSquare[k] + 1e-20 * w;
            if (weightedPower > levelGatePower * w && envelope[k] > envelopeFloor)
                crestRatio[k][i] = (float) ((double) envelope[k] * envelope[k] * w / weightedPower);
        }
    }
}

void ThreeBandGlue::smoothReductions (const float* glue, int count) noexcept
{
    const float c = reductionCoeff;
    for (int i = 0; i < count; ++i)
    {
        const bool off = glue[i] <= glueOffThreshold;
        for (int k = 0; k < numBands; ++k)
        {
            const float r = instant[k][i];
            if (off)
                smoothed[k] *= offDecay;
            else
            {
                const float a = (1.0f - c) * confidence[k][i];
                smoothed[k] = smoothed[k] * (1.0f - a) + a * r;
                smoothedWeight[k] = smoothedWeight[k] >= settledWeightFloat ? 1.0f : smoothedWeight[k] * (1.0f - a) + a;
            }
            reduction[k] = r; // 0 while off
            peakReduction[k] = std::max (peakReduction[k], r);
            decibels[k][i] = off ? 0.0f : averageOf (smoothed[k], smoothedWeight[k]) - r; // the output ignores the gain while off
        }
    }
}
} // namespace orvan
