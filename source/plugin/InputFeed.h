#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace orvan
{
/** A source that may take the place of the host's input, such as the standalone's song player.
    Called on the audio thread at the start of every block: it must not allocate, lock or wait. */
class InputFeed
{
public:
    virtual ~InputFeed() = default;
    /** Overwrites the block's input (all its channels) with its own sound, or leaves it as it is. */
    virtual void replaceInput (juce::AudioBuffer<float>& buffer, int numSamples) noexcept = 0;
};
} // namespace orvan
