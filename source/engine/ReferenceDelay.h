#pragma once

#include <algorithm>
#include <vector>

namespace orvan
{
/** Stereo delay line that lines a reference signal up with the processed signal (up to 4096 samples). */
class ReferenceDelay
{
public:
    static constexpr int maxDelay = 4096;

    void prepare()
    {
        for (auto& channel : lines)
            channel.assign ((size_t) size, 0.0f);
        writeIndex = 0;
    }

    void setDelay (int samples) noexcept { delay = std::clamp (samples, 0, maxDelay); }
    int getDelay() const noexcept { return delay; }

    /** Writes the pair and replaces it with the pair written `delay` samples earlier. */
    void process (float& left, float& right) noexcept
    {
        lines[0][(size_t) writeIndex] = left;
        lines[1][(size_t) writeIndex] = right;
        const int readIndex = writeIndex >= delay ? writeIndex - delay : writeIndex - delay + size;
        left = lines[0][(size_t) readIndex];
        right = lines[1][(size_t) readIndex];
        if (++writeIndex == size)
            writeIndex = 0;
    }

private:
    static constexpr int size = maxDelay + 1;
    std::vector<float> lines[2];
    int writeIndex = 0, delay = 0;
};
} // namespace orvan
