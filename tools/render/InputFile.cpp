#include "InputFile.h"

#include "FlacCheck.h"
#include "RenderFailure.h"
#include "state/TextBytes.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvan::render
{
namespace
{
    // Below this the loudness meter's K-weighting filters are unstable and its figures come out as NaN.
    constexpr double minSampleRate = 8000.0;
    constexpr double maxSampleRate = 768000.0;

    juce::String chunkId (juce::InputStream& in)
    {
        char id[4] {};
        return in.read (id, 4) == 4 ? juce::String (id, 4) : juce::String();
    }

    /** Steps to the chunk after the one that starts its body at `bodyStart` (bodies are padded to even). */
    bool skipChunk (juce::InputStream& in, juce::int64 bodyStart, juce::uint32 size)
    {
        return in.setPosition (bodyStart + (juce::int64) size + (size & 1));
    }

    constexpr int pcmTag = 1, floatTag = 3, extensibleTag = 0xfffe;

    /** What a WAV file's chunks say: its format (the sub-format's tag for an extensible one) and
        where its data starts. */
    struct WavLayout
    {
        int tag = 0, channels = 0, bits = 0, blockAlign = 0;
        double sampleRate = 0.0;
        bool hasFormat = false;
        juce::int64 dataStart = -1, dataSize = 0; ///< -1: no data chunk
    };

    /** Walks the chunks after "RIFF size WAVE" up to the data chunk. */
    WavLayout readWavLayout (juce::InputStream& in)
    {
        WavLayout w;
        while (! in.isExhausted())
        {
            const auto id = chunkId (in);
            const auto size = (juce::uint32) in.readInt();
            const auto bodyStart = in.getPosition();
            if (id == "fmt ")
            {
                w.hasFormat = true;
                w.tag = (juce::uint16) in.readShort();
                w.channels = (juce::uint16) in.readShort();
                w.sampleRate = (double) (juce::uint32) in.readInt();
                in.skipNextBytes (4); // bytes per second
                w.blockAlign = (juce::uint16) in.readShort();
                w.bits = (juce::uint16) in.readShort();
                if (w.tag == extensibleTag && size >= 40)
                {
                    in.skipNextBytes (8); // extension size, valid bits, channel mask
                    w.tag = (juce::uint16) in.readShort(); // the sub-format's first two bytes are the format tag
                }
            }
            else if (id == "data")
            {
                w.dataStart = bodyStart;
                w.dataSize = size;
                return w;
            }
            if (id.isEmpty() || ! skipChunk (in, bodyStart, size))
                break;
        }
        return w;
    }

    std::optional<juce::int64> wavFrames (juce::InputStream& in, juce::int64 fileSize)
    {
        const auto w = readWavLayout (in);
        if ((w.tag != pcmTag && w.tag != floatTag) || w.blockAlign <= 0 || w.dataStart < 0)
            return std::nullopt;
        return std::max<juce::int64> (0, fileSize - w.dataStart) / w.blockAlign;
    }

    std::optional<juce::int64> aiffFrames (juce::InputStream& in, juce::int64 fileSize, bool compressible)
    {
        int frameBytes = 0;
        while (! in.isExhausted())
        {
            const auto id = chunkId (in);
            const auto size = (juce::uint32) in.readIntBigEndian();
            const auto bodyStart = in.getPosition();
            if (id == "COMM")
            {
                const int channels = in.readShortBigEndian();
                in.skipNextBytes (4); // frames
                const int bits = in.readShortBigEndian();
                frameBytes = channels * ((bits + 7) / 8);
                if (compressible)
                {
                    in.skipNextBytes (10); // the rate
                    const auto compression = chunkId (in);
                    if (! juce::StringArray { "NONE", "none", "sowt", "fl32", "FL32", "fl64", "FL64", "in24", "in32", "raw " }.contains (compression))
                        return std::nullopt; // compressed: its bytes are not frames
                }
            }
            else if (id == "SSND")
            {
                const auto offset = (juce::uint32) in.readIntBigEndian();
                if (frameBytes <= 0)
                    return std::nullopt;
                return std::max<juce::int64> (0, fileSize - (bodyStart + 8 + (juce::int64) offset)) / frameBytes;
            }
            if (id.isEmpty() || ! skipChunk (in, bodyStart, size))
                return std::nullopt;
        }
        return std::nullopt;
    }
    juce::String encodingName (int tag)
    {
        switch (tag)
        {
            case 2: return "ADPCM";
            case 6: return "A-law";
            case 7: return juce::String::fromUTF8 ("\xc2\xb5-law");
            case 0x11: return "IMA ADPCM";
            case 0x55: return "MP3";
            default: return "encoding 0x" + juce::String::toHexString (tag).paddedLeft ('0', 4);
        }
    }

    /** What a WAV's format chunk says that this reader cannot read exactly, or nothing. */
    std::optional<juce::String> wavFormatProblem (juce::InputStream& in)
    {
        const auto w = readWavLayout (in);
        if (! w.hasFormat)
            return std::nullopt;
        if (w.tag != pcmTag && w.tag != floatTag)
            return "a " + encodingName (w.tag) + " WAV file; only PCM and floating-point WAV can be read";
        if (w.tag == pcmTag && w.bits != 8 && w.bits != 16 && w.bits != 24 && w.bits != 32)
            return "a WAV file that declares " + juce::String (w.bits) + " bits per sample (8, 16, 24 or 32 can be read)";
        if (w.tag == floatTag && w.bits != 32 && w.bits != 64)
            return "a " + juce::String (w.bits) + "-bit floating-point WAV file; 32 and 64-bit floating point can be read";
        return std::nullopt;
    }

    /** 64-bit floating-point WAV, which the framework's reader refuses: the samples are read as
        doubles and handed on as floats. */
    class DoubleWavReader : public juce::AudioFormatReader
    {
    public:
        DoubleWavReader (juce::InputStream* in, juce::int64 dataStart, juce::int64 dataBytes, int channels, double rate)
            : juce::AudioFormatReader (in, "WAV"), start (dataStart)
        {
            sampleRate = rate;
            numChannels = (unsigned int) channels;
            bitsPerSample = 32;
            usesFloatingPointData = true;
            lengthInSamples = dataBytes / (8 * channels);
        }

        bool readSamples (int* const* dest, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                          int numSamples) override
        {
            const int channels = (int) numChannels;
            frame.resize ((size_t) channels);
            input->setPosition (start + startSampleInFile * 8 * channels);
            for (int i = 0; i < numSamples; ++i)
            {
                const bool got = input->read (frame.data(), 8 * channels) == 8 * channels;
                for (int ch = 0; ch < numDestChannels; ++ch)
                    if (dest[ch] != nullptr)
                    {
                        const double x = got && ch < channels ? juce::ByteOrder::swapIfBigEndian (frame[(size_t) ch]) : 0.0;
                        reinterpret_cast<float*> (dest[ch])[startOffsetInDestBuffer + i] = (float) x;
                    }
            }
            return true;
        }

    private:
        juce::int64 start;
        std::vector<double> frame;
    };

    /** A reader for a 64-bit floating-point WAV, or nothing for any other file. */
    std::unique_ptr<juce::AudioFormatReader> doubleWavReader (const juce::File& file)
    {
        auto in = file.createInputStream();
        if (in == nullptr || chunkId (*in) != "RIFF")
            return nullptr;
        in->readInt();
        if (chunkId (*in) != "WAVE")
            return nullptr;
        const auto w = readWavLayout (*in);
        if (w.tag != floatTag || w.bits != 64 || w.channels < 1 || w.dataStart < 0)
            return nullptr;
        const auto dataBytes = std::min<juce::int64> (w.dataSize, in->getTotalLength() - w.dataStart);
        return std::make_unique<DoubleWavReader> (in.release(), w.dataStart, dataBytes, w.channels, w.sampleRate);
    }
} // namespace

std::optional<juce::String> unreadableFormat (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return std::nullopt;
    const auto container = chunkId (in);
    in.readInt();
    if ((container == "RIFF" || container == "RF64") && chunkId (in) == "WAVE")
        return wavFormatProblem (in);
    return std::nullopt;
}

std::optional<juce::int64> framesInData (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return std::nullopt;
    const auto fileSize = in.getTotalLength();
    const auto container = chunkId (in);
    in.readInt(); // its size, which a cut file no longer matches
    const auto kind = chunkId (in);
    if ((container == "RIFF" || container == "RF64") && kind == "WAVE")
        return wavFrames (in, fileSize);
    if (container == "FORM" && (kind == "AIFF" || kind == "AIFC"))
        return aiffFrames (in, fileSize, kind == "AIFC");
    return std::nullopt;
}

juce::File systemPath (const juce::String& path)
{
    // The longest part of the path that exists, as the kernel resolves it (links followed at each
    // step, then ".."), and what follows it as names; a ".." beyond what exists has no answer.
    auto parts = juce::StringArray::fromTokens (path, "/", "");
    parts.removeEmptyStrings();
    parts.removeString (".");
    juce::String resolved = path.startsWithChar ('/') ? "/" : juce::File::getCurrentWorkingDirectory().getFullPathName();
    int existing = 0;
    for (; existing < parts.size(); ++existing)
    {
        const auto next = (resolved == "/" ? "/" : resolved + "/") + parts[existing];
        std::unique_ptr<char, decltype (&std::free)> real (::realpath (next.toRawUTF8(), nullptr), &std::free);
        if (real == nullptr)
            break;
        resolved = juce::String::fromUTF8 (real.get());
    }
    for (int i = existing; i < parts.size(); ++i)
    {
        if (parts[i] == "..")
            throw Failure { "the folder '" + (resolved == "/" ? "/" : resolved + "/") + parts.joinIntoString ("/", existing, i - existing)
                                + "' does not exist",
                            commandLineExitCode };
        resolved = (resolved == "/" ? "/" : resolved + "/") + parts[i];
    }
    return juce::File (resolved);
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;
    struct stat first, second;
    return ::stat (a.getFullPathName().toRawUTF8(), &first) == 0 && ::stat (b.getFullPathName().toRawUTF8(), &second) == 0
           && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

InputAudio openInput (const juce::File& file, const juce::String& shownName)
{
    if (! file.exists())
        throw Failure { "input file '" + shownName + "' does not exist" };
    // Checked before opening: a pipe would hold the reader forever, a folder or device is no recording.
    if (! isRegularFile (file))
        throw Failure { "input '" + shownName + "' is not a regular file" };
    if (::access (file.getFullPathName().toRawUTF8(), R_OK) != 0)
        throw Failure { "cannot read '" + shownName + "': permission denied" };
    if (const auto problem = unreadableFormat (file))
        throw Failure { "cannot read '" + shownName + "': it is " + *problem };

    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
    InputAudio input;
    // By what the file holds, not by its name: a WAV named without .wav is still a WAV.
    input.reader.reset (formats.createReaderFor (file.createInputStream()));
    if (input.reader == nullptr)
        input.reader = doubleWavReader (file);
    if (input.reader == nullptr)
        throw Failure { "cannot read '" + shownName + "': not a WAV, AIFF or FLAC file" };
    if (input.channels() < 1 || input.channels() > 2)
        throw Failure { "'" + shownName + "' has " + juce::String (input.channels()) + " channels; only mono and stereo are supported" };
    const double rate = input.sampleRate();
    if (! (rate >= minSampleRate && rate <= maxSampleRate))
        throw Failure { "'" + shownName + "' has a sample rate of " + juce::String (rate) + " Hz; from "
                        + juce::String (minSampleRate) + " to " + juce::String (maxSampleRate) + " Hz are supported" };

    // The readers fill what a cut file lacks with silence and call it a success.
    input.framesDeclared = input.reader->lengthInSamples;
    input.framesPresent = std::min (input.framesDeclared, framesInData (file).value_or (input.framesDeclared));
    if (const auto flac = checkFlac (file))
    {
        if (flac->damage.isNotEmpty())
            throw Failure { "'" + shownName + "' is damaged: " + flac->damage };
        input.framesPresent = std::min (input.framesDeclared, flac->framesDecoded);
    }
    return input;
}
} // namespace orvan::render
