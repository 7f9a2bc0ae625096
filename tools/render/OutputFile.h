#pragma once

#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace orvan::render
{
/** A render's output, written into a hidden temporary file beside its target that replaces the target
    only once complete: whatever fails or stops on the way leaves the target as it was and no file
    behind (the temporary file goes with this object unless it was committed). */
class OutputFile
{
public:
    /** Throws a Failure naming shownName when the temporary file cannot be written. */
    OutputFile (const juce::File& target, const juce::String& shownName, OutputFormat format, double sampleRate,
                int channels);
    ~OutputFile();

    void write (const juce::AudioBuffer<float>& audio, int start, int numSamples);

    /** Closes the temporary file and checks that every byte reached the disk; throws when not. */
    void finish();

    /** Replaces the target with the finished temporary file; throws when it cannot. */
    void commit();

private:
    juce::File target;
    juce::String shownName;
    std::unique_ptr<juce::TemporaryFile> temporary;
    std::shared_ptr<bool> writeFailed;
    std::unique_ptr<juce::AudioFormatWriter> writer;
};
} // namespace orvan::render
