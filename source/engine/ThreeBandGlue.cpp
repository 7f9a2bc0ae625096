#include "engine/ThreeBandGlue.h"

#include "engine/DspMath.h"

#include <algorithm>
#include <cmath>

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

void ThreeBandGlue::process (float& left, float& right, float glue) noexcept
{
    double split[2][numBands];
    const double in[2] = { left, right };
    for (int ch = 0; ch < 2; ++ch)
    {
        const double a = lp150.process (ch, in[ch]);
        const double b = hp150.process (ch, in[ch]);
        split[ch][0] = lowAllPass[ch].process (a);
        split[ch][1] = midLp3000.process (ch, b);
        split[ch][2] = highHp3000.process (ch, b);
    }

    if (glue <= glueOffThreshold)
    {
        for (int k = 0; k < numBands; ++k)
        {
            reduction[k] = 0.0f;
            smoothed[k] *= offDecay;
        }
        left = (float) (split[0][0] + split[0][1] + split[0][2]);
        right = (float) (split[1][0] + split[1][1] + split[1][2]);
        return;
    }

    const double cMs = meanSquareCoeff;
    double outL = 0.0, outR = 0.0;
    for (int k = 0; k < numBands; ++k)
    {
        const double bL = split[0][k], bR = split[1][k];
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
            r = reductionFor (k, glue, decibelsPerOctave * std::log2 ((float) (peakPower / power)));
        }

        smoothed[k] = smoothed[k] * reductionCoeff + (1.0f - reductionCoeff) * r;
        reduction[k] = r;

        // 10^(dB / 20) as a power of two: the same value to float rounding, at a fraction of the cost.
        const float db = smoothed[k] - r;
        const double gain = db <= -100.0f ? 0.0f : std::exp2 (db * octavesPerDecibel);
        outL += gain * bL;
        outR += gain * bR;
    }
    left = (float) outL;
    right = (float) outR;
}
} // namespace orvan
