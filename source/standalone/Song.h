#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <memory>

namespace orvan::player
{
/** A song decoded for playing: its whole audio at the playback rate, in memory, so that playing,
    seeking and looping never wait on the disk. The loader fills it from the front and publishes
    how far it got; the audio thread reads only what is published. */
struct Song
{
    juce::File file;
    double fileRate = 0.0, rate = 0.0; ///< the file's own rate and the rate it plays at
    juce::int64 frames = 0; ///< at `rate`
    juce::AudioBuffer<float> audio; ///< two channels (a mono file in both)
    std::atomic<juce::int64> framesReady { 0 };
    juce::StringArray warnings; ///< what is wrong with the file but still plays, set before it is handed over
    std::atomic<bool> hadNonFinite { false }; ///< samples that were no numbers were read as silence

    bool isComplete() const noexcept { return framesReady.load() >= frames; }
    double seconds() const noexcept { return rate > 0.0 ? (double) frames / rate : 0.0; }
};

/** Songs longer than this (in bytes of decoded audio) are left to orvan-render. */
inline constexpr juce::int64 maxSongBytes = juce::int64 (2) << 30;

/** Reads a song on its own thread, converted to the playback rate (libsoxr at its very-high
    quality, as the renderer's --rate), through the renderer's input code with its refusals. */
class SongLoader : private juce::Thread
{
public:
    SongLoader();
    ~SongLoader() override;

    /** Starts reading `file` at `rate`, abandoning any read in progress. */
    void load (const juce::File& file, double rate);

    /** The song being read, once it opened (checked and sized); each song is handed over once. */
    std::shared_ptr<Song> takeOpened();
    /** Why the last load failed (the renderer's message), once; empty when it did not. */
    juce::String takeFailure();

    /** Opens and reads a whole song on the calling thread; throws the renderer's Failure. */
    static std::shared_ptr<Song> readNow (const juce::File& file, double rate);

private:
    void run() override;
    bool shouldStop() const { return threadShouldExit() || restart.load(); }

    juce::CriticalSection lock; // guards what passes between the threads, never audio
    juce::File requestedFile;
    double requestedRate = 0.0;
    bool requested = false;
    std::shared_ptr<Song> opened;
    juce::String failure;
    std::atomic<bool> restart { false };
};
} // namespace orvan::player
