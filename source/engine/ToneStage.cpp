#include "engine/ToneStage.h"

#include "engine/StereoBiquad.h"
#include "engine/VectorMath.h"

#include <algorithm>
#include <cmath>

namespace orvan
{
namespace
{
    constexpr float redesignStep = 0.0001f;
    constexpr float balanceFlat = 0.001f;
    constexpr float gainFlat = 0.01f;
    constexpr float airOn = 0.0005f;
    constexpr double exciterInputHz = 3200.0;
    constexpr double exciterOutputHz = 5000.0;
    constexpr double exciterRise = 0.995, exciterFall = 0.9995;
    constexpr double exciterFloor = 1e-5;
    constexpr double exciterMix = 0.7;
    // The half-band pair around the exciter's non-linearity, normalised to the doubled rate: the
    // down filter stops from 0.29 of it (28 kHz at 48 kHz), where the second harmonic of content
    // near 7 kHz squared again would fold back to 20 kHz; the pass band reaches 0.21 (20 kHz).
    constexpr float resamplerTransition = 0.08f;
    constexpr float resamplerUpStopbandDb = -90.0f, resamplerDownStopbandDb = -80.0f;

    bool moved (float a, float b) noexcept { return std::abs (a - b) >= redesignStep; }
} // namespace

void designToneChain (const ToneSettings& s, double sr, BiquadCoefficients out[6])
{
    out[0] = lowShelf (220.0, 3.5 * s.balance, sr);
    out[1] = highShelf (3500.0, -3.5 * s.balance, sr);
    out[2] = lowShelf (110.0, s.lowDb, sr);
    out[3] = peakFilter (1100.0, s.midDb, 0.8, sr);
    out[4] = highShelf (7500.0, s.highDb, sr);
    out[5] = highShelf (10000.0, 3.0 * s.air, sr);
}

double toneResponseDb (const ToneSettings& settings, double freqHz, double sampleRate)
{
    BiquadCoefficients c[ToneStage::chainLength];
    designToneChain (settings, sampleRate, c);
    double db = 0.0;
    for (const auto& section : c)
        db += magnitudeDb (section, freqHz, sampleRate);
    return db;
}

void ToneStage::prepare (double sr)
{
    sampleRate = sr;
    for (auto& channel : chain)
        for (auto& b : channel)
            b.clear();
    for (int ch = 0; ch < 2; ++ch)
    {
        exciterInput[ch].clear();
        exciterOutput[ch].clear();
    }
    exciterEnvelope = 0.0;
    exciterResampler.prepareUp (resamplerTransition, resamplerUpStopbandDb, stretch);
    exciterResampler.prepareDown (resamplerTransition, resamplerDownStopbandDb, stretch);
    cached.balance = 99.0f;
    setSettings ({});
}

void ToneStage::setSettings (const ToneSettings& s) noexcept
{
    if (! (moved (s.balance, cached.balance) || moved (s.lowDb, cached.lowDb) || moved (s.midDb, cached.midDb)
           || moved (s.highDb, cached.highDb) || moved (s.air, cached.air)))
        return;

    cached = s;
    airAmount = s.air;
    flat = std::abs (s.balance) < balanceFlat && std::abs (s.lowDb) < gainFlat && std::abs (s.midDb) < gainFlat
           && std::abs (s.highDb) < gainFlat;

    BiquadCoefficients c[chainLength];
    designToneChain (s, sampleRate, c);
    for (auto& channel : chain)
        for (int i = 0; i < chainLength; ++i)
            channel[i].c = c[i];

    for (int ch = 0; ch < 2; ++ch)
    {
        exciterInput[ch].c = exciterHighPass (exciterInputHz, sampleRate);
        exciterOutput[ch].c = exciterHighPass (exciterOutputHz, sampleRate);
    }

    if (s.air > airOn)
        flat = false;
}

void ToneStage::process (float* left, float* right, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += stretch)
    {
        const int count = std::min (stretch, numSamples - start);
        filter (left + start, right + start, count);
        if (airAmount > airOn)
            excite (count);
        for (int i = 0; i < count; ++i)
        {
            left[start + i] = (float) filtered[0][i];
            right[start + i] = (float) filtered[1][i];
        }
    }
}

void ToneStage::filter (const float* left, const float* right, int count) noexcept
{
    // Every section in one loop, both channels of each in one register, states in locals, so
    // that the recursions run side by side instead of one after another.
    StereoBiquad f[chainLength];
    for (int n = 0; n < chainLength; ++n)
        f[n].load (chain[0][n], chain[1][n]);
    for (int i = 0; i < count; ++i)
    {
        auto x = StereoBiquad::pairOf (left[i], right[i]);
        for (auto& section : f)
            x = section.process (x);
        filtered[0][i] = x.get (0);
        filtered[1][i] = x.get (1);
    }
    for (int n = 0; n < chainLength; ++n)
        f[n].store (chain[0][n], chain[1][n]);
}

ORVAN_VECTORISED void ToneStage::shapeHarmonics (float* h, const float* envelope, int numSamples) noexcept
{
    for (int k = 0; k < numSamples; ++k)
    {
        const float d = envelope[k], squared = h[k] * h[k];
        h[k] = d * squared / (squared + 2.0f * d * d);
    }
}

void ToneStage::excite (int count) noexcept
{
    // The content above 3200 Hz and the envelope that scales the soft square law, at the base rate.
    for (int i = 0; i < count; ++i)
    {
        const double hL = exciterInput[0].process (filtered[0][i]);
        const double hR = exciterInput[1].process (filtered[1][i]);
        const double p = std::max (std::abs (hL), std::abs (hR));
        exciterEnvelope = (exciterEnvelope - p) * (p > exciterEnvelope ? exciterRise : exciterFall) + p;
        // Both samples of the doubled rate share their base sample's envelope.
        envelopesUp[2 * i] = envelopesUp[2 * i + 1] = (float) (exciterEnvelope + exciterFloor);
        highs[0][i] = (float) hL;
        highs[1][i] = (float) hR;
    }

    // The law at twice the rate: y = u / (u + 1) × D with u = (h / D)² / 2, a soft square that makes
    // even harmonics and never exceeds D, written as D h² / (h² + 2 D²) so that it takes one division
    // and vectorises.
    const double air = (double) airAmount;
    for (int ch = 0; ch < 2; ++ch)
    {
        exciterResampler.processUp (ch, highs[ch], count);
        shapeHarmonics (exciterResampler.getBuffer (ch), envelopesUp, 2 * count);
        exciterResampler.processDown (ch, harmonics[ch], count);
        for (int i = 0; i < count; ++i)
            filtered[ch][i] += air * exciterMix * exciterOutput[ch].process ((double) harmonics[ch][i]);
    }
}
} // namespace orvan
