#pragma once

#include "plugin/InputFeed.h"
#include "standalone/Song.h"

#include <atomic>
#include <memory>
#include <vector>

namespace orvan::player
{
/** What the standalone plays into the chain: the song, or the device's input. */
enum class Source
{
    song,
    input
};

/** The song's transport. The message thread sets it; the audio thread plays the song into the
    chain's input from memory (no disk, no lock, no allocation) and reports where it is. Seeks and
    loop points are hard cuts, so what plays is the song's frames in the order they are heard. */
class SongPlayer : public InputFeed
{
public:
    SongPlayer() = default;
    ~SongPlayer() override;

    // Message thread.
    /** Plays this song from now on, from `startFrame`, stopped; the previous one is let go once the
        audio thread no longer reads it. */
    void setSong (std::shared_ptr<Song> song, juce::int64 startFrame = 0);
    const std::shared_ptr<Song>& getSong() const noexcept { return song; }
    void setSource (Source s) noexcept { songSource.store (s == Source::song); }
    Source getSource() const noexcept { return songSource.load() ? Source::song : Source::input; }
    /** Starts playing; from the start (the loop's, looping) when it stood at the end. */
    void play() noexcept;
    void pause() noexcept { playing.store (false); }
    /** Pauses and goes back to the start (the loop's start while looping). */
    void stop() noexcept;
    bool isPlaying() const noexcept { return playing.load(); }
    void seek (juce::int64 frame) noexcept;
    /** Where playing stands (or will stand, after a seek not yet heard). */
    juce::int64 getPosition() const noexcept;
    /** The loop region; an empty one loops the whole song. Playing loops when it reaches the
        region's end; from a point beyond it, the song plays on to its end. */
    void setLoop (juce::int64 start, juce::int64 end) noexcept;
    void setLooping (bool shouldLoop) noexcept { looping.store (shouldLoop); }
    bool isLooping() const noexcept { return looping.load(); }
    juce::int64 getLoopStart() const noexcept { return loopStart.load(); }
    juce::int64 getLoopEnd() const noexcept { return loopEnd.load(); }
    /** Frees the songs the audio thread has let go. */
    void releaseRetired();

    // Audio thread.
    void replaceInput (juce::AudioBuffer<float>& buffer, int numSamples) noexcept override;

private:
    /** The song the audio thread may read, announced so the message thread does not free it. */
    Song* acquire() noexcept;
    struct Span
    {
        juce::int64 start, end;
    };
    Span loopSpan (const Song& s) const noexcept;
    void playInto (const Song& s, juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    std::shared_ptr<Song> song; // message thread's
    std::vector<std::shared_ptr<Song>> retired;
    std::atomic<Song*> current { nullptr }, inUse { nullptr };
    std::atomic<bool> songSource { false }, playing { false }, looping { false }; // the input until a song opens
    std::atomic<juce::int64> position { 0 }, pendingSeek { -1 }, loopStart { 0 }, loopEnd { 0 };
};
} // namespace orvan::player
