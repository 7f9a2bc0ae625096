// The standalone's song player and export, without a device: the test drives the audio callback.
#include "RenderFailure.h"
#include "RenderFixture.h"
#include "SongFixture.h"
#include "standalone/MasterExport.h"
#include "standalone/SongPlayer.h"
#include "state/Parameters.h"

#include <gtest/gtest.h>

#include <thread>

namespace orvan::test
{
namespace
{
    constexpr int blockSize = 512;

    struct Heard
    {
        std::vector<std::vector<float>> output { 2 }; ///< what left the processor, block by block
    };

    void playBlocks (OrvanProcessor& p, int blocks, Heard& heard)
    {
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            buffer.clear();
            p.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                heard.output[(size_t) ch].insert (heard.output[(size_t) ch].end(), buffer.getReadPointer (ch),
                                                  buffer.getReadPointer (ch) + blockSize);
        }
    }

    /** Frames [from, to) of the song, appended to a sequence. */
    void append (juce::AudioBuffer<float>& sequence, int& length, const player::Song& song, int from, int to)
    {
        for (int ch = 0; ch < 2; ++ch)
            sequence.copyFrom (ch, length, song.audio, ch, from, to - from);
        length += to - from;
    }
} // namespace

class Player : public Render
{
};

// What plays through the window is what orvan-render writes from the frames in the order heard:
// from the start, then after a seek, then round a loop, the latency aside.
TEST_F (Player, PlaysWhatTheRendererWritesAcrossASeekAndALoop)
{
    const double rate = 48000.0;
    writeWav (file ("song.wav"), program (2, 90000, rate), rate);
    const auto song = player::SongLoader::readNow (file ("song.wav"), rate);

    auto p = makeProcessor (rate, blockSize);
    setParam (*p, "drive", 6.0f);
    setParam (*p, "ceiling", -1.0f);
    setParam (*p, "os", 2.0f);
    p->prepareToPlay (rate, blockSize);
    const int latency = p->getLatencySamples();
    ASSERT_GT (latency, 0);

    player::SongPlayer songPlayer;
    songPlayer.setSong (song);
    songPlayer.setSource (player::Source::song);
    p->setInputFeed (&songPlayer);
    Heard heard;
    songPlayer.play();
    playBlocks (*p, 20, heard); // 0 .. 10240
    songPlayer.setLoop (50000, 60000);
    songPlayer.setLooping (true);
    songPlayer.seek (40000);
    playBlocks (*p, 40, heard); // 40000 .. 60000, then 50000 .. 50480
    songPlayer.pause();
    playBlocks (*p, latency / blockSize + 1, heard);

    juce::AudioBuffer<float> sequence (2, 30720);
    int length = 0;
    append (sequence, length, *song, 0, 10240);
    append (sequence, length, *song, 40000, 60000);
    append (sequence, length, *song, 50000, 50480);
    ASSERT_EQ (length, 30720);
    writeWav (file ("heard.wav"), sequence, rate);
    ASSERT_EQ (run ({ file ("heard.wav").getFullPathName(), file ("master.wav").getFullPathName(), "--format", "wav32f",
                      "--set", "drive=6", "--set", "ceiling=-1", "--set", "os=2" }),
               0)
        << err.str();
    const auto rendered = readAudio (file ("master.wav"));
    ASSERT_EQ (rendered.getNumSamples(), length);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (heard.output[(size_t) ch][(size_t) (i + latency)], rendered.getSample (ch, i)) << "channel " << ch << ", frame " << i;
}

// The transport's own rules, frame by frame: the end of the song stops it, playing again starts
// over; from beyond the loop's end the song plays on to its end.
TEST_F (Player, StopsAtTheEndAndPlaysOnPastTheLoop)
{
    const auto song = songInMemory (3000, [] (int i) { return (float) (i + 1); });

    player::SongPlayer songPlayer;
    songPlayer.setSong (song);
    songPlayer.setSource (player::Source::song);
    juce::AudioBuffer<float> block (2, 1024);
    const auto firstSample = [&] {
        songPlayer.replaceInput (block, 1024);
        return block.getSample (0, 0);
    };

    songPlayer.play();
    EXPECT_EQ (firstSample(), 1.0f);
    firstSample();
    firstSample(); // 2048 .. 3000, then silence
    EXPECT_EQ (block.getSample (1, 951), 3000.0f);
    EXPECT_EQ (block.getSample (1, 952), 0.0f);
    EXPECT_FALSE (songPlayer.isPlaying());
    EXPECT_EQ (songPlayer.getPosition(), 3000);

    songPlayer.play(); // from the end: starts over
    EXPECT_EQ (firstSample(), 1.0f);

    songPlayer.setLoop (100, 200);
    songPlayer.setLooping (true);
    songPlayer.seek (1500); // beyond the loop: plays on to the end
    EXPECT_EQ (firstSample(), 1501.0f);
    EXPECT_EQ (block.getSample (0, 1023), 2524.0f);
    songPlayer.seek (150); // inside it: round and round
    EXPECT_EQ (firstSample(), 151.0f);
    EXPECT_EQ (block.getSample (0, 50), 101.0f);
    EXPECT_TRUE (songPlayer.isPlaying());
}

