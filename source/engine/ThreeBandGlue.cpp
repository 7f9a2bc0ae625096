#include "engine/ThreeBandGlue.h"

#include "engine/DspMath.h"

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
    constexpr float offDecay = 0.999f;
    constexpr double meanSquareSeconds = 1.2;
    constexpr double reductionSeconds = 3.0;
    constexpr double levelGatePower = 3.1622776601683795e-07; // -65 dB as a mean square
    constexpr float envelopeFloor = 1e-6f;
    constexpr float decibelsPerOctave = 3.0102999566398120f; // 10 log10 (2): power ratio to dB
    constexpr float octavesPerDecibel = 0.16609640474436813f; // log2 (10) / 20: dB to amplitude octaves
} // namespace

void ThreeBandGlue::prepare (double sampleRate)
{
    lp150.design (butterworthLowPass (lowSplitHz, sampleRate));
    hp150.design (butterworthHighPass (lowSplitHz, sampleRate));
    midLp3000.design (butterworthLowPass (highSplitHz, sampleRate));
    highHp3000.design (butterworthHighPass (highSplitHz, sampleRate));
    for (auto& b : lowAllPass)
    {
        b.c = crossoverAllPass (highSplitHz, sampleRate);
        b.clear();
    }

    for (int k = 0; k < numBands; ++k)
    {
        attack[k] = onePoleCoefficient (bands[k].attackMs * 0.001, sampleRate);
        release[k] = onePoleCoefficient (bands[k].releaseMs * 0.001, sampleRate);
        envelope[k] = smoothed[k] = reduction[k] = 0.0f;
        meanSquare[k] = 1e-9;
    }
    meanSquareCoeff = onePoleCoefficient (meanSquareSeconds, sampleRate);
    reductionCoeff = onePoleCoefficient (reductionSeconds, sampleRate);
}

float ThreeBandGlue::reductionFor (int band, float glue, float crestDb) noexcept
{
    const Band& b = bands[band];
    const float g = glue * b.weight;
    const float excess = crestDb - (b.offsetDb - g * b.slope);

    float kneeValue;
    if (excess <= -3.0f)
        kneeValue = 0.0f;
    else if (excess < 3.0f)
        kneeValue = (excess + 3.0f) * (excess + 3.0f) / 12.0f;
    else
        kneeValue = excess;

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
    // All eighteen sections run in one loop with their states in locals: each section's recursion
    // is a long chain of dependent operations, and only many of them side by side keep the
    // processor busy.
    enum { low1, low2, lowPhase, high1, high2, mid1, mid2, top1, top2, sections };
    Biquad f[2][sections];
    for (int ch = 0; ch < 2; ++ch)
    {
        f[ch][low1] = lp150.stage[ch][0];
        f[ch][low2] = lp150.stage[ch][1];
        f[ch][lowPhase] = lowAllPass[ch];
        f[ch][high1] = hp150.stage[ch][0];
        f[ch][high2] = hp150.stage[ch][1];
        f[ch][mid1] = midLp3000.stage[ch][0];
        f[ch][mid2] = midLp3000.stage[ch][1];
        f[ch][top1] = highHp3000.stage[ch][0];
        f[ch][top2] = highHp3000.stage[ch][1];
    }

    const float* input[2] = { left, right };
    for (int i = 0; i < count; ++i)
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& g = f[ch];
            const double x = input[ch][i];
            bandSamples[ch][0][i] = g[lowPhase].process (g[low2].process (g[low1].process (x)));
            const double h = g[high2].process (g[high1].process (x));
            bandSamples[ch][1][i] = g[mid2].process (g[mid1].process (h));
            bandSamples[ch][2][i] = g[top2].process (g[top1].process (h));
        }

    for (int ch = 0; ch < 2; ++ch)
    {
        lp150.stage[ch][0] = f[ch][low1];
        lp150.stage[ch][1] = f[ch][low2];
        lowAllPass[ch] = f[ch][lowPhase];
        hp150.stage[ch][0] = f[ch][high1];
        hp150.stage[ch][1] = f[ch][high2];
        midLp3000.stage[ch][0] = f[ch][mid1];
        midLp3000.stage[ch][1] = f[ch][mid2];
        highHp3000.stage[ch][0] = f[ch][top1];
        highHp3000.stage[ch][1] = f[ch][top2];
    }
}

void ThreeBandGlue::applyGains (float* left, float* right, const float* glue, int count) noexcept
{
    const double cMs = meanSquareCoeff;
    for (int i = 0; i < count; ++i)
    {
        if (glue[i] <= glueOffThreshold)
        {
            for (int k = 0; k < numBands; ++k)
            {
                reduction[k] = 0.0f;
                smoothed[k] *= offDecay;
            }
            left[i] = (float) (bandSamples[0][0][i] + bandSamples[0][1][i] + bandSamples[0][2][i]);
            right[i] = (float) (bandSamples[1][0][i] + bandSamples[1][1][i] + bandSamples[1][2][i]);
            continue;
        }

        double outL = 0.0, outR = 0.0;
        for (int k = 0; k < numBands; ++k)
        {
            const double bL = bandSamples[0][k][i], bR = bandSamples[1][k][i];
            const float x = (float) std::max (std::abs (bL), std::abs (bR));
            const float coeff = x > envelope[k] ? attack[k] : release[k];
            envelope[k] = x + (envelope[k] - x) * coeff;

            meanSquare[k] = (bL * bL + bR * bR) * 0.5 * (1.0 - cMs) + cMs * meanSquare[k];
            const double power = meanSquare[k] + 1e-20;

            // One logarithm for the crest factor: 20 log10 (envelope) - 10 log10 (mean square).
            float r = 0.0f;
            if (power > levelGatePower && envelope[k] > envelopeFloor)
            {
                const double peakPower = (double) envelope[k] * envelope[k];
                r = reductionFor (k, glue[i], decibelsPerOctave * std::log2 ((float) (peakPower / power)));
            }

            smoothed[k] = smoothed[k] * reductionCoeff + (1.0f - reductionCoeff) * r;
            reduction[k] = r;
            peakReduction[k] = std::max (peakReduction[k], r);

            // 10^(dB / 20) as a power of two: the same value to float rounding, at a fraction of the cost.
            const float db = smoothed[k] - r;
            const double gain = db <= -100.0f ? 0.0f : std::exp2 (db * octavesPerDecibel);
            outL += gain * bL;
            outR += gain * bR;
        }
        left[i] = (float) outL;
        right[i] = (float) outR;
    }
}
} // namespace orvan
