#pragma once

#include <array>
#include <vector>

namespace orvan
{
/** Largest magnitude of a block after 4x up-sampling with the true-peak meter's oversampler.
    The oversampler's up-sampling is linear and periodic, so its response to one impulse, measured
    in prepare, gives four polyphase filters; running them side by side costs a fraction of the
    oversampler's own cascade and gives the same values up to float rounding. */
class TruePeakUpsampler
{
public:
    static constexpr int factor = 4;

    void prepare (int maxBlockSize);

    /** Peak of the up-sampled block over both channels; the filters' history runs across blocks. */
    float blockPeak (const float* left, const float* right, int numSamples) noexcept;

private:
    float channelPeak (std::vector<float>& history, const float* input, int numSamples) noexcept;

    int taps = 0;
    std::array<std::vector<float>, factor> phaseTaps; // each phase's taps, oldest first
    std::vector<float> history[2]; // taps - 1 past samples, then the block
};
} // namespace orvan
