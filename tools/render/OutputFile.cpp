/*
 * Writes a render to a staged FLAC, AIFF or WAV file. The constructor gives every format except
 * 32-bit float WAV a Quantizer and opens the writer on the staged stream. Each write quantizes its
 * block in place, records the peak before and after and the clipped count, then passes the block
 * on. finish closes the writer before finishing the staged file, which is then ready to commit.
 */
#include "OutputFile.h"

#include "RenderFailure.h"

namespace orvan::render
{
namespace
{
    std::unique_ptr<juce::AudioFormatWriter> makeWriter (OutputFormat format, std::unique_ptr<juce::OutputStream> stream,
                                                         double sampleRate, int channels)
    {
        std::unique_ptr<juce::AudioFormat> audioFormat;
        switch (containerOf (format))
        {
            case Container::flac:
                audioFormat = std::make_unique<juce::FlacAudioFormat>();
                break;
            case Container::aiff:
                audioFormat = std::make_unique<juce::AiffAudioFormat>();
                break;
            case Container::wav:
                audioFormat = std::make_unique<juce::WavAudioFormat>();
                break;
        }
        const int bits = bitsOf (format); // WAV writes 32-bit samples as IEEE float

        // The writer gets the raw stream: on success it owns it, and on failure the unique_ptr
        // still does and deletes it on return.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            audioFormat->createWriterFor (stream.get(), sampleRate, (unsigned int) channels, bits, {}, 0));
        if (writer != nullptr)
            stream.release(); // the writer owns it now
        return writer;
    }
} // namespace

int Quantizer::process (int channel, float* samples, int numSamples) noexcept
{
    int held = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        // The difference of two draws in [0, 1) spreads over (-1, 1) steps with a triangular
        // shape; it is 0 when dither is off.
        const double dither = dithered ? nextUniform (channel) - nextUniform (channel) : 0.0;
        const double level = std::floor ((double) samples[i] * fullScale + dither + 0.5);
        // At 16 bits the range is -32768..32767, so -1.2 (a level of about -39322) becomes -32768
        // and counts as held.
        const double kept = std::clamp (level, -fullScale, fullScale - 1.0);
        held += kept != level ? 1 : 0;
        samples[i] = (float) (kept / fullScale); // exact: the writer stores this very value
    }
    return held;
}

double Quantizer::nextUniform (int channel) noexcept
{
    // xorshift64*: fast, good enough for dither, the same on every machine.
    auto& x = state[(size_t) channel & 1];
    // The channel's low bit picks the state, so a third channel would share channel 0's generator.
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    // The top 53 bits, scaled by 2^-53, give a double in [0, 1).
    return (double) ((x * 0x2545F4914F6CDD1Dull) >> 11) * 0x1.0p-53;
}

OutputFile::OutputFile (const juce::File& target, const juce::String& name, OutputFormat format, double sampleRate, int channels,
                        Dither dither)
    : shownName (name), staged (target, name)
{
    // 32-bit float samples reach the writer unquantized.
    if (format != OutputFormat::wav32f)
        quantizer.emplace (bitsOf (format), dither);
    writer = makeWriter (format, staged.openStream(), sampleRate, channels);
    // By the time this throws, makeWriter has already deleted the stream.
    if (writer == nullptr)
        throw Failure { "cannot write '" + shownName + "'" };
}

OutputFile::~OutputFile()
{
    writer.reset(); // closes the stream before the temporary file is deleted
}

void OutputFile::write (juce::AudioBuffer<float>& audio, int start, int numSamples)
{
    // Per channel, peakAsked is taken before quantizing and peakHeld after, so the two differ by
    // rounding, dither and clipping.
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        float* x = audio.getWritePointer (ch, start);
        for (int i = 0; i < numSamples; ++i)
            peakAsked = std::max (peakAsked, std::abs (x[i]));
        if (quantizer)
            clipped += quantizer->process (ch, x, numSamples);
        for (int i = 0; i < numSamples; ++i)
            peakHeld = std::max (peakHeld, std::abs (x[i]));
    }
    if (! (quantizer ? writeWholeSamples (audio, start, numSamples) : writer->writeFromAudioSampleBuffer (audio, start, numSamples)))
        throw Failure { "writing '" + shownName + "' failed" };
}

bool OutputFile::writeWholeSamples (const juce::AudioBuffer<float>& audio, int start, int numSamples)
{
    // As whole samples: the framework's own conversion of floats is off by one step for some values.
    const int channels = audio.getNumChannels();
    // Samples are laid out channel after channel; the buffer is resized per block and reused
    // across calls.
    wholeSamples.resize ((size_t) (channels * numSamples));
    std::vector<const int*> pointers;
    for (int ch = 0; ch < channels; ++ch)
    {
        int* dest = wholeSamples.data() + ch * numSamples;
        const float* x = audio.getReadPointer (ch, start);
        for (int i = 0; i < numSamples; ++i)
            dest[i] = quantizer->wholeSample (x[i]);
        pointers.push_back (dest);
    }
    // The writer's list of channel pointers ends with a null entry.
    pointers.push_back (nullptr);
    return writer->write (pointers.data(), numSamples);
}

void OutputFile::finish()
{
    writer.reset(); // finishes the file and closes the stream
    // This comes after the writer, so that every byte is in the file before the staged file is
    // finished.
    staged.finish();
}
} // namespace orvan::render
