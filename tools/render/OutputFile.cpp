#include "OutputFile.h"

#include "state/SettingsFiles.h"

#include "RenderFailure.h"

#include <mutex>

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
        int bits = 24;
        if (format == OutputFormat::flac24)
            audioFormat = std::make_unique<juce::FlacAudioFormat>();
        else if (format == OutputFormat::aiff24)
            audioFormat = std::make_unique<juce::AiffAudioFormat>();
        else
            audioFormat = std::make_unique<juce::WavAudioFormat>();
        if (format == OutputFormat::wav32f)
            bits = 32; // WAV writes 32-bit samples as IEEE float

        std::unique_ptr<juce::AudioFormatWriter> writer (
            audioFormat->createWriterFor (stream.get(), sampleRate, (unsigned int) channels, bits, {}, 0));
        if (writer != nullptr)
            stream.release(); // the writer owns it now
        return writer;
    }
} // namespace

OutputFile::OutputFile (const juce::File& t, const juce::String& name, OutputFormat format, double sampleRate, int channels)
    : target (t), shownName (name), temporary (makeTemporaryFile (t)), writeFailed (std::make_shared<bool> (false)),
      clipsAtFullScale (format != OutputFormat::wav32f)
{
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

void OutputFile::write (const juce::AudioBuffer<float>& audio, int start, int numSamples)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        const float* x = audio.getReadPointer (ch, start);
        for (int i = 0; i < numSamples; ++i)
        {
            const float magnitude = std::abs (x[i]);
            peakAsked = std::max (peakAsked, magnitude);
            clipped += clipsAtFullScale && magnitude > 1.0f ? 1 : 0;
        }
    }
    if (! writer->writeFromAudioSampleBuffer (audio, start, numSamples))
        throw Failure { "writing '" + shownName + "' failed" };
}

void OutputFile::finish()
{
    writer.reset(); // finishes the file and closes the stream
    if (*writeFailed)
        throw Failure { "writing '" + shownName + "' failed (is the disk full?); it was left as it was" };
}

void OutputFile::commit()
{
    if (! temporary->overwriteTargetFileWithTemporary())
        throw Failure { "cannot replace '" + shownName + "'" };
}
} // namespace orvan::render
