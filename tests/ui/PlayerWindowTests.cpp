// The standalone's window around the editor: opening songs, the keys, what it remembers.
#include "TestHelpers.h"
#include "standalone/PlayerWindow.h"
#include "state/SettingsFiles.h"

#include <gtest/gtest.h>

using namespace orvan;
using namespace orvan::test;

namespace
{
/** A processor with the window's content around its editor, settings kept in memory. */
struct Window
{
    Window()
    {
        processor->setInputFeed (&songPlayer);
    }
    ~Window() { processor->setInputFeed (nullptr); }

    player::TransportStrip& strip() { return content->getStrip(); }

    /** Lets the strip take in what its loader did, as its timer would (bounded). */
    void waitFor (const std::function<bool()>& done)
    {
        for (int attempt = 0; attempt < 1000 && ! done(); ++attempt)
        {
            juce::Thread::sleep (5);
            strip().refresh();
        }
    }
    void waitForSong (const juce::File& file)
    {
        waitFor ([&] { return songPlayer.getSong() != nullptr && songPlayer.getSong()->file == file && songPlayer.getSong()->isComplete(); });
    }

    ScopedDataFolder folder;
    std::unique_ptr<OrvanProcessor> processor = makeProcessor (48000.0, 512);
    player::SongPlayer songPlayer;
    juce::PropertySet settings;
    juce::Value muted { true };
    player::DeviceHost host { muted, [] {}, [] {} };
    std::unique_ptr<player::PlayerContent> content = std::make_unique<player::PlayerContent> (*processor, songPlayer, &settings, host);
};

juce::File writeSong (const juce::File& file, int frames)
{
    juce::AudioBuffer<float> audio (2, frames);
    const auto s = sine (frames, 440.0, 48000.0, 0.5f);
    for (int ch = 0; ch < 2; ++ch)
        audio.copyFrom (ch, 0, s.data(), frames);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), 48000.0, 2, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, frames);
    return file;
}
} // namespace

// A file the renderer refuses is refused in the window with its words, and the song that was
// there stays, still playing.
TEST (PlayerWindow, ADamagedSongIsRefusedAndTheSongThatWasThereStays)
{
    Window w;
    const auto good = writeSong (w.folder.get().getChildFile ("good.wav"), 24000);
    const auto damaged = w.folder.get().getChildFile ("damaged.wav");
    ASSERT_TRUE (damaged.replaceWithText ("RIFF\x10\0\0\0WAVEdata"));

    w.strip().openSong (good);
    w.waitForSong (good);
    ASSERT_NE (w.songPlayer.getSong(), nullptr);
    w.strip().togglePlay();

    w.strip().openSong (damaged);
    w.waitFor ([&] { return w.strip().isProblem(); });
    EXPECT_TRUE (w.strip().getMessage().startsWith ("cannot read 'damaged.wav'")) << w.strip().getMessage();
    EXPECT_EQ (w.songPlayer.getSong()->file, good);
    EXPECT_EQ (w.settings.getValue ("lastSong"), good.getFullPathName());
}

// The last song and its folder are remembered; a song that has gone since opens nothing and says nothing.
TEST (PlayerWindow, TheLastSongOpensAgainAndAMissingOneIsNoError)
{
    Window first;
    const auto song = writeSong (first.folder.get().getChildFile ("song.wav"), 12000);
    first.content->filesDropped ({ song.getFullPathName() }, 10, 10);
    first.waitForSong (song);
    EXPECT_EQ (first.settings.getValue ("lastSongFolder"), song.getParentDirectory().getFullPathName());

    Window again;
    again.settings.setValue ("lastSong", first.settings.getValue ("lastSong"));
    again.strip().reopenLastSong();
    again.waitForSong (song);
    EXPECT_NE (again.songPlayer.getSong(), nullptr);

    Window gone;
    gone.settings.setValue ("lastSong", song.getSiblingFile ("moved away.wav").getFullPathName());
    gone.strip().reopenLastSong();
    gone.strip().refresh();
    EXPECT_EQ (gone.songPlayer.getSong(), nullptr);
    EXPECT_FALSE (gone.strip().isProblem());
}

// The device's input plays until a song opens, and then the song; the space bar plays and pauses;
// the note about the muted input shows only while the device's input is what plays.
TEST (PlayerWindow, SpacePlaysAndTheMutedInputNoteFollowsTheSource)
{
    Window w;
    EXPECT_EQ (w.songPlayer.getSource(), player::Source::input);
    EXPECT_TRUE (w.content->isMutedNoteShown());
    const auto song = writeSong (w.folder.get().getChildFile ("song.wav"), 12000);
    w.strip().openSong (song);
    w.waitForSong (song);
    EXPECT_EQ (w.songPlayer.getSource(), player::Source::song);
    EXPECT_FALSE (w.content->isMutedNoteShown());

    EXPECT_TRUE (w.content->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (w.songPlayer.isPlaying());
    EXPECT_TRUE (w.content->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_FALSE (w.songPlayer.isPlaying());

    const int heightWithoutNote = w.content->getHeight();
    w.songPlayer.setSource (player::Source::input);
    w.strip().refresh();
    EXPECT_TRUE (w.content->isMutedNoteShown());
    EXPECT_EQ (w.content->getHeight(), heightWithoutNote + player::PlayerContent::noteHeight);
    w.muted = false;
    runMessageLoop(); // the value tells its listeners asynchronously
    EXPECT_FALSE (w.content->isMutedNoteShown());
}
