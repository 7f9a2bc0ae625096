#include "engine/TruePeakUpsampler.h"

#include "engine/Oversamplers.h"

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
    tapRows.assign ((size_t) taps, Vec (0.0f));
    for (int t = 0; t < taps; ++t)
        for (int p = 0; p < factor; ++p)
        {
            const auto index = (size_t) (factor * (taps - 1 - t) + p);
            tapRows[(size_t) t].set ((size_t) p, index < h.size() ? h[index] : 0.0f);
        }

    for (auto& channel : history)
        channel.assign ((size_t) (taps - 1 + maxBlockSize), 0.0f);
}

float TruePeakUpsampler::channelPeak (std::vector<float>& buffer, const float* input, int numSamples) noexcept
{
    const int past = taps - 1;
    std::copy (input, input + numSamples, buffer.begin() + past);

    // Four output samples at a time: four independent sums keep the pipeline full and share each
    // tap row; every lane still adds its products in tap order, as the one-at-a-time loop does.
    constexpr int together = 4;
    auto peak = Vec (0.0f);
    int n = 0;
    for (; n + together <= numSamples; n += together)
    {
        const float* window = buffer.data() + n;
        Vec sums[together] {};
        for (int t = 0; t < taps; ++t)
        {
            const auto row = tapRows[(size_t) t];
            for (int j = 0; j < together; ++j)
                sums[j] += row * Vec::expand (window[t + j]);
        }
        for (const auto& sum : sums)
            peak = Vec::max (peak, Vec::abs (sum));
    }
    for (; n < numSamples; ++n)
    {
        const float* window = buffer.data() + n;
        auto sum = Vec (0.0f);
        for (int t = 0; t < taps; ++t)
            sum += tapRows[(size_t) t] * Vec::expand (window[t]);
        peak = Vec::max (peak, Vec::abs (sum));
    }

    // Keep the last taps - 1 samples as the next block's history.
    std::copy (buffer.begin() + numSamples, buffer.begin() + numSamples + past, buffer.begin());

    float result = 0.0f;
    for (size_t lane = 0; lane < (size_t) factor; ++lane)
        result = std::max (result, peak.get (lane));
    return result;
}

float TruePeakUpsampler::blockPeak (const float* left, const float* right, int numSamples) noexcept
{
    return std::max (channelPeak (history[0], left, numSamples), channelPeak (history[1], right, numSamples));
}
} // namespace orvan
