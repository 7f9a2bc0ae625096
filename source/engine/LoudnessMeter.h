#pragma once

#include "engine/Biquad.h"

#include <array>
#include <atomic>

namespace orvan
{
/** The gating blocks of a measurement, as a fixed histogram of 0.1 LU bins from -70 LUFS: how many
    blocks fell in each bin and the sum of their powers. Two programs' histograms add up to the
    histogram of both played one after the other (an album's loudness). */
struct GatingHistogram
{
    static constexpr int bins = 800;

    std::array<double, bins> counts {}, powers {};

    /** A gating block of this mean-square power; blocks at or below the absolute gate are left out. */
    void add (double power) noexcept;
    void add (const GatingHistogram& other) noexcept;
    void clear() noexcept;
    /** Integrated loudness: the relative gate 10 LU under the loudness of the blocks above the
        absolute gate, at the bins' resolution; -70 when no block passes the gates. */
    double integratedLufs() const noexcept;
};

/** BS.1770 loudness of the final output: K-weighting, 100 ms blocks, momentary (400 ms) gating
    blocks into a fixed 0.1 LU histogram for the integrated value, and short-term over 3 s. */
class LoudnessMeter
{
public:
    static constexpr float silenceLufs = -70.0f;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    void process (const float* left, const float* right, int numSamples) noexcept;

    float shortTerm() const noexcept { return shortTermLufs.load(); }
    float integrated() const noexcept { return integratedLufs.load(); }

    /** The editor's reset shows silence at once, before the audio thread resets the meter. */
    void publishSilence() noexcept;

    /** The gating blocks so far (an album adds up those of its programs). */
    const GatingHistogram& gatingBlocks() const noexcept { return gating; }

private:
    static constexpr int ringBlocks = 30, momentaryBlocks = 4;

    void completeBlock() noexcept;
    double meanOfRecent (int count) const noexcept;

    std::atomic<float> shortTermLufs { silenceLufs }, integratedLufs { silenceLufs };
    Biquad shelf[2], highPass[2];
    double blockSum = 0.0;
    int blockCount = 0, samplesPerBlock = 4800;
    std::array<double, ringBlocks> blockPowers {};
    int ringIndex = 0, ringFill = 0;
    GatingHistogram gating;
};

/** Loudness of a mean-square power (K-weighted), -70 for 1e-12 or less. */
double powerToLufs (double power) noexcept;
} // namespace orvan
