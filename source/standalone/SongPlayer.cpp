/*
 * Plays a shared Song into the audio buffer in place of the device input. The message-thread calls
 * (setSong, play, stop, seek, setLoop) reach the audio thread only through atomics. The audio
 * thread announces the song it reads in inUse through acquire, and setSong keeps replaced songs in
 * retired until they are no longer in use, so songs are freed off the audio thread. Seeks pass
 * through pendingSeek, which playInto consumes once per block; a value of -1 means there is no
 * seek waiting.
 */
#include "standalone/SongPlayer.h"

#include <algorithm>

namespace orvan::player
{
SongPlayer::~SongPlayer()
{
    current.store (nullptr);
}

void SongPlayer::setSong (std::shared_ptr<Song> newSong, juce::int64 startFrame)
{
    playing.store (false);
    // The old song is retired rather than released, because the audio thread may still be reading
    // it.
    if (song != nullptr)
        retired.push_back (song);
    song = std::move (newSong);
    loopStart.store (0);
    loopEnd.store (0);
    position.store (startFrame);
    pendingSeek.store (startFrame);
    current.store (song.get());
    releaseRetired();
}

void SongPlayer::releaseRetired()
{
    // A song is freed only when the audio thread is not inside it; it announces the one it reads
    // before it reads and checks that the announcement still holds, so the check below is safe.
    const Song* reading = inUse.load();
    // Keeps only the song the audio thread may still be reading; it is released on a later
    // setSong.
    retired.erase (std::remove_if (retired.begin(), retired.end(), [reading] (const auto& s) { return s.get() != reading; }),
                   retired.end());
}

Song* SongPlayer::acquire() noexcept
{
    Song* s = current.load();
    for (;;)
    {
        inUse.store (s);
        Song* again = current.load();
        if (again == s)
            return s;
        s = again;
    }
}

SongPlayer::Span SongPlayer::loopSpan (const Song& s) const noexcept
{
    const auto start = std::clamp<juce::int64> (loopStart.load(), 0, s.frames);
    const auto end = std::clamp<juce::int64> (loopEnd.load(), 0, s.frames);
    // An empty or inverted loop after clamping means the whole song: e.g. start 500 and end 500
    // give {0, frames}.
    return end > start ? Span { start, end } : Span { 0, s.frames };
}

void SongPlayer::play() noexcept
{
    if (song == nullptr)
        return;
    // Starting play from the end begins again at the loop's start, or at frame 0 when not looping.
    if (getPosition() >= song->frames)
        seek (isLooping() ? loopSpan (*song).start : 0);
    playing.store (true);
}

void SongPlayer::stop() noexcept
{
    playing.store (false);
    seek (song != nullptr && isLooping() ? loopSpan (*song).start : 0);
}

void SongPlayer::seek (juce::int64 frame) noexcept
{
    const auto limit = song != nullptr ? song->frames : 0;
    const auto to = std::clamp<juce::int64> (frame, 0, limit);
    pendingSeek.store (to);
    // Both values are stored, so the position reads correctly at once and the audio thread starts
    // from it on its next block.
    position.store (to);
}

juce::int64 SongPlayer::getPosition() const noexcept
{
    const auto seekTo = pendingSeek.load();
    // A seek the audio thread has not yet taken counts as the position.
    return seekTo >= 0 ? seekTo : position.load();
}

void SongPlayer::setLoop (juce::int64 start, juce::int64 end) noexcept
{
    // Ends given in either order are stored in ascending order.
    loopStart.store (std::min (start, end));
    loopEnd.store (std::max (start, end));
}

void SongPlayer::replaceInput (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (! songSource.load())
        return;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);
    if (const Song* s = acquire())
        playInto (*s, buffer, numSamples);
    // The announcement is dropped after each block, which lets releaseRetired free the song.
    inUse.store (nullptr);
}

void SongPlayer::playInto (const Song& s, juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    auto at = position.load();
    // exchange takes a waiting seek exactly once; a seek stored after this point waits for the
    // next block.
    if (const auto seekTo = pendingSeek.exchange (-1); seekTo >= 0)
        at = seekTo;
    const auto ready = s.framesReady.load();
    int done = 0;
    while (playing.load() && done < numSamples)
    {
        // Looping takes over where playing reaches the loop's end; from beyond it the song plays on.
        const auto region = loopSpan (s);
        // E.g. with a loop of 1000..2000, playback at 1500 wraps to 1000 at frame 2000, while
        // playback at 2500 plays on to the song's end.
        const bool loopsHere = looping.load() && at <= region.end;
        if (loopsHere && at == region.end)
            at = region.start;
        const auto end = loopsHere ? region.end : s.frames;
        if (at >= end)
        {
            playing.store (false); // the song ended
            break;
        }
        // The position is kept, so playback resumes from here once the loader publishes these
        // frames.
        if (at >= ready)
            break; // not read yet: silence until it is
        const int n = (int) std::min<juce::int64> ({ numSamples - done, end - at, ready - at });
        for (int ch = 0; ch < std::min (buffer.getNumChannels(), 2); ++ch)
            buffer.copyFrom (ch, done, s.audio, ch, (int) at, n);
        done += n;
        at += n;
    }
    position.store (at);
}
} // namespace orvan::player
