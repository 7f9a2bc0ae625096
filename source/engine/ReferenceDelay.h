#pragma once

#include <algorithm>
#include <vector>

namespace orvan
{
/** Stereo delay line that lines a reference signal up with the processed signal (up to 4096 samples),
    a block at a time. */
class ReferenceDelay
{
public:
    static constexpr int maxDelay = 4096;

    /** Sizes the line for blocks of up to maxBlockSize samples and clears it. */
    void prepare (int maxBlockSize)
    {
        size = maxDelay + maxBlockSize;
        for (auto& channel : lines)
            channel.assign ((size_t) size, 0.0f);
        writeIndex = 0;
    }

    void reset() noexcept
    {
        for (auto& channel : lines)
            std::fill (channel.begin(), channel.end(), 0.0f);
        writeIndex = 0;
    }

    void setDelay (int samples) noexcept { delay = std::clamp (samples, 0, maxDelay); }
    int getDelay() const noexcept { return delay; }

    /** Writes a block of both channels and replaces it with the samples written `delay` earlier. */
    void process (float* left, float* right, int numSamples) noexcept
    {
        // The whole block goes in first, so a delay shorter than the block reads this block's samples.
        const int readIndex = (writeIndex - delay + size) % size;
        float* channels[2] = { left, right };
        for (int ch = 0; ch < 2; ++ch)
        {
            copyIn (lines[ch], writeIndex, channels[ch], numSamples);
            copyOut (lines[ch], readIndex, channels[ch], numSamples);
        }
        writeIndex = (writeIndex + numSamples) % size;
    }

private:
    void copyIn (std::vector<float>& line, int at, const float* source, int n) const noexcept
    {
        const int first = std::min (n, size - at);
        std::copy (source, source + first, line.begin() + at);
        std::copy (source + first, source + n, line.begin());
    }

    void copyOut (const std::vector<float>& line, int at, float* destination, int n) const noexcept
    {
        const int first = std::min (n, size - at);
        std::copy (line.begin() + at, line.begin() + at + first, destination);
        std::copy (line.begin(), line.begin() + (n - first), destination + first);
    }

    int size = maxDelay + 1;
    std::vector<float> lines[2];
    int writeIndex = 0, delay = 0;
};
} // namespace orvan
