#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

struct soxr;

namespace orvan::render
{
/** An input read at another sample rate, converted by libsoxr at its very-high quality setting
    (linear phase, the delay removed, so the output lines up with the input). The conversion
    streams: reads are meant to move forward; one that goes back starts the conversion again from
    the beginning, and one that skips ahead converts what it skips. */
class ResampledReader : public juce::AudioFormatReader
{
public:
    /** Reads sourceFrames frames of source at `rate`; throws std::runtime_error if libsoxr refuses. */
    ResampledReader (std::unique_ptr<juce::AudioFormatReader> source, juce::int64 sourceFrames, double rate);
    ~ResampledReader() override;

    /** Frames a length of the source becomes at the new rate. */
    static juce::int64 framesAtRate (juce::int64 sourceFrames, double sourceRate, double rate) noexcept;

    /** The rate the source has. */
    double getSourceRate() const noexcept { return source->sampleRate; }

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    void restart();
    /** Converts until at least `frames` frames wait in `pending`, or the source is done. */
    void convertUntil (size_t frames);
    /** Takes up to `frames` frames from the front of `pending` into dest (planar), zeros after the end. */
    void take (float* const* dest, int destChannels, int offset, int frames);

    std::unique_ptr<juce::AudioFormatReader> source;
    const juce::int64 sourceFrames;
    soxr* converter = nullptr;
    juce::int64 sourcePosition = 0; ///< source frames handed to the converter
    juce::int64 position = 0; ///< output frames handed out (or skipped)
    bool flushed = false;
    std::vector<float> pending; ///< converted frames not yet handed out, interleaved
    juce::AudioBuffer<float> sourceBlock;
    std::vector<float> interleaved, converted;

    JUCE_DECLARE_NON_COPYABLE (ResampledReader)
};
} // namespace orvan::render
