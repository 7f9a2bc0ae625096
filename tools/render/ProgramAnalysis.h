#pragma once

#include "engine/HalfBandOversampler.h"
#include "engine/LoudnessMeter.h"

#include <vector>

namespace orvan::render
{
/** A program's loudness and peaks as a mastering engineer reads them (ITU-R BS.1770, EBU R 128). */
struct ProgramFigures
{
    double integratedLufs = -70.0;
    double loudnessRangeLu = 0.0; ///< LRA after EBU Tech 3342
    double maxMomentaryLufs = -70.0, maxShortTermLufs = -70.0;
    float samplePeak = 0.0f, truePeak = 0.0f; ///< linear
    GatingHistogram gating; ///< the gating blocks (an album adds them up)
    juce::int64 nonFiniteSamples = 0; ///< samples that were no finite number, measured as silence

    /** False for a program so quiet that no block passes the absolute gate: it has no loudness. */
    bool hasLoudness() const noexcept { return integratedLufs > LoudnessMeter::silenceLufs; }

    /** The true peak in dBTP, -inf for silence. */
    double truePeakDb() const noexcept;
    /** Peak-to-loudness ratio: true peak (dBTP) over integrated loudness. */
    double peakToLoudnessLu() const noexcept { return truePeakDb() - integratedLufs; }
};

/** Measures a program as it streams past: 100 ms K-weighted blocks, from which the momentary
    (400 ms) and short-term (3 s) loudness of every block follow, and the peaks of every block. The
    windows start in silence, as a meter started with the program sees them. */
class ProgramAnalyzer
{
public:
    static constexpr double secondsPerPoint = 0.1;

    /** Allocates for blocks of up to maxBlockSize frames. */
    void prepare (double sampleRate, int maxBlockSize);
    /** A mono program passes its one channel as both. Samples that are no finite number (a broken
        file can hold infinity or NaN) are measured as the chain hears them, as silence, and counted. */
    void process (const float* left, const float* right, int numSamples);

    ProgramFigures figures() const;

    /** Per 100 ms point: short-term loudness (LUFS), sample peak and true peak (linear). */
    std::vector<float> shortTermTimeline() const;
    const std::vector<float>& samplePeaks() const noexcept { return blockSamplePeaks; }
    const std::vector<float>& truePeaks() const noexcept { return blockTruePeaks; }

private:
    void processSegment (const float* left, const float* right, int numSamples);
    /** Mean power of the `count` blocks ending with block `last`, silence before the first. */
    double windowPower (size_t last, int count) const noexcept;

    KWeightedBlocks blocks;
    TruePeakUpsampler upsampler;
    int samplesPerPoint = 4800, filledInPoint = 0;
    float pointSamplePeak = 0.0f, pointTruePeak = 0.0f;
    std::vector<double> blockPowers;
    std::vector<float> blockSamplePeaks, blockTruePeaks;
    std::vector<float> finiteLeft, finiteRight; // a block with its non-finite samples made silence
    juce::int64 nonFinite = 0;
};
} // namespace orvan::render
