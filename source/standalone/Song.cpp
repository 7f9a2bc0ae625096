/*
 * Opens a song through the renderer's input code, refuses it if it is too long or holds no audio,
 * and sizes a stereo buffer for the whole song. It then decodes the song front to back in
 * readFrames stretches, publishing framesReady after each one. SongLoader runs this on its own
 * thread: load records a request under the lock and raises restart, which stops any fill in
 * progress, and run then picks up the newest request. A song is handed over through opened as soon
 * as it is sized and before it is filled, so playback can start on the published part. readNow
 * does the same work synchronously, with no way to stop.
 */
#include "standalone/Song.h"

#include "InputFile.h"
#include "RenderFailure.h"
#include "ResampledReader.h"

#include <cmath>

namespace orvan::player
{
namespace
{
    // 32768 frames per read is about 0.68 s at 48 kHz.
    constexpr int readFrames = 1 << 15; // per read: a few tenths of a second, so a new load is heard soon

    /** The input checked, the song sized; throws a Failure. */
    std::shared_ptr<Song> openSong (const juce::File& file, double rate, render::InputAudio& input)
    {
        input = render::openInput (file, file.getFileName(), rate);
        auto song = std::make_shared<Song>();
        song->file = file;
        const auto* converted = dynamic_cast<const render::ResampledReader*> (input.reader.get());
        // fileRate is the file's rate before any conversion, so it is taken from the resampler
        // whenever one wraps the reader.
        song->fileRate = converted != nullptr ? converted->getSourceRate() : input.reader->sampleRate;
        song->rate = rate;
        song->frames = input.framesPresent;
        // Each frame is two floats, or 8 bytes, so the 2 GiB limit allows 268,435,456 frames,
        // which is about 93 minutes at 48 kHz.
        if (song->frames * 2 * (juce::int64) sizeof (float) > maxSongBytes)
            throw render::Failure { "'" + file.getFileName() + "' is too long to play here ("
                                    + juce::String (song->seconds() / 60.0, 0) + " minutes); orvan-render masters it whole" };
        if (song->frames == 0)
            throw render::Failure { "'" + file.getFileName() + "' holds no audio" };
        // A file cut short plays the frames it has, with a warning rather than a failure.
        if (input.framesPresent < input.framesDeclared)
            song->warnings.add ("'" + file.getFileName() + "' ends after " + juce::String (input.framesPresent) + " of the "
                                + juce::String (input.framesDeclared) + " frames its header declares (cut short?); only those play");
        try
        {
            // An allocation failure is turned into a Failure so the loader reports it like any
            // other refusal.
            song->audio.setSize (2, (int) song->frames);
        }
        catch (const std::bad_alloc&)
        {
            throw render::Failure { "'" + file.getFileName() + "' does not fit in memory to play" };
        }
        return song;
    }

    /** Reads the audio in from the front, publishing each stretch; false when stopped first. */
    bool fillSong (Song& song, juce::AudioFormatReader& reader, const std::function<bool()>& stop)
    {
        for (juce::int64 start = 0; start < song.frames; start += readFrames)
        {
            if (stop())
                return false;
            // The last stretch is shorter: e.g. 40000 frames are read as 32768 and then 7232.
            const int n = (int) std::min<juce::int64> (readFrames, song.frames - start);
            float* channels[2] = { song.audio.getWritePointer (0, (int) start), song.audio.getWritePointer (1, (int) start) };
            // A mono reader fills only the first channel; the copy below duplicates it into the
            // second.
            reader.read (channels, reader.numChannels > 1 ? 2 : 1, start, n);
            if (reader.numChannels == 1)
                std::copy_n (channels[0], n, channels[1]);
            for (auto* channel : channels)
                for (int i = 0; i < n; ++i)
                    if (! std::isfinite (channel[i]))
                    {
                        channel[i] = 0.0f; // the chain would turn them into silence anyway
                        song.hadNonFinite.store (true);
                    }
            // framesReady is stored only after the stretch is written and cleaned, so readers
            // never see unfinished or non-finite samples.
            song.framesReady.store (start + n);
        }
        return true;
    }
} // namespace

SongLoader::SongLoader() : juce::Thread ("ORVAN song loader")
{
    startThread();
}

SongLoader::~SongLoader()
{
    signalThreadShouldExit();
    // notify wakes a thread sleeping in wait(-1), so it sees the exit request.
    notify();
    stopThread (10000);
}

void SongLoader::load (const juce::File& file, double rate)
{
    {
        const juce::ScopedLock sl (lock);
        requestedFile = file;
        requestedRate = rate;
        // Clearing opened and failure means nothing from the previous load can be collected after
        // this request.
        requested = true;
        opened = nullptr;
        failure.clear();
    }
    // A fill in progress sees restart through shouldStop and returns at its next stretch.
    restart.store (true);
    notify();
}

std::shared_ptr<Song> SongLoader::takeOpened()
{
    const juce::ScopedLock sl (lock);
    return std::move (opened);
}

juce::String SongLoader::takeFailure()
{
    const juce::ScopedLock sl (lock);
    auto text = failure;
    failure.clear();
    return text;
}

std::shared_ptr<Song> SongLoader::readNow (const juce::File& file, double rate)
{
    render::InputAudio input;
    auto song = openSong (file, rate, input);
    // The stop function never fires, so the whole song is read before this returns.
    fillSong (*song, *input.reader, [] { return false; });
    return song;
}

void SongLoader::run()
{
    while (! threadShouldExit())
    {
        juce::File file;
        double rate = 0.0;
        {
            const juce::ScopedLock sl (lock);
            if (requested)
            {
                file = requestedFile;
                rate = requestedRate;
                requested = false;
                // restart is cleared under the same lock that took the request, so only a later
                // load can raise it again.
                restart.store (false);
            }
        }
        // An empty file means no request is waiting, so the thread sleeps until load or the
        // destructor notifies it.
        if (file == juce::File())
        {
            wait (-1);
            continue;
        }
        try
        {
            render::InputAudio input;
            auto song = openSong (file, rate, input);
            {
                const juce::ScopedLock sl (lock);
                // continue goes back to the top of the loop, which takes the newer request; the
                // song just opened is dropped.
                if (requested)
                    continue; // a newer load came in meanwhile
                opened = song;
            }
            // The fill's result is ignored; after a stop the loop takes the new request or exits.
            fillSong (*song, *input.reader, [this] { return shouldStop(); });
        }
        catch (const render::Failure& f)
        {
            const juce::ScopedLock sl (lock);
            // A failure from a load that has since been replaced is discarded.
            if (! requested)
                failure = f.message;
        }
        catch (const std::exception& e)
        {
            const juce::ScopedLock sl (lock);
            if (! requested)
                failure = "cannot read '" + file.getFileName() + "': " + e.what();
        }
    }
}
} // namespace orvan::player
