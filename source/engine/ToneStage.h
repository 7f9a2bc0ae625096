#pragma once

#include "engine/Biquad.h"
#include "engine/HalfBandOversampler.h"

namespace orvan
{
struct ToneSettings
{
    float balance = 0.0f, lowDb = 0.0f, midDb = 0.0f, highDb = 0.0f, air = 0.0f;
};

/** The six tone filters of one channel, designed from the settings. The editor's tone curve is the
    sum of their magnitude responses. */
void designToneChain (const ToneSettings& settings, double sampleRate, BiquadCoefficients out[6]);

/** Tone response in dB at freqHz for the settings (exciter excluded). */
double toneResponseDb (const ToneSettings& settings, double freqHz, double sampleRate);

/** Tilt balance, low/mid/high gains, the air shelf and the air exciter. Skipped while flat.
    The exciter's non-linearity runs at four times the rate, between two half-band pairs, so that the
    harmonics it makes of the highest content are filtered away instead of folding back into the
    audible band, and what it adds is low-passed under 20 kHz, so that nothing it makes near the top
    of the band meets the clipper or the limiter; its harmonics come out a little later than the
    signal (the pairs' latency). */
class ToneStage
{
public:
    static constexpr int chainLength = 6;

    void prepare (double sampleRate);
    void reset() noexcept;

    /** Per block; redesigns only when a value moved by 0.0001 or more. */
    void setSettings (const ToneSettings& settings) noexcept;

    bool isFlat() const noexcept { return flat; }

    /** A block in place. */
    void process (float* left, float* right, int numSamples) noexcept;
    void process (float& left, float& right) noexcept { process (&left, &right, 1); }

private:
    static constexpr int stretch = 64; // samples filtered at a time

    void filter (const float* left, const float* right, int numSamples) noexcept;
    void excite (int numSamples) noexcept;
    static void shapeHarmonics (float* highs, const float* envelopes, int numSamples) noexcept;

    double sampleRate = 48000.0;
    double exciterRise = 0.0, exciterFall = 0.0; // the exciter envelope's keep factors per sample
    double exciterEnvelope = 0.0;
    Biquad chain[2][chainLength];
    Biquad exciterInput[2], exciterOutput[2]; // 3200 Hz and 5000 Hz high-passes
    Biquad exciterTop[2][2]; // [channel][section]: a fourth-order low-pass under 20 kHz
    HalfBandStage exciterStages[2]; // base to twice the rate, twice to four times
    double filtered[2][stretch] {};
    float highs[2][stretch] {}, harmonics[2][stretch] {};
    float envelopesUp[4 * stretch] {}; // the exciter's envelope (plus its floor) at four times the rate
    ToneSettings cached { 99.0f, 99.0f, 99.0f, 99.0f, 99.0f };
    float airAmount = 0.0f;
    bool flat = true;
};
} // namespace orvan
