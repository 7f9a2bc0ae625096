#pragma once

#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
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

    /** The largest magnitude written, as the file holds it (a fixed-point format holds at most full
        scale), and before the format (what the render asked for). */
    float peakWritten() const noexcept { return std::min (peakAsked, clipsAtFullScale ? 1.0f : peakAsked); }
    float peakBeforeFormat() const noexcept { return peakAsked; }
    /** Samples over full scale that a fixed-point format clipped. */
    juce::int64 clippedSamples() const noexcept { return clipped; }

private:
    juce::File target;
    juce::String shownName;
    std::unique_ptr<juce::TemporaryFile> temporary;
    std::shared_ptr<bool> writeFailed;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    bool clipsAtFullScale = true;
    float peakAsked = 0.0f;
    juce::int64 clipped = 0;
};
} // namespace orvan::render
