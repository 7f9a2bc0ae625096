#pragma once

#include "engine/StereoBiquad.h"

namespace orvan
{
/** Three-band crest-factor glue compressor ("Densidad").
    Splits at 150 Hz and 3 kHz (the low band passes the 3 kHz all-pass so the bands sum to an
    all-pass of the input) and pulls each band's transients towards its recent crest factor. */
class ThreeBandGlue
{
public:
    static constexpr int numBands = 3;

    void prepare (double sampleRate);

    /** A block in place; glue holds each sample's smoothed amount 0..1. */
    void process (float* left, float* right, const float* glue, int numSamples) noexcept;

    /** One stereo sample. */
    void process (float& left, float& right, float glue) noexcept { process (&left, &right, &glue, 1); }

    /** Instantaneous reduction of each band in dB from the last sample. */
    float bandReductionDb (int band) const noexcept { return reduction[band]; }
    /** Largest instantaneous reduction of each band in dB over the last call's samples. */
    float peakReductionDb (int band) const noexcept { return peakReduction[band]; }
    float smoothedReductionDb (int band) const noexcept { return smoothed[band]; }

    /** Gain reduction in dB for one band given its crest factor: the peak envelope over the
        mean-square level, in dB (pure law). */
    static float reductionFor (int band, float glue, float crestDb) noexcept;

private:
    struct Band
    {
        float weight, offsetDb, slope, maxSlopeDb, maxBaseDb, attackMs, releaseMs;
    };
    static const Band bands[numBands];
    static constexpr int stretch = 64; // samples split into bands at a time

    void split (const float* left, const float* right, int numSamples) noexcept;
    void applyGains (float* left, float* right, const float* glue, int numSamples) noexcept;
    void measureCrests (const float* glue, int numSamples) noexcept;
    void smoothReductions (const float* glue, int numSamples) noexcept;

    // The split's sections, each for both channels. The low band (150 Hz low-pass twice) also
    // passes the 3 kHz all-pass, so that the bands sum to an all-pass of the input; the 150 Hz
    // high-pass feeds the mid (3 kHz low-pass) and high (3 kHz high-pass) bands.
    enum Section { low1, low2, lowPhase, high1, high2, mid1, mid2, top1, top2, numSections };
    Biquad sections[numSections][2]; // [section][channel]
    float attack[numBands] {}, release[numBands] {};
    float envelope[numBands] {}, smoothed[numBands] {}, reduction[numBands] {}, peakReduction[numBands] {};
    // [band][sample][channel], the channels side by side as the stereo filters leave them
    alignas (sizeof (StereoBiquad::Pair)) double bandSamples[numBands][stretch][StereoBiquad::lanes] {};
    double gains[numBands][stretch] {};
    float crestRatio[numBands][stretch] {}, instant[numBands][stretch] {}, decibels[numBands][stretch] {};
    double meanSquare[numBands] { 1e-9, 1e-9, 1e-9 };
    float meanSquareCoeff = 0.0f, reductionCoeff = 0.0f;
};
} // namespace orvan
