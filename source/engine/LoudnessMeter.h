#pragma once

#include "engine/Biquad.h"
#include "engine/StereoBiquad.h"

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

/** K-weighted mean-square power of consecutive 100 ms blocks of a stereo signal (a mono signal
    passes its one channel twice): the measure that every BS.1770 loudness is built from. */
class KWeightedBlocks
{
public:
    void prepare (double sampleRate) noexcept;
    /** Drops a block in progress; the filters keep their state. */
    void restartBlock() noexcept
    {
        blockSum = 0.0;
        blockCount = 0;
    }

    /** Calls onBlock (power) for each block that these samples complete, in order. */
    template <typename OnBlock>
    void process (const float* left, const float* right, int numSamples, OnBlock&& onBlock) noexcept
    {
        // Both channels side by side, the filters' states in locals for the loop.
        StereoBiquad shelfPair, highPassPair;
        shelfPair.load (shelf[0], shelf[1]);
        highPassPair.load (highPass[0], highPass[1]);
        for (int i = 0; i < numSamples; ++i)
        {
            const auto z = highPassPair.process (shelfPair.process (StereoBiquad::pairOf (left[i], right[i])));
            const double zL = z.get (0), zR = z.get (1);
            blockSum += zL * zL + zR * zR;
            if (++blockCount >= samplesPerBlock)
            {
                const double power = blockSum / blockCount;
                restartBlock();
                onBlock (power);
            }
        }
        shelfPair.store (shelf[0], shelf[1]);
        highPassPair.store (highPass[0], highPass[1]);
    }

private:
    Biquad shelf[2], highPass[2];
    double blockSum = 0.0;
    int blockCount = 0, samplesPerBlock = 4800;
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

    void completeBlock (double power) noexcept;
    double meanOfRecent (int count) const noexcept;

    std::atomic<float> shortTermLufs { silenceLufs }, integratedLufs { silenceLufs };
    KWeightedBlocks blocks;
    std::array<double, ringBlocks> blockPowers {};
    int ringIndex = 0, ringFill = 0;
    GatingHistogram gating;
};

/** Loudness of a mean-square power (K-weighted), -70 for 1e-12 or less. */
double powerToLufs (double power) noexcept;
} // namespace orvan