// Songs opened, sought and let go on the message thread while the audio thread plays: the audio
// thread never reads a song after it is freed (the sanitizer builds watch this).
TEST_F (Player, SongsChangeUnderThePlayingAudioThread)
{
    const auto makeSong = [] (float value) { return songInMemory (4096, [value] (int) { return value; }); };
    player::SongPlayer songPlayer;
    songPlayer.setSource (player::Source::song);
    std::atomic<bool> done { false };
    std::atomic<int> blocks { 0 }, foreign { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> block (2, 64);
        while (! done.load())
        {
            songPlayer.replaceInput (block, 64);
            const float v = block.getSample (0, 0);
            foreign += v != 0.0f && (v < 1.0f || v > 200.0f || v != std::floor (v));
            ++blocks;
        }
    });
    for (int i = 1; i <= 200; ++i)
    {
        songPlayer.setSong (makeSong ((float) i));
        songPlayer.setLooping (true);
        songPlayer.play();
        for (int spin = 0; spin < 20; ++spin)
        {
            songPlayer.seek (spin * 100);
            songPlayer.releaseRetired();
            std::this_thread::yield();
        }
    }
    done.store (true);
    audio.join();
    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (foreign.load(), 0);
}

// A 44.1 kHz song on a 48 kHz device: converted, it keeps its length in seconds and its pitch.
TEST_F (Player, ASongAtAnotherRatePlaysAtItsPitchAndLength)
{
    const int frames = 88200; // 2 s
    juce::AudioBuffer<float> tone (2, frames);
    const auto s = sine (frames, 1000.0, 44100.0, 0.5f);
    for (int ch = 0; ch < 2; ++ch)
        tone.copyFrom (ch, 0, s.data(), frames);
    writeWav (file ("tone44.wav"), tone, 44100.0);

    const auto song = player::SongLoader::readNow (file ("tone44.wav"), 48000.0);
    EXPECT_EQ (song->rate, 48000.0);
    EXPECT_EQ (song->fileRate, 44100.0);
    EXPECT_NEAR ((double) song->frames, 96000.0, 1.0);

    // Rising zero crossings over the middle second: 1000 of them at the right pitch.
    int crossings = 0;
    const float* x = song->audio.getReadPointer (0);
    for (int i = 24000; i < 72000; ++i)
        crossings += x[i - 1] < 0.0f && x[i] >= 0.0f;
    EXPECT_NEAR (crossings, 1000, 1);
}

// A file the renderer refuses is refused with the renderer's own words.
TEST_F (Player, ADamagedSongIsRefusedWithTheRenderersMessage)
{
    writeWav (file ("whole.wav"), program (2, 4800, 48000.0), 48000.0);
    juce::MemoryBlock bytes;
    file ("whole.wav").loadFileAsData (bytes);
    file ("cut.wav").replaceWithData (bytes.getData(), 30); // the header cut off in the middle

    juce::String message;
    try
    {
        player::SongLoader::readNow (file ("cut.wav"), 48000.0);
    }
    catch (const orvan::render::Failure& failure)
    {
        message = failure.message;
    }
    ASSERT_TRUE (message.isNotEmpty());
    EXPECT_NE (run ({ file ("cut.wav").getFullPathName(), file ("out.wav").getFullPathName() }), 0);
    EXPECT_TRUE (juce::String (err.str()).contains (message.replace ("'cut.wav'", "'" + file ("cut.wav").getFullPathName() + "'")))
        << err.str() << "\nwindow: " << message;
}

