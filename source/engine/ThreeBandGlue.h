#pragma once

#include "engine/StereoBiquad.h"

#include <cstdint>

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
    void reset() noexcept;

    /** A block in place; glue holds each sample's smoothed amount 0..1. */
    void process (float* left, float* right, const float* glue, int numSamples) noexcept;

    /** One stereo sample. */
    void process (float& left, float& right, float glue) noexcept { process (&left, &right, &glue, 1); }

    /** Instantaneous reduction of each band in dB from the last sample. */
    float bandReductionDb (int band) const noexcept { return reduction[band]; }
    /** Largest instantaneous reduction of each band in dB over the last call's samples. */
    float peakReductionDb (int band) const noexcept { return peakReduction[band]; }
    /** The slow average of each band's reduction that its transients are measured against, in dB. */
    float smoothedReductionDb (int band) const noexcept { return averageOf (smoothed[band], smoothedWeight[band]); }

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
    void restartAverages (int band) noexcept;

    /** An exponential average that started from zero, corrected for the time it has had: its sum over
        the sum of its weights. */
    static float averageOf (float sum, float weight) noexcept { return weight > 0.0f ? sum / weight : 0.0f; }

    // The split's sections, each for both channels. The low band (150 Hz low-pass twice) also
    // passes the 3 kHz all-pass, so that the bands sum to an all-pass of the input; the 150 Hz
    // high-pass feeds the mid (3 kHz low-pass) and high (3 kHz high-pass) bands.
    enum Section { low1, low2, lowPhase, high1, high2, mid1, mid2, top1, top2, numSections };
    Biquad sections[numSections][2]; // [section][channel]

    // The recursions run with the bands side by side in vector lanes; the last lane idles.
    static constexpr int lanes = 4;
    float attack[lanes] {}, release[lanes] {};
    float envelope[lanes] {}, smoothed[lanes] {}, reduction[lanes] {}, peakReduction[lanes] {};
    alignas (32) double bandSamples[stretch][2][lanes] {}; // [sample][channel][band]
    double gains[numBands][stretch] {};
    float crestRatio[numBands][stretch] {}, instant[numBands][stretch] {}, decibels[numBands][stretch] {};
    // How much each sample's reduction counts in the slow average: the mean square's own weight so
    // far (a crest factor read against a short history counts little), 0 while the band is silent.
    float confidence[numBands][stretch] {};
    // The slow averages start from what they first hear: each is a sum that starts at zero, read
    // over the weight it has gathered (1 - c^n after n samples), so a steady program is level from
    // its first second instead of reading a high crest factor while the mean square warms up. They
    // hold while a band is silent, and start again after a long silence.
    double meanSquare[lanes] {}, meanSquareWeight[lanes] {};
    float smoothedWeight[lanes] {};
    float activity[lanes] {}; // a peak follower quick to fall, that tells sound from silence
    float activityRelease = 0.0f;
    float offDecay = 0.0f; // per sample, while the glue is off
    int32_t silentFor[lanes] {};
    int restartAfterSamples = 0;
    float meanSquareCoeff = 0.0f, reductionCoeff = 0.0f;
};
} // namespace orvan
