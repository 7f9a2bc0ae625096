#pragma once

#include "RenderOptions.h"
#include "StagedFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace orvan::render
{
/** Brings float samples to the values a fixed-point file of `bits` holds (the step is 2^(1 - bits),
    as such files are read): for 16 bits TPDF dither of one step peak to peak on each side (two uniform
    draws) unless turned off, then rounding, and full scale held. Each channel draws from its own
    generator with a fixed seed, so that a render repeats bit for bit. */
class Quantizer
{
public:
    Quantizer (int bits, Dither dither) : fullScale (std::ldexp (1.0, bits - 1)), dithered (bits == 16 && dither == Dither::tpdf) {}

    /** Quantizes in place; returns how many samples full scale held. */
    int process (int channel, float* samples, int numSamples) noexcept;

    /** A quantized sample as the 32-bit left-justified whole number the writer takes. */
    int wholeSample (float quantized) const noexcept
    {
        return (int) std::lround ((double) quantized * fullScale) * (int) (2147483648.0 / fullScale);
    }

private:
    double nextUniform (int channel) noexcept;

    double fullScale;
    bool dithered;
    std::array<uint64_t, 2> state { 0x9E3779B97F4A7C15ull, 0xD1B54A32D192ED03ull };
};

/** A render's output, staged (see StagedFile): whatever fails or stops on the way leaves the target as
    it was and no file behind. */
class OutputFile
{
public:
    /** Throws a Failure naming shownName when the temporary file cannot be written. */
    OutputFile (const juce::File& target, const juce::String& shownName, OutputFormat format, double sampleRate,
                int channels, Dither dither = Dither::tpdf);
    ~OutputFile();

    /** Writes the samples, first bringing them in place to the values the file holds (in fixed point:
        rounded, dithered at 16 bits, held at full scale), so that what follows measures the file. */
    void write (juce::AudioBuffer<float>& audio, int start, int numSamples);

    /** Closes the temporary file and checks that every byte reached the disk; throws when not. */
    void finish();

    /** Puts the finished file in place, replacing the target or (with replace false) only where none is. */
    void commit (bool replace) { staged.commit (replace); }

    /** The largest magnitude written, as the file holds it (a fixed-point format holds at most full
        scale), and before the format (what the render asked for). */
    float peakWritten() const noexcept { return peakHeld; }
    float peakBeforeFormat() const noexcept { return peakAsked; }
    /** Samples over full scale that a fixed-point format clipped. */
    juce::int64 clippedSamples() const noexcept { return clipped; }

private:
    bool writeWholeSamples (const juce::AudioBuffer<float>& audio, int start, int numSamples);

    juce::String shownName;
    StagedFile staged;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    std::optional<Quantizer> quantizer; // fixed point only
    std::vector<int> wholeSamples;
    float peakAsked = 0.0f, peakHeld = 0.0f;
    juce::int64 clipped = 0;
};
} // namespace orvan::render
