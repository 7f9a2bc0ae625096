#include "InputFile.h"

#include "RenderFailure.h"
#include "state/TextBytes.h"

#include <sys/stat.h>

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

    std::optional<juce::int64> wavFrames (juce::InputStream& in, juce::int64 fileSize)
    {
        int blockAlign = 0;
        while (! in.isExhausted())
        {
            const auto id = chunkId (in);
            const auto size = (juce::uint32) in.readInt();
            const auto bodyStart = in.getPosition();
            if (id == "fmt ")
            {
                const int tag = (juce::uint16) in.readShort();
                constexpr int pcm = 1, ieeeFloat = 3, extensible = 0xfffe;
                if (tag != pcm && tag != ieeeFloat && tag != extensible)
                    return std::nullopt;
                in.skipNextBytes (10); // channels, rate, bytes per second
                blockAlign = (juce::uint16) in.readShort();
            }
            else if (id == "data")
            {
                if (blockAlign <= 0)
                    return std::nullopt;
                return std::max<juce::int64> (0, fileSize - bodyStart) / blockAlign;
            }
            if (id.isEmpty() || ! skipChunk (in, bodyStart, size))
                return std::nullopt;
        }
        return std::nullopt;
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
} // namespace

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

    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
    InputAudio input;
    input.reader.reset (formats.createReaderFor (file));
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
    return input;
}
} // namespace orvan::render
