#pragma once

#include "engine/HalfBandOversampler.h"
#include "engine/Oversamplers.h"

#include <array>
#include <vector>

namespace orvan
{
/** Above 50 kHz, keeps what the clipper takes away in the band that the base band keeps it in at
    48 kHz, so that a master comes out alike at every rate and keeps its ceiling when it is converted
    down. What the clipper took is r = x' - y: its input through the oversampler's
    own response (what would come out if nothing were clipped) less its output; the output becomes
    y + r - lowPass (r), lined up by the low-pass's delay. Stretches with nothing clipped pass delayed
    and untouched, and at 50 kHz and below the filter is not used at all. */
class ClipResidualFilter
{
public:
    /** Designs the low-pass and the responses of each oversampler (allocates). */
    void prepare (double sampleRate, int maxBlockSize, const std::array<HalfBandOversampler, oversamplingSlots>& oversamplers);
    void reset() noexcept;

    /** True above 50 kHz. */
    bool isActive() const noexcept { return ! lowPass.empty(); }
    /** The delay it adds, in samples (0 when inactive). */
    int getLatencySamples() const noexcept { return latency; }

    /** A new oversampler is in use: its response starts from a cleared history, as the oversampler does. */
    void selectOversampler (int index) noexcept;

    /** clipInput: the block as it went into the clipper; clipped: as it came out, replaced by the result.
        clippedNow: the clipper changed something in this block. */
    void process (const float* const* clipInput, float* const* clipped, int numSamples, bool clippedNow) noexcept;

    /** The linear-phase low-pass at a rate (odd length): flat to 21.1 kHz and 70 dB down from 26.9 kHz,
        the band the oversampler's first half-band stage keeps at 48 kHz. */
    static std::vector<float> designLowPass (double sampleRate);

private:
    std::vector<float> lowPass;
    int latency = 0, index = 0;
    std::array<OversamplerResponse, oversamplingSlots> responses;
    // Per channel: the low-pass's history of residuals, then the block; and the clipper's output
    // delayed by the low-pass's latency, the same way. unclipped: x' for the block.
    std::array<std::vector<float>, 2> residuals, outputs, unclipped;
    int sinceClipped = 0; // samples since the end of the last block the clipper changed (at most quietAfter)
    int residualTail = 0; // after that many, the clipper's output is x' again
    int quietAfter = 0; // and after that many, the low-pass's history is all zero too
};
} // namespace orvan
