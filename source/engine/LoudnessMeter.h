#pragma once

#include "engine/Biquad.h"

#include <array>
#include <atomic>

namespace orvan
{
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

private:
    static constexpr int ringBlocks = 30, momentaryBlocks = 4, bins = 800;

    void completeBlock() noexcept;
    double meanOfRecent (int count) const noexcept;
    void addGatingBlock (double power) noexcept;

    std::atomic<float> shortTermLufs { silenceLufs }, integratedLufs { silenceLufs };
    Biquad shelf[2], highPass[2];
    double blockSum = 0.0;
    int blockCount = 0, samplesPerBlock = 4800;
    std::array<double, ringBlocks> blockPowers {};
    int ringIndex = 0, ringFill = 0;
    std::array<double, bins> gatingCounts {}, gatingPowers {};
};

/** Loudness of a mean-square power (K-weighted), -70 for 1e-12 or less. */
double powerToLufs (double power) noexcept;
} // namespace orvan
