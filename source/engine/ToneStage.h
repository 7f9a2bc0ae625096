#pragma once

#include "engine/Biquad.h"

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

/** Tilt balance, low/mid/high gains, the air shelf and the air exciter. Skipped while flat. */
class ToneStage
{
public:
    static constexpr int chainLength = 6;

    void prepare (double sampleRate) noexcept;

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
    double exciteChannel (int channel, double h, double envelopePlusFloor) noexcept;

    double sampleRate = 48000.0;
    double exciterEnvelope = 0.0;
    Biquad chain[2][chainLength];
    Biquad exciterInput[2], exciterOutput[2]; // 3200 Hz and 5000 Hz high-passes
    double filtered[2][stretch] {};
    ToneSettings cached { 99.0f, 99.0f, 99.0f, 99.0f, 99.0f };
    float airAmount = 0.0f;
    bool flat = true;
};
} // namespace orvan
