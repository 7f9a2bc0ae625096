#include "engine/ToneStage.h"

#include "engine/DspMath.h"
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
    // The exciter's envelope rises over 200 samples and falls over 2000 at 48 kHz (4 and 42 ms).
    constexpr double exciterRiseAt48k = perSampleKeep (200.0), exciterFallAt48k = perSampleKeep (2000.0);
    constexpr double exciterFloor = 1e-5;
    constexpr double exciterMix = 0.7;
    // The two half-band pairs around the exciter's non-linearity, transitions normalised to their own
    // higher rates. The first stops from 0.29 of twice the rate (25.6 kHz at 44.1 kHz), where the
    // second harmonic of the highest tones must end; at four times the rate the harmonics the law
    // makes of content under 10 kHz do not fold at all, and the second pair only has to keep the
    // audible band, so its transition is wider.
    constexpr float firstTransition = 0.08f, secondTransition = 0.12f;
    constexpr float upStopbandDb = -90.0f, downStopbandDb = -80.0f;
    // The low-pass over what the exciter adds: flat to 18 kHz, and at 22 kHz (the second harmonic of
    // 11 kHz) far under anything a clipper could turn into lines low in the band.
    constexpr double topHz = 20000.0, topOfNyquist = 0.45;
    constexpr double butterworthQ[2] = { 0.54119610014619690, 1.3065629648763766 };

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
    exciterRise = keepAtRate (exciterRiseAt48k, sr);
    exciterFall = keepAtRate (exciterFallAt48k, sr);
    for (int s = 0; s < 2; ++s)
    {
        const float transition = s == 0 ? firstTransition : secondTransition;
        exciterStages[s].prepareUp (transition, upStopbandDb, stretch << s);
        exciterStages[s].prepareDown (transition, downStopbandDb, stretch << s);
    }
    const double top = std::min (topHz, topOfNyquist * sr);
    for (auto& channel : exciterTop)
        for (int k = 0; k < 2; ++k)
            channel[k].c = lowPassSection (top, butterworthQ[k], sr);
    reset();
    cached.balance = 99.0f;
    setSettings ({});
}

void ToneStage::reset() noexcept
{
    for (auto& channel : chain)
        for (auto& b : channel)
            b.clear();
    for (int ch = 0; ch < 2; ++ch)
    {
        exciterInput[ch].clear();
        exciterOutput[ch].clear();
        for (auto& section : exciterTop[ch])
            section.clear();
    }
    for (auto& stage : exciterStages)
        stage.reset();
    exciterEnvelope = 0.0;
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
    StereoBiquad input;
    input.load (exciterInput[0], exciterInput[1]);
    for (int i = 0; i < count; ++i)
    {
        const auto h = input.process (StereoBiquad::pairOf (filtered[0][i], filtered[1][i]));
        const double hL = h.get (0), hR = h.get (1);
        const double p = std::max (std::abs (hL), std::abs (hR));
        exciterEnvelope = (exciterEnvelope - p) * (p > exciterEnvelope ? exciterRise : exciterFall) + p;
        // The four samples of the higher rate share their base sample's envelope.
        std::fill (envelopesUp + 4 * i, envelopesUp + 4 * i + 4, (float) (exciterEnvelope + exciterFloor));
        highs[0][i] = (float) hL;
        highs[1][i] = (float) hR;
    }
    input.store (exciterInput[0], exciterInput[1]);

    // The law at four times the rate: y = u / (u + 1) × D with u = (h / D)² / 2, a soft square that
    // makes even harmonics and never exceeds D, written as D h² / (h² + 2 D²) so that it takes one
    // division and vectorises.
    const double air = (double) airAmount;
    auto& [twice, fourTimes] = exciterStages;
    for (int ch = 0; ch < 2; ++ch)
    {
        twice.processUp (ch, highs[ch], count);
        fourTimes.processUp (ch, twice.getBuffer (ch), 2 * count);
        shapeHarmonics (fourTimes.getBuffer (ch), envelopesUp, 4 * count);
        fourTimes.processDown (ch, twice.getBuffer (ch), 2 * count);
        twice.processDown (ch, harmonics[ch], count);
    }

    StereoBiquad output, top0, top1;
    output.load (exciterOutput[0], exciterOutput[1]);
    top0.load (exciterTop[0][0], exciterTop[1][0]);
    top1.load (exciterTop[0][1], exciterTop[1][1]);
    for (int i = 0; i < count; ++i)
    {
        const auto added = top1.process (top0.process (output.process (StereoBiquad::pairOf (harmonics[0][i], harmonics[1][i]))));
        for (int ch = 0; ch < 2; ++ch)
            filtered[ch][i] += air * exciterMix * added.get ((size_t) ch);
    }
    output.store (exciterOutput[0], exciterOutput[1]);
    top0.store (exciterTop[0][0], exciterTop[1][0]);
    top1.store (exciterTop[0][1], exciterTop[1][1]);
}
} // namespace orvan
