#include "engine/TruePeakUpsampler.h"

#include "engine/Oversamplers.h"
#include "engine/VectorMath.h"

#include <algorithm>

namespace orvan
{
namespace
{
    /** The meter oversampler's output for a unit impulse at input sample 0, trailing zeros cut. */
    std::vector<float> measureImpulseResponse()
    {
        constexpr int block = 256;
        auto oversampler = makeTruePeakOversampler (block);
        juce::AudioBuffer<float> input (2, block);
        std::vector<float> response;
        for (int b = 0; b < 2; ++b)
        {
            input.clear();
            if (b == 0)
                input.setSample (0, 0, 1.0f);
            juce::dsp::AudioBlock<float> inputBlock (input);
            const auto up = oversampler->processSamplesUp (inputBlock);
            response.insert (response.end(), up.getChannelPointer (0), up.getChannelPointer (0) + up.getNumSamples());
        }
        while (! response.empty() && response.back() == 0.0f)
            response.pop_back();
        return response;
    }
} // namespace

void TruePeakUpsampler::prepare (int maxBlockSize)
{
    const auto h = measureImpulseResponse();
    taps = ((int) h.size() + factor - 1) / factor;

    // Output 4n + p = sum over t of x[n - (taps - 1) + t] * h[4 (taps - 1 - t) + p].
    for (int p = 0; p < factor; ++p)
    {
        auto& coefficients = phaseTaps[(size_t) p];
        coefficients.assign ((size_t) taps, 0.0f);
        for (int t = 0; t < taps; ++t)
        {
            const auto index = (size_t) (factor * (taps - 1 - t) + p);
            coefficients[(size_t) t] = index < h.size() ? h[index] : 0.0f;
        }
    }

    for (auto& channel : history)
        channel.assign ((size_t) (taps - 1 + maxBlockSize), 0.0f);
}

ORVAN_VECTORISED float TruePeakUpsampler::channelPeak (std::vector<float>& buffer, const float* input, int numSamples) noexcept
{
    const int past = taps - 1;
    std::copy (input, input + numSamples, buffer.begin() + past);

    // One phase at a time over runs of consecutive outputs: each tap is then one coefficient times
    // a run of consecutive samples, which vectorises without shuffles, and a run of 32 gives
    // several independent vector sums to keep the pipeline full. Every output still adds its
    // products in tap order, as a one-at-a-time loop does.
    constexpr int run = 32;
    float lanePeaks[run] {};
    for (int p = 0; p < factor; ++p)
    {
        const float* coefficients = phaseTaps[(size_t) p].data();
        int n = 0;
        for (; n + run <= numSamples; n += run)
        {
            const float* window = buffer.data() + n;
            float sums[run] {};
            for (int t = 0; t < taps; ++t)
                for (int j = 0; j < run; ++j)
                    sums[j] += coefficients[t] * window[t + j];
            for (int j = 0; j < run; ++j)
                lanePeaks[j] = std::max (lanePeaks[j], std::abs (sums[j]));
        }
        for (; n < numSamples; ++n)
        {
            float sum = 0.0f;
            for (int t = 0; t < taps; ++t)
                sum += coefficients[t] * buffer[(size_t) (n + t)];
            lanePeaks[0] = std::max (lanePeaks[0], std::abs (sum));
        }
    }

    // Keep the last taps - 1 samples as the next block's history.
    std::copy (buffer.begin() + numSamples, buffer.begin() + numSamples + past, buffer.begin());

    return *std::max_element (lanePeaks, lanePeaks + run);
}

float TruePeakUpsampler::blockPeak (const float* left, const float* right, int numSamples) noexcept
{
    return std::max (channelPeak (history[0], left, numSamples), channelPeak (history[1], right, numSamples));
}
} // namespace orvan
