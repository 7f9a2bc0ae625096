#include "OutputFile.h"

#include "RenderFailure.h"
#include "state/SettingsFiles.h"

#include <cerrno>
#include <mutex>
#include <unistd.h>

namespace orvan::render
{
namespace
{
    /** The output file's stream. The audio writer owns and closes it, so it remembers any write that
        failed, where the caller can still see it: a failed write, or a file that ends up shorter than
        what was written (JUCE's stream takes a short write at a full disk in silence). */
    class CheckedFileStream : public juce::OutputStream
    {
    public:
        CheckedFileStream (const juce::File& f, std::shared_ptr<bool> failedFlag)
            : target (f), file (f), failed (std::move (failedFlag))
        {
            note();
        }
        ~CheckedFileStream() override
        {
            file.flush();
            note();
            if (target.getSize() != written)
                *failed = true;
        }
        void flush() override
        {
            file.flush();
            note();
        }
        bool setPosition (juce::int64 position) override
        {
            const bool ok = file.setPosition (position);
            note();
            return ok;
        }
        juce::int64 getPosition() override { return file.getPosition(); }
        bool write (const void* data, size_t numBytes) override
        {
            const bool ok = file.write (data, numBytes);
            if (! ok)
                *failed = true;
            written = std::max (written, file.getPosition());
            note();
            return ok;
        }

    private:
        void note()
        {
            if (file.getStatus().failed())
                *failed = true;
        }

        juce::File target;
        juce::FileOutputStream file;
        std::shared_ptr<bool> failed;
        juce::int64 written = 0;
    };

    /** A hidden temporary file beside target, with a short name; those that killed renders left in
        that folder go. The name is drawn from one process-wide random generator that is not safe to
        share, and files are rendered side by side. */
    std::unique_ptr<juce::TemporaryFile> makeTemporaryFile (const juce::File& target)
    {
        static std::mutex naming;
        const std::lock_guard<std::mutex> guard (naming);
        removeStaleTemporaries (target.getParentDirectory());
        return std::make_unique<juce::TemporaryFile> (target, temporarySiblingOf (target));
    }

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

        std::unique_ptr<juce::AudioFormatWriter> writer (
            audioFormat->createWriterFor (stream.get(), sampleRate, (unsigned int) channels, bits, {}, 0));
        if (writer != nullptr)
            stream.release(); // the writer owns it now
        return writer;
    }
} // namespace

int SixteenBitQuantizer::process (int channel, float* samples, int numSamples) noexcept
{
    int held = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        const double dither = dithered ? nextUniform (channel) - nextUniform (channel) : 0.0;
        const double level = std::floor ((double) samples[i] * fullScale + dither + 0.5);
        const double kept = std::clamp (level, -fullScale, fullScale - 1.0);
        held += kept != level ? 1 : 0;
        samples[i] = (float) (kept / fullScale); // exact: the writer stores this very value
    }
    return held;
}

double SixteenBitQuantizer::nextUniform (int channel) noexcept
{
    // xorshift64*: fast, good enough for dither, the same on every machine.
    auto& x = state[(size_t) channel & 1];
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    return (double) ((x * 0x2545F4914F6CDD1Dull) >> 11) * 0x1.0p-53;
}

OutputFile::OutputFile (const juce::File& t, const juce::String& name, OutputFormat format, double sampleRate, int channels,
                        Dither dither)
    : target (t), shownName (name), temporary (makeTemporaryFile (t)), writeFailed (std::make_shared<bool> (false)),
      clipsAtFullScale (format != OutputFormat::wav32f)
{
    if (bitsOf (format) == 16)
        quantizer.emplace (dither);
    auto stream = std::make_unique<CheckedFileStream> (temporary->getFile(), writeFailed);
    if (! *writeFailed)
        writer = makeWriter (format, std::move (stream), sampleRate, channels);
    if (writer == nullptr)
        throw Failure { "cannot write '" + shownName + "'" };
}

OutputFile::~OutputFile()
{
    writer.reset(); // closes the stream before the temporary file is deleted
}

void OutputFile::write (juce::AudioBuffer<float>& audio, int start, int numSamples)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        float* x = audio.getWritePointer (ch, start);
        for (int i = 0; i < numSamples; ++i)
            peakAsked = std::max (peakAsked, std::abs (x[i]));
        if (quantizer)
            clipped += quantizer->process (ch, x, numSamples);
        else
            for (int i = 0; i < numSamples; ++i)
                clipped += clipsAtFullScale && std::abs (x[i]) > 1.0f ? 1 : 0;
        for (int i = 0; i < numSamples; ++i)
            peakHeld = std::max (peakHeld, clipsAtFullScale ? std::min (std::abs (x[i]), 1.0f) : std::abs (x[i]));
    }
    if (! (quantizer ? writeSixteenBit (audio, start, numSamples) : writer->writeFromAudioSampleBuffer (audio, start, numSamples)))
        throw Failure { "writing '" + shownName + "' failed" };
}

bool OutputFile::writeSixteenBit (const juce::AudioBuffer<float>& audio, int start, int numSamples)
{
    // As whole samples: the framework's own conversion of floats is off by one step for some values.
    const int channels = audio.getNumChannels();
    wholeSamples.resize ((size_t) (channels * numSamples));
    std::vector<const int*> pointers;
    for (int ch = 0; ch < channels; ++ch)
    {
        int* dest = wholeSamples.data() + ch * numSamples;
        const float* x = audio.getReadPointer (ch, start);
        for (int i = 0; i < numSamples; ++i)
            dest[i] = (int) std::lround ((double) x[i] * SixteenBitQuantizer::fullScale) * 65536; // 32-bit, left-justified
        pointers.push_back (dest);
    }
    pointers.push_back (nullptr);
    return writer->write (pointers.data(), numSamples);
}

void OutputFile::finish()
{
    writer.reset(); // finishes the file and closes the stream
    if (*writeFailed)
        throw Failure { "writing '" + shownName + "' failed (is the disk full?); it was left as it was" };
}

void OutputFile::commitWithoutReplacing()
{
    // A hard link is made only where no entry is, in one step: nothing that appeared meanwhile is replaced.
    if (::link (temporary->getFile().getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        throw Failure { errno == EEXIST ? "'" + shownName + "' exists and --no-clobber keeps it"
                                        : "cannot write '" + shownName + "'" };
    temporary->deleteTemporaryFile();
}

void OutputFile::commit()
{
    if (! temporary->overwriteTargetFileWithTemporary())
        throw Failure { "cannot replace '" + shownName + "'" };
}
} // namespace orvan::render
