#include "InputFile.h"

#include "FlacCheck.h"
#include "RenderFailure.h"
#include "ResampledReader.h"
#include "state/TextBytes.h"

#include <sndfile.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvan::render
{
namespace
{
    // Below this the loudness meter's K-weighting filters are unstable and its figures come out as NaN.

    juce::String chunkId (juce::InputStream& in)
    {
        char id[4] {};
        return in.read (id, 4) == 4 ? juce::String (id, 4) : juce::String();
    }

    constexpr int pcmTag = 1, floatTag = 3, extensibleTag = 0xfffe;

    /** What a WAV file's chunks say, walked from the start: its format, the order of its format and
        data chunks, and a chunk that claims more bytes than the file has. */
    struct WavLayout
    {
        int tag = 0, channels = 0, bits = 0, blockAlign = 0;
        juce::int64 sampleRate = 0;
        bool hasFormat = false, formatAfterData = false;
        juce::int64 dataSize = -1; ///< -1: no data chunk
        juce::String overlongChunk; ///< a chunk that runs past the end of the file
    };

    WavLayout readWavLayout (juce::InputStream& in)
    {
        WavLayout w;
        const auto fileSize = in.getTotalLength();
        while (! in.isExhausted())
        {
            const auto id = chunkId (in);
            const auto size = (juce::uint32) in.readInt();
            const auto bodyStart = in.getPosition();
            if (id.isEmpty())
                break;
            if (id == "fmt ")
            {
                w.hasFormat = true;
                w.formatAfterData = w.dataSize >= 0;
                w.tag = (juce::uint16) in.readShort();
                w.channels = (juce::uint16) in.readShort();
                w.sampleRate = (juce::uint32) in.readInt();
                in.skipNextBytes (4); // bytes per second
                w.blockAlign = (juce::uint16) in.readShort();
                w.bits = (juce::uint16) in.readShort();
                if (w.tag == extensibleTag && size >= 40)
                {
                    in.skipNextBytes (8); // extension size, valid bits, channel mask
                    w.tag = (juce::uint16) in.readShort(); // the sub-format's first two bytes are the format tag
                }
            }
            else if (id == "data" && w.dataSize < 0)
                w.dataSize = size;
            else if (bodyStart + (juce::int64) size > fileSize && w.overlongChunk.isEmpty())
                w.overlongChunk = id.trim();
            if (! in.setPosition (bodyStart + (juce::int64) size + (size & 1)))
                break;
        }
        return w;
    }

    /** What a WAV's chunks say that cannot be read exactly, or that explains why it cannot be read. */
    std::optional<juce::String> wavProblem (const WavLayout& w)
    {
        if (w.hasFormat && w.channels == 0)
            return juce::String ("a WAV file that declares no channels");
        if (w.hasFormat && w.sampleRate == 0)
            return juce::String ("a WAV file that declares a sample rate of 0 Hz");
        if (w.tag == pcmTag && w.bits != 8 && w.bits != 16 && w.bits != 24 && w.bits != 32)
            return "a WAV file that declares " + juce::String (w.bits) + " bits per sample (8, 16, 24 or 32 can be read)";
        if (w.tag == floatTag && w.bits != 32 && w.bits != 64)
            return "a " + juce::String (w.bits) + "-bit floating-point WAV file; 32 and 64-bit floating point can be read";
        return std::nullopt;
    }

    /** Words for a WAV that the library could not open, from its own chunks. */
    std::optional<juce::String> whyWavCannotOpen (const WavLayout& w)
    {
        if (w.formatAfterData)
            return juce::String ("a WAV file whose format chunk comes after its audio data, an order that cannot be read");
        if (w.overlongChunk.isNotEmpty())
            return "a WAV file whose '" + w.overlongChunk + "' chunk claims more bytes than the file holds";
        if (! w.hasFormat)
            return juce::String ("a WAV file without a format chunk");
        return std::nullopt;
    }

    std::optional<WavLayout> wavLayoutOf (const juce::File& file)
    {
        juce::FileInputStream in (file);
        if (! in.openedOk())
            return std::nullopt;
        const auto container = chunkId (in);
        in.readInt();
        if ((container == "RIFF" || container == "RF64") && chunkId (in) == "WAVE")
            return readWavLayout (in);
        return std::nullopt;
    }

    /** The frames an AIFF header declares, or nothing for other files. */
    std::optional<juce::int64> aiffDeclaredFrames (const juce::File& file)
    {
        juce::FileInputStream in (file);
        if (! in.openedOk() || chunkId (in) != "FORM")
            return std::nullopt;
        in.readIntBigEndian();
        const auto kind = chunkId (in);
        if (kind != "AIFF" && kind != "AIFC")
            return std::nullopt;
        while (! in.isExhausted())
        {
            const auto id = chunkId (in);
            const auto size = (juce::uint32) in.readIntBigEndian();
            const auto bodyStart = in.getPosition();
            if (id == "COMM")
            {
                in.readShortBigEndian(); // channels
                return (juce::int64) (juce::uint32) in.readIntBigEndian();
            }
            if (id.isEmpty() || ! in.setPosition (bodyStart + (juce::int64) size + (size & 1)))
                break;
        }
        return std::nullopt;
    }

    /** The frames a header declares, where the container says: WAV, AIFF and FLAC. */
    std::optional<juce::int64> declaredFrames (const juce::File& file, const std::optional<WavLayout>& wav, int frameBytes)
    {
        if (wav && wav->dataSize >= 0 && frameBytes > 0)
            return wav->dataSize / frameBytes;
        return aiffDeclaredFrames (file);
    }

    /** libsndfile behind the framework's reader interface: samples as floats, by position. */
    class SndfileReader : public juce::AudioFormatReader
    {
    public:
        SndfileReader (SNDFILE* f, const SF_INFO& info) : juce::AudioFormatReader (nullptr, "libsndfile"), file (f)
        {
            sampleRate = info.samplerate;
            numChannels = (unsigned int) info.channels;
            bitsPerSample = 32;
            usesFloatingPointData = true;
            lengthInSamples = info.frames;
            // Float data is returned as it is: no scaling of floating-point files to full scale.
            sf_command (file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
        }
        ~SndfileReader() override { sf_close (file); }

        bool readSamples (int* const* dest, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                          int numSamples) override
        {
            const int channels = (int) numChannels;
            if (startSampleInFile != position && sf_seek (file, startSampleInFile, SEEK_SET) < 0)
                return false;
            position = startSampleInFile;
            interleaved.resize ((size_t) (channels * numSamples));
            const auto got = (int) sf_readf_float (file, interleaved.data(), numSamples);
            position += got;
            for (int ch = 0; ch < numDestChannels; ++ch)
                if (dest[ch] != nullptr)
                {
                    auto* out = reinterpret_cast<float*> (dest[ch]) + startOffsetInDestBuffer;
                    for (int i = 0; i < numSamples; ++i)
                        out[i] = i < got && ch < channels ? interleaved[(size_t) (i * channels + ch)] : 0.0f;
                }
            return true;
        }

    private:
        SNDFILE* file;
        juce::int64 position = 0;
        std::vector<float> interleaved;
    };

    /** The container formats read, with their names for messages. */
    bool isReadContainer (int major)
    {
        switch (major)
        {
            case SF_FORMAT_WAV:
            case SF_FORMAT_WAVEX:
            case SF_FORMAT_RF64:
            case SF_FORMAT_W64:
            case SF_FORMAT_AIFF:
            case SF_FORMAT_FLAC:
            case SF_FORMAT_OGG:
            case SF_FORMAT_MPEG:
                return true;
            default:
                return false;
        }
    }

    /** Bytes per frame of a PCM or float encoding as a WAV holds it (0 for anything else). */
    int frameBytesOf (const SF_INFO& info)
    {
        switch (info.format & SF_FORMAT_SUBMASK)
        {
            case SF_FORMAT_PCM_U8:
            case SF_FORMAT_PCM_S8: return info.channels;
            case SF_FORMAT_PCM_16: return 2 * info.channels;
            case SF_FORMAT_PCM_24: return 3 * info.channels;
            case SF_FORMAT_PCM_32:
            case SF_FORMAT_FLOAT: return 4 * info.channels;
            case SF_FORMAT_DOUBLE: return 8 * info.channels;
            default: return 0;
        }
    }
} // namespace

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

InputAudio openInput (const juce::File& file, const juce::String& shownName, std::optional<double> deliveryRate)
{
    if (! file.exists())
        throw Failure { "input file '" + shownName + "' does not exist" };
    // Checked before opening: a pipe would hold the reader forever, a folder or device is no recording.
    if (! isRegularFile (file))
        throw Failure { "input '" + shownName + "' is not a regular file" };
    if (::access (file.getFullPathName().toRawUTF8(), R_OK) != 0)
        throw Failure { "cannot read '" + shownName + "': permission denied" };
    const auto wav = wavLayoutOf (file);
    if (const auto problem = wav ? wavProblem (*wav) : std::nullopt)
        throw Failure { "cannot read '" + shownName + "': it is " + *problem };

    SF_INFO info {};
    SNDFILE* opened = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
    if (opened == nullptr)
    {
        if (const auto why = wav ? whyWavCannotOpen (*wav) : std::nullopt)
            throw Failure { "cannot read '" + shownName + "': it is " + *why };
        throw Failure { "cannot read '" + shownName + "': not a WAV, AIFF, FLAC, Ogg or MP3 file that can be read ("
                        + juce::String (sf_strerror (nullptr)).trimCharactersAtEnd (".") + ")" };
    }
    InputAudio input;
    input.reader = std::make_unique<SndfileReader> (opened, info);
    if (! isReadContainer (info.format & SF_FORMAT_TYPEMASK))
        throw Failure { "cannot read '" + shownName + "': not a WAV, AIFF, FLAC, Ogg or MP3 file" };
    if (input.channels() < 1 || input.channels() > 2)
        throw Failure { "'" + shownName + "' has " + juce::String (input.channels()) + " channels; only mono and stereo are supported" };
    const double rate = input.sampleRate();
    if (! (rate >= minSampleRate && rate <= maxSampleRate))
        throw Failure { "'" + shownName + "' has a sample rate of " + juce::String (rate) + " Hz; from "
                        + juce::String (minSampleRate) + " to " + juce::String (maxSampleRate) + " Hz are supported" };

    // The library reads what the file holds; the header may have declared more (a file cut short).
    input.framesPresent = info.frames;
    input.framesDeclared = std::max<juce::int64> (info.frames, declaredFrames (file, wav, frameBytesOf (info)).value_or (info.frames));
    if (const auto flac = checkFlac (file))
    {
        if (flac->damage.isNotEmpty())
            throw Failure { "'" + shownName + "' is damaged: " + flac->damage };
        input.framesDeclared = std::max<juce::int64> (input.framesPresent, flac->framesDeclared);
        input.framesPresent = std::min<juce::int64> (input.framesPresent, flac->framesDecoded);
    }
    if (deliveryRate && *deliveryRate != rate)
    {
        input.reader = std::make_unique<ResampledReader> (std::move (input.reader), input.framesPresent, *deliveryRate);
        input.framesPresent = ResampledReader::framesAtRate (input.framesPresent, rate, *deliveryRate);
        input.framesDeclared = ResampledReader::framesAtRate (input.framesDeclared, rate, *deliveryRate);
    }
    return input;
}
} // namespace orvan::render
