#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace orvan
{
/** Stereo delay line that lines a reference signal up with the processed signal (up to 4096 samples). */
class ReferenceDelay
{
public:
    static constexpr int maxDelay = 4096;

    void prepare()
    {
        buffer.setSize (2, maxDelay + 1);
        buffer.clear();
        writeIndex = 0;
    }

    void setDelay (int samples) noexcept { delay = std::clamp (samples, 0, maxDelay); }
    int getDelay() const noexcept { return delay; }

    /** Writes the pair and replaces it with the pair written `delay` samples earlier. */
    void process (float& left, float& right) noexcept
    {
        constexpr int size = maxDelay + 1;
        buffer.setSample (0, writeIndex, left);
        buffer.setSample (1, writeIndex, right);
        const int readIndex = (writeIndex - delay + size) % size;
        left = buffer.getSample (0, readIndex);
        right = buffer.getSample (1, readIndex);
        writeIndex = (writeIndex + 1) % size;
    }

private:
    juce::AudioBuffer<float> buffer;
    int writeIndex = 0, delay = 0;
};
} // namespace orvan