// The export writes the file orvan-render writes from the same song and settings, to the byte,
// also when it searches for a loudness and dithers to 16 bits; the listening switches stay out.
TEST_F (Player, ExportIsTheRenderersFileToTheByte)
{
    writeWav (file ("song.wav"), program (2, 48000 * 3, 44100.0), 44100.0);
    auto p = makeProcessor (48000.0, blockSize);
    setParam (*p, "drive", 4.37f);
    setParam (*p, "glue", 0.707f);
    setParam (*p, "mix", 0.834f);
    setParam (*p, "lowg", 1.37f); // the tone shapes the sound: the chain makes the master, not a plain gain
    setParam (*p, "os", 3.0f);
    setParam (*p, "bypass", 1.0f); // how one listens, not part of the master

    player::ExportRequest request;
    request.input = file ("song.wav");
    request.output = file ("window.flac");
    request.format = render::OutputFormat::flac16;
    request.targetLufs = -14.0;
    for (int i = 0; i < numParameters; ++i)
        request.values[(size_t) i] = getParam (*p, parameterTable[(size_t) i].id);
    const auto outcome = player::MasterExport::runNow (request);
    ASSERT_EQ (outcome.exitCode, 0) << outcome.messages;
    EXPECT_TRUE (outcome.report.contains ("integrated") && outcome.report.contains ("passes")) << outcome.report;

    ASSERT_EQ (run ({ file ("song.wav").getFullPathName(), file ("renderer.flac").getFullPathName(), "--format", "flac16",
                      "--target-lufs", "-14", "--set", "drive=4.37", "--set", "glue=70.7", "--set", "mix=83.4", "--set", "lowg=1.37", "--set", "os=3" }),
               0)
        << err.str();
    juce::MemoryBlock fromWindow, fromRenderer;
    ASSERT_TRUE (file ("window.flac").loadFileAsData (fromWindow));
    ASSERT_TRUE (file ("renderer.flac").loadFileAsData (fromRenderer));
    EXPECT_GT (fromWindow.getSize(), 1000u);
    EXPECT_TRUE (fromWindow == fromRenderer);
}

// Cancelling an export leaves nothing behind, not even a file that was there before.
TEST_F (Player, ACancelledExportWritesNothing)
{
    writeWav (file ("song.wav"), program (2, 48000, 48000.0), 48000.0);
    ASSERT_TRUE (file ("master.wav").replaceWithText ("the old master"));
    player::ExportRequest request;
    request.input = file ("song.wav");
    request.output = file ("master.wav");
    for (int i = 0; i < numParameters; ++i)
        request.values[(size_t) i] = parameterTable[(size_t) i].defaultValue;
    const std::atomic<bool> cancelled { true };
    const auto outcome = player::MasterExport::runNow (request, &cancelled);
    EXPECT_EQ (outcome.exitCode, 130);
    EXPECT_EQ (file ("master.wav").loadFileAsString(), "the old master");
    EXPECT_EQ (folderContents(), juce::StringArray ({ "master.wav", "song.wav" }));
}

// Comparing plays the input untouched (delayed by the latency) at the master's loudness, so the
// louder one does not win by being louder; with the level match on as well, at its own level.
TEST_F (Player, TheOriginalPlaysAtTheMastersLoudness)
{
    const double rate = 48000.0;
    const int frames = 48000 * 4;
    const auto input = signalOf (scaled (program (2, frames, rate), -12.0f));
    const auto rmsDb = [] (const std::vector<float>& x, int from) {
        double sum = 0.0;
        for (size_t i = (size_t) from; i < x.size(); ++i)
            sum += (double) x[i] * x[i];
        return 10.0 * std::log10 (sum / (double) (x.size() - (size_t) from));
    };
    const auto render = [&] (bool original, bool match) {
        auto p = makeProcessor (rate, blockSize);
        setParam (*p, "drive", 9.0f);
        setParam (*p, "match", match ? 1.0f : 0.0f);
        p->setComparingOriginal (original);
        return std::pair (processSignal (*p, input, blockSize), p->getLatencySamples());
    };
    const auto [master, latency] = render (false, false);
    const auto original = render (true, false).first;
    const auto originalMatched = render (true, true).first;
    const int settled = frames / 2;
    EXPECT_NEAR (rmsDb (original[0], settled), rmsDb (master[0], settled), 0.5);
    EXPECT_GT (rmsDb (master[0], settled) - rmsDb (input[0], settled), 3.0); // the master is louder
    EXPECT_NEAR (rmsDb (originalMatched[0], settled), rmsDb (input[0], settled), 0.05);

    // Untouched: the delayed input times one slowly moving gain.
    const double gain = original[0][(size_t) frames - 1000] / input[0][(size_t) (frames - 1000 - latency)];
    for (int i = frames - 4800; i < frames; i += 7)
    {
        if (std::abs (input[0][(size_t) (i - latency)]) <= 0.05f)
            continue;
        ASSERT_NEAR (original[0][(size_t) i] / input[0][(size_t) (i - latency)], gain, 0.02 * gain) << i;
    }
}
} // namespace orvan::test
