/*
 * Drives the renderer through the Render fixture's run, which takes a command line, captures what
 * it prints in out and err and returns the exit code, and checks that code together with the files
 * left in the fixture's folder. The tests hold it to 0 for a finished render, 1 for an input or
 * write that failed, 2 for a command-line mistake and 130 for a stopped render. A folderContents
 * snapshot taken before and after a run proves that a failing run left nothing behind. A few tests
 * call render functions directly, and the HeaderBytes helpers build WAV and AIFF headers field by
 * field, right and wrong.
 */
#include "RenderFixture.h"
#include "Report.h"
#include "state/SettingsFiles.h"
#include "RenderOptions.h"
#include "RenderPass.h"
#include "RenderFailure.h"
#include "StagedFile.h"
#include "state/Parameters.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <limits>
#include <pwd.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvan;
using namespace orvan::test;

// Sets a processor directly to the state the command line asks for: the factory preset at index 2,
// drive 6 and shape 2. It is prepared with the same 300-sample block as --block 300, so the
// rendered file has to equal its output bit for bit.
TEST_F (Render, MatchesTheProcessorSampleForSample)
{
    const double sr = 44100.0;
    // Two seconds of stereo at 44.1 kHz: 88200 samples per channel.
    const auto input = program (2, 44100 * 2, sr);
    writeWav (file ("in.wav"), input, sr);
    ASSERT_EQ (run ({ file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName(), "--preset", "Master Suave",
                      "--set", "drive=6", "--set", "shape=Redondo", "--format", "wav32f", "--block", "300", "--quiet" }),
               0)
        << err.str();

    OrvanProcessor direct;
    direct.getSession().getPresetManager().applyFactoryPreset (2);
    test::setParam (direct, ParamID::drive, 6.0f);
    test::setParam (direct, ParamID::shape, 2.0f);
    direct.setRateAndBufferSizeDetails (sr, 300);
    direct.prepareToPlay (sr, 300);
    const int latency = direct.getLatencySamples();
    direct.discardOutputStart (latency);
    // The processor's output lags by its latency. The input is padded with that many zeros so its
    // last samples come out, and the comparison reads expected at i + latency.
    std::vector<std::vector<float>> padded (2);
    for (int ch = 0; ch < 2; ++ch)
    {
        padded[(size_t) ch].assign (input.getReadPointer (ch), input.getReadPointer (ch) + input.getNumSamples());
        padded[(size_t) ch].resize ((size_t) (input.getNumSamples() + latency), 0.0f);
    }
    // processSignal runs the padded channels through the processor in blocks of 300.
    const auto expected = test::processSignal (direct, padded, 300);

    const auto rendered = readAudio (file ("out.wav"));
    // The rendered file has exactly the input's length. With a latency of 64, for instance, the
    // 88200 input samples give 88200 output samples, not 88264.
    ASSERT_EQ (rendered.getNumSamples(), input.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < rendered.getNumSamples(); ++i)
            ASSERT_EQ (rendered.getSample (ch, i), expected[(size_t) ch][(size_t) (i + latency)]) << ch << " " << i;
}

TEST_F (Render, AFileThatStartsAtFullLevelHoldsTheCeilingFromItsFirstSample)
{
    // A tone at a quarter of the rate, its largest samples at 0 dBFS, from the file's first sample:
    // the rendered file starts as abruptly, and its true peak by libebur128 stays under the ceiling
    // from there on, as the report says.
    for (const double sr : { 44100.0, 48000.0 })
        for (const char* engine : { "0", "1" })
            for (const double phase : { 0.0, 0.785398, 1.2 })
            {
                // Twelve renders of one second each: two rates, both engine values and three
                // phases.
                const int n = (int) sr;
                juce::AudioBuffer<float> tone (2, n);
                // At a quarter of the rate the sine is sampled four times a period. Phase 0 hits
                // 0, 1, 0, -1, while phase 0.785398 (a quarter of pi) samples only ±0.707. After
                // normalising, that waveform rises about 3 dB over 0 dBFS between samples.
                const auto s = test::sine (n, sr / 4.0, sr, 1.0f, phase);
                // peak is the largest sample magnitude; dividing by it puts that sample at exactly
                // 1.0 for every phase.
                const float peak = std::abs (*std::max_element (s.begin(), s.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }));
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < n; ++i)
                        tone.setSample (ch, i, s[(size_t) i] / peak);
                writeWav (file ("tone.wav"), tone, sr);
                ASSERT_EQ (run ({ file ("tone.wav").getFullPathName(), file ("out.wav").getFullPathName(), "--set",
                                  juce::String ("engine=") + engine, "--set", "ceiling=-1", "--format", "wav32f", "--json", "--quiet" }),
                           0)
                    << err.str();
                const auto rendered = readAudio (file ("out.wav"));
                // Only the first n samples of each channel are measured, the tone's length.
                const std::vector<std::vector<float>> channels { { rendered.getReadPointer (0), rendered.getReadPointer (0) + n },
                                                                 { rendered.getReadPointer (1), rendered.getReadPointer (1) + n } };
                const double truePeakDb = juce::Decibels::gainToDecibels (test::bs1770TruePeak (channels, sr));
                const auto trace = juce::String (sr) + " Hz, engine " + engine + ", phase " + juce::String (phase);
                EXPECT_LE (truePeakDb, -1.0) << trace;
                // The whole output is one report here, so it is parsed as it stands; a missing
                // field reads as 0.
                const auto reported = juce::JSON::parse (out.str()).getProperty ("true_peak_dbtp", 0.0);
                // The reported true peak must agree with the test meter to 0.2 dB, besides both
                // staying under -1.
                EXPECT_NEAR ((double) reported, truePeakDb, 0.2) << trace;
            }
}

TEST_F (Render, BypassRenderIsTheInputExactly)
{
    for (int channels : { 1, 2 })
    {
        const auto input = program (channels, 30000, 48000.0);
        writeWav (file ("in.wav"), input, 48000.0);
        // With bypass on, mono and stereo inputs must come back unchanged in channel count, length
        // and every 32-bit float sample.
        ASSERT_EQ (run ({ file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName(), "--set", "bypass=on",
                          "--format", "wav32f" }),
                   0)
            << err.str();
        const auto rendered = readAudio (file ("out.wav"));
        ASSERT_EQ (rendered.getNumChannels(), channels);
        ASSERT_EQ (rendered.getNumSamples(), input.getNumSamples());
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (rendered.getSample (ch, i), input.getSample (ch, i));
    }
}

TEST_F (Render, FormatsAndJson)
{
    writeWav (file ("in.wav"), program (2, 24000, 48000.0), 48000.0);
    for (const auto& [format, name] : { std::pair ("wav24", "out.wav"), std::pair ("flac24", "out.flac") })
    {
        ASSERT_EQ (run ({ file ("in.wav").getFullPathName(), file (name).getFullPathName(), "--format", format, "--json" }), 0)
            << err.str();
        double sr = 0.0;
        const auto rendered = readAudio (file (name), &sr);
        EXPECT_EQ (rendered.getNumSamples(), 24000) << format;
        EXPECT_EQ (sr, 48000.0);
        // Each run prints one report, parsed as a whole.
        const auto json = juce::JSON::parse (juce::String (out.str()));
        ASSERT_TRUE (json.isObject()) << out.str();
        for (auto* key : { "input_peak_dbfs", "output_peak_dbfs", "true_peak_dbtp", "peak_reduction_db", "clipper_reduction_db", "max_short_term_lufs", "max_momentary_lufs", "loudness_range_lu", "plr_lu", "input_integrated_lufs", "streaming_14_gain_db",
                           "integrated_lufs" })
            EXPECT_TRUE (json.hasProperty (key)) << key;
        // With default settings, the written sample peak stays at or under -0.09 dBFS.
        EXPECT_LE ((double) json["output_peak_dbfs"], -0.09);
    }
}

// The report's names: output_ for what the file holds, input_ for what was read, max_ for the
// largest reductions; the names scripts read before stay, with the same values, for one release.
TEST_F (Render, JsonNamesFollowOneSchemeAndTheOldOnesStayAsAliases)
{
    writeWav (file ("in.wav"), program (2, 24000, 48000.0), 48000.0);
    ASSERT_EQ (run ({ file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName(), "--set", "drive=6", "--json" }), 0) << err.str();
    const auto json = juce::JSON::parse (juce::String (out.str()));
    // Each pair gives the new name first and the older alias second.
    const std::pair<const char*, const char*> names[] = {
        { "output_integrated_lufs", "integrated_lufs" }, { "output_loudness_range_lu", "loudness_range_lu" },
        { "output_max_momentary_lufs", "max_momentary_lufs" }, { "output_max_short_term_lufs", "max_short_term_lufs" },
        { "output_true_peak_dbtp", "true_peak_dbtp" }, { "output_plr_lu", "plr_lu" },
        { "output_sample_peak_dbfs", "output_peak_dbfs" }, { "input_sample_peak_dbfs", "input_peak_dbfs" },
        { "max_peak_reduction_db", "peak_reduction_db" }, { "max_clipper_reduction_db", "clipper_reduction_db" },
        { "output_gain_db", "output_db" },
    };
    for (const auto& [name, alias] : names)
    {
        ASSERT_TRUE (json.hasProperty (name) && json.hasProperty (alias)) << name << " / " << alias << "\n" << out.str();
        // Each new name and its alias must carry the very same number, compared as doubles.
        EXPECT_EQ ((double) json[name], (double) json[alias]) << name;
    }
    // The peak reduction is over 0.5 dB, so the alias check above compares a real value, not two
    // zeros.
    EXPECT_GT ((double) json["max_peak_reduction_db"], 0.5);

    // --analyze has its own pair, sample_peak_dbfs and peak_dbfs, held to the same rule.
    ASSERT_EQ (run ({ "--analyze", "--json", file ("in.wav").getFullPathName() }), 0) << err.str();
    const auto analysis = juce::JSON::parse (juce::String (out.str()));
    ASSERT_TRUE (analysis.hasProperty ("sample_peak_dbfs") && analysis.hasProperty ("peak_dbfs")) << out.str();
    EXPECT_EQ ((double) analysis["sample_peak_dbfs"], (double) analysis["peak_dbfs"]);
}

// Deliverables in one run: each further format is written beside the output from the same
// render, each the file a run of its own format writes, each report measured on its own file.
TEST_F (Render, SeveralFormatsComeFromOneRenderEachMeasuredOnItsOwnFile)
{
    writeWav (file ("in.wav"), scaled (program (2, 48000, 48000.0), 4.0f), 48000.0);
    // wav24,flac16 asks for two files from one render: the output as named, and a second beside
    // it.
    ASSERT_EQ (run ({ file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName(), "--format", "wav24,flac16", "--json" }), 0)
        << err.str();
    const auto lines = juce::StringArray::fromLines (juce::String (out.str()).trim());
    // --json prints one report line per written file, in the order the formats were given.
    ASSERT_EQ (lines.size(), 2) << out.str();
    // The further file takes the output's stem, a dash, the format and that format's extension, so
    // out.wav gives out-flac16.flac.
    const std::pair<const char*, const char*> written[] = { { "out.wav", "wav24" }, { "out-flac16.flac", "flac16" } };
    for (int i = 0; i < 2; ++i)
    {
        const auto json = juce::JSON::parse (lines[i]);
        const auto [name, format] = written[i];
        EXPECT_EQ (json["output"].toString(), file (name).getFullPathName());
        EXPECT_EQ (json["format"].toString(), format);
        const auto audio = readAudio (file (name));
        ASSERT_EQ (audio.getNumSamples(), 48000) << name;
        // The sample peak is measured on each file as read back, so each report must describe its
        // own file to within 0.005 dB.
        const double peakDb = juce::Decibels::gainToDecibels ((double) audio.getMagnitude (0, audio.getNumSamples()));
        EXPECT_NEAR ((double) json["output_sample_peak_dbfs"], peakDb, 0.005) << name;
    }

    // Each format rendered alone must give the same bytes as when it was written beside another in
    // one run.
    for (const auto& [name, format] : written)
    {
        const auto alone = file (juce::String ("alone-") + name);
        // Each alone- file comes from a run with only its own format.
        ASSERT_EQ (run ({ file ("in.wav").getFullPathName(), alone.getFullPathName(), "--format", format }), 0) << err.str();
        juce::MemoryBlock together, separately;
        file (name).loadFileAsData (together);
        alone.loadFileAsData (separately);
        EXPECT_TRUE (together == separately) << name;
    }
    // A format named twice is refused as a command-line mistake, and nothing is written.
    EXPECT_EQ (run ({ file ("in.wav").getFullPathName(), file ("x.wav").getFullPathName(), "--format", "wav24,wav24" }), 2);
    EXPECT_FALSE (file ("x.wav").exists());
}

// The settings a report records read back through --set as the very values that made the file,
// in as few digits as that takes.
TEST (RenderSettingsText, EveryValueReadsBackThroughSet)
{
    // For every parameter, six points across its range, both ends included, go out through
    // settingText and back through valuesAfterSettings, and must return exactly, not merely near.
    for (size_t i = 0; i < parameterTable.size(); ++i)
    {
        const auto& entry = parameterTable[i];
        for (const double share : { 0.0, 0.013, 0.35, 0.4501, 0.77777, 1.0 })
        {
            // Each point lies share of the way from start to end: a range from 0 to 20 at 0.35
            // gives 7 before storedValue.
            const float value = storedValue (entry, (float) (entry.start + share * (entry.end - entry.start)));
            const auto text = render::settingText (i, value);
            try
            {
                // valuesAfterSettings reads a parameter setting as --set would and returns every
                // parameter's value, indexed like parameterTable.
                const auto values = render::valuesAfterSettings ({ { render::Setting::Kind::parameter, entry.id, text } });
                EXPECT_EQ (values[i], value) << entry.id << " = " << text;
            }
            catch (const render::Failure& failure)
            {
                // An unreadable text throws Failure; it is recorded as a failure of this value,
                // and the loop goes on.
                ADD_FAILURE() << entry.id << " = " << text << ": " << failure.message;
            }
            EXPECT_LE (text.length(), 9) << entry.id << " = " << text;
        }
    }
}

TEST_F (Render, BadInputFailsWithAMessageAndLeavesNothing)
{
    // Every case uses the existing old.wav as its output, so each one also proves that a failing
    // run replaces nothing.
    writeWav (file ("in.wav"), program (2, 4800, 48000.0), 48000.0);
    // A three-channel file, a 4000 Hz file and text named .wav are inputs that fail only once they
    // are read, with exit 1.
    writeWav (file ("three.wav"), program (3, 4800, 48000.0), 48000.0);
    writeWav (file ("slow.wav"), program (2, 4000, 4000.0), 4000.0);
    ASSERT_TRUE (file ("text.wav").replaceWithText ("not audio"));
    // old.wav holds text, so any render that went ahead would change it.
    ASSERT_TRUE (file ("old.wav").replaceWithText ("old"));
    const auto in = file ("in.wav").getFullPathName();
    const auto oldOut = file ("old.wav").getFullPathName();

    struct Case
    {
        juce::StringArray args;
        const char* message;
        int code;
    };
    // Scientific notation is read, so drive=1e2 is refused for its value of 100, not for its form.
    // nan and inf are refused as unreadable, both for --set and for --target-lufs, also after an
    // equals sign.
    const Case cases[] = {
        // What the input holds: a render that failed.
        { { file ("text.wav").getFullPathName(), oldOut }, "not a WAV, AIFF, FLAC, Ogg or MP3 file", 1 },
        { { file ("three.wav").getFullPathName(), oldOut }, "3 channels", 1 },
        { { file ("slow.wav").getFullPathName(), oldOut }, "sample rate of 4000 Hz", 1 },
        // What the command line says: a mistake, found before anything is read.
        { { file ("missing.wav").getFullPathName(), oldOut }, "does not exist", 2 },
        { { in, oldOut, "--preset", "No Such Preset" }, "unknown preset", 2 },
        { { in, oldOut, "--preset", file ("nothing.zelp").getFullPathName() }, "does not exist", 2 },
        { { in, oldOut, "--preset", file ("text.wav").getFullPathName() }, "not an ORVAN preset file", 2 },
        { { in, oldOut, "--set", "loudness=3" }, "unknown parameter 'loudness'", 2 },
        { { in, oldOut, "--set", "ceilng=-1" }, "unknown parameter 'ceilng'", 2 },
        { { in, oldOut, "--set", "drive=loud" }, "cannot read 'loud'", 2 },
        { { in, oldOut, "--set", "shape=Square" }, "cannot read 'Square'", 2 },
        { { in, oldOut, "--set", "drive=1e2" }, "drive=1e2 is out of range", 2 },
        { { in, oldOut, "--set", "drive=3 %" }, "cannot read '3 %' as a value for drive: DRIVE takes dB, not %", 2 },
        { { in, oldOut, "--set", "attack=x5" }, "cannot read 'x5' as a value for attack", 2 },
        { { in, oldOut, "--set", "ceiling=-20" }, "ceiling=-20 is out of range: ceiling takes -12", 2 },
        { { in, oldOut, "--set", "drive=30" }, "drive=30 is out of range: drive takes 0", 2 },
        { { in, oldOut, "--set", "ceiling=nan" }, "cannot read 'nan' as a value for ceiling", 2 },
        { { in, oldOut, "--set", "drive=inf" }, "cannot read 'inf' as a value for drive", 2 },
        { { in, oldOut, "--target-lufs", "nan" }, "--target-lufs takes a loudness from", 2 },
        { { in, oldOut, "--target-lufs", "+nan" }, "not '+nan'", 2 },
        { { in, oldOut, "--target-lufs=inf" }, "not 'inf'", 2 },
        { { "--out-dir", file ("old.wav").getFullPathName(), "--target-lufs", "nan", in }, "--target-lufs", 2 },
        { { "--out-dir", file ("old.wav").getFullPathName(), in }, "is a file, not a folder", 2 },
        { { in, folder.getChildFile ("no/such/out.wav").getFullPathName() }, "output folder", 2 },
        { { in, oldOut, "--format", "mp3" }, "unknown output format", 2 },
        { { in, oldOut, "--block", "0" }, "--block", 2 },
        { { in }, "need an input and an output", 2 },
        { { in, oldOut, "--frobnicate" }, "unknown option", 2 },
    };
    // One snapshot serves every case: each failing run must leave the folder exactly as it was.
    const auto before = folderContents();
    for (const auto& c : cases)
    {
        // On failure the message shows the whole command line of the case.
        EXPECT_EQ (run (c.args), c.code) << c.args.joinIntoString (" ");
        EXPECT_TRUE (juce::String (err.str()).contains (c.message)) << err.str();
        const auto message = err.str();
        // The message is a single line: err holds exactly one newline.
        EXPECT_EQ (std::count (message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_EQ (folderContents(), before) << c.args.joinIntoString (" ");
        EXPECT_EQ (file ("old.wav").loadFileAsString(), "old");
    }
}

TEST_F (Render, OptionsTakeTheirValueAfterAnEqualsSignAndTheVersionPrints)
{
    writeWav (file ("in.wav"), program (2, 4800, 48000.0), 48000.0);
    // --set=drive=3 must act as --set drive=3, and --format=wav32f as --format wav32f.
    ASSERT_EQ (run ({ file ("in.wav").getFullPathName(), file ("a.wav").getFullPathName(), "--set=drive=3", "--format=wav32f",
                      "--quiet" }),
               0)
        << err.str();
    ASSERT_EQ (run ({ file ("in.wav").getFullPathName(), file ("b.wav").getFullPathName(), "--set", "drive=3", "--format",
                      "wav32f", "--quiet" }),
               0);
    const auto a = readAudio (file ("a.wav")), b = readAudio (file ("b.wav"));
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
    // Only channel 0 is compared. Equal samples show that both spellings set the same drive and
    // format.
    for (int i = 0; i < a.getNumSamples(); ++i)
        ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << i;
    EXPECT_EQ (run ({ "--version" }), 0);
    // --version prints exactly the program name, the version and a newline on out.
    EXPECT_EQ (out.str(), "orvan-render " ORVAN_VERSION_STRING "\n");
}

TEST_F (Render, LongNamesWorkAndStaleTemporariesOfKilledRendersGo)
{
    writeWav (file ("in.wav"), program (2, 4800, 48000.0), 48000.0);
    // A name the file system takes (250 bytes of 255) is not refused for its temporary twin's length.
    const auto longName = juce::String::repeatedString ("n", 246) + ".wav";
    ASSERT_EQ (run ({ file ("in.wav").getFullPathName(), file (longName).getFullPathName(), "--quiet" }), 0) << err.str();
    EXPECT_TRUE (file (longName).existsAsFile());

    // A temporary file whose writer is gone (a killed render) goes at the next write in its folder;
    // one whose writer still runs stays.
    const auto stale = file (".orvan-999999999-1a2b3c4d.tmp"), live = file (".orvan-" + juce::String ((int) ::getpid()) + "-5e6f.tmp");
    for (const auto& f : { stale, live })
    {
        ASSERT_TRUE (f.replaceWithText ("half a render"));
        // Both are made an hour old, so age alone does not tell them apart; only whether their
        // writer still runs does.
        ASSERT_TRUE (f.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1)));
    }
    // A render into the same folder is what clears the stale file.
    ASSERT_EQ (run ({ file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName(), "--quiet" }), 0) << err.str();
    EXPECT_FALSE (stale.exists());
    EXPECT_TRUE (live.exists());
}

TEST_F (Render, ListingAndRenderingLeaveNoDataFolderBehind)
{
    // Only a write makes the data folder: a render reads the theme and lists presets, and writes none.
    writeWav (file ("in.wav"), program (2, 4800, 48000.0), 48000.0);
    // The data folder is pointed at a path under the test folder that does not exist yet. The
    // previous override is put back before the check.
    const auto previous = getDataFolderOverride();
    const auto unused = file ("Documents/QUILLMOOR/ORVAN");
    setDataFolderOverride (unused);
    EXPECT_EQ (run ({ "--list-params" }), 0);
    EXPECT_EQ (run ({ "--list-presets" }), 0);
    EXPECT_EQ (run ({ file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName(), "--quiet" }), 0) << err.str();
    setDataFolderOverride (previous);
    // Not even the top of that path may appear after listing and rendering.
    EXPECT_FALSE (file ("Documents").exists());
}

TEST_F (Render, HeadersThatCannotBeReadExactlyAreNamedAndFilesAreReadByContent)
{
    // A 16-bit PCM WAV whose format chunk is then rewritten: its tag and bits per sample.
    const auto wavWith = [this] (const juce::String& name, int tag, int bits) {
        const auto f = file (name);
        // createOutputStream adds to an existing file's end, so the file is removed first.
        f.deleteFile();
        {
            // The writer lives in its own block, so the file is complete, header included, before
            // its bytes are loaded.
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (f.createOutputStream().release(), 48000.0, 2, 16, {}, 0));
            writer->writeFromAudioSampleBuffer (program (2, 4800, 48000.0), 0, 4800);
        }
        juce::MemoryBlock bytes;
        f.loadFileAsData (bytes);
        auto* data = static_cast<uint8_t*> (bytes.getData());
        // Scanning from byte 12 passes the RIFF header, and the bound keeps byte i + 22 within the
        // file.
        for (size_t i = 12; i + 24 < bytes.getSize(); ++i)
            if (std::memcmp (data + i, "fmt ", 4) == 0)
            {
                data[i + 8] = (uint8_t) tag; // the format tag, little-endian; the bits per sample at 22
                data[i + 9] = (uint8_t) (tag >> 8);
                // Only the low byte of bits per sample changes; its high byte was 0 for 16 bits
                // and stays 0.
                data[i + 22] = (uint8_t) bits;
                break;
            }
        f.replaceWithData (bytes.getData(), bytes.getSize());
        return f.getFullPathName();
    };
    // Tag 1 is PCM, here declared at 7 bits; tag 3 is IEEE float, here declared at 16 bits. Each
    // must be refused with words naming the problem.
    const struct
    {
        juce::String input;
        const char* message;
    } refused[] = {
        { wavWith ("seven.wav", 1, 7), "declares 7 bits per sample" },
        { wavWith ("half.wav", 3, 16), "16-bit floating-point WAV file" },
    };
    for (const auto& c : refused)
    {
        // Each refused header fails its render with exit 1 and leaves no out.wav.
        EXPECT_EQ (run ({ c.input, file ("out.wav").getFullPathName() }), 1) << c.input;
        EXPECT_TRUE (juce::String (err.str()).contains (c.message)) << err.str();
        EXPECT_FALSE (file ("out.wav").exists());
    }
    // µ-law and A-law are decoded exactly, as other readers decode them.
    for (const auto& [name, tag] : { std::pair ("mulaw.wav", 7), std::pair ("alaw.wav", 6) })
    {
        // Tags 7 and 6 are µ-law and A-law at 8 bits. Each must render, and the output is removed
        // before the next.
        EXPECT_EQ (run ({ wavWith (name, tag, 8), file ("out.wav").getFullPathName(), "--quiet" }), 0) << name << err.str();
        EXPECT_TRUE (file ("out.wav").deleteFile());
    }

    // A WAV named without .wav is read for what it holds.
    writeWav (file ("recording"), program (2, 4800, 48000.0), 48000.0);
    // The file named recording has no extension, so only its content can say it is a WAV.
    EXPECT_EQ (run ({ file ("recording").getFullPathName(), file ("out.wav").getFullPathName(), "--quiet" }), 0) << err.str();
    EXPECT_EQ (readAudio (file ("out.wav")).getNumSamples(), 4800);
}

TEST_F (Render, ASixtyFourBitFloatWavRenders)
{
    // Written by hand: the framework writes no 64-bit WAV. Stereo, 48 kHz, a sine in doubles.
    const int frames = 4800;
    juce::MemoryOutputStream wav;
    const auto id = [&wav] (const char* s) { wav.write (s, 4); };
    id ("RIFF");
    // RIFF size: 4 for WAVE, 24 for the format chunk (8 of header, 16 of body) and 8 for the data
    // chunk's header. Add 16 bytes per frame, two channels of 8 bytes: 4 + 24 + 8 + 76800 = 76836.
    wav.writeInt (4 + 24 + 8 + frames * 16);
    id ("WAVE");
    id ("fmt ");
    wav.writeInt (16);
    wav.writeShort (3); // IEEE float
    wav.writeShort (2);
    wav.writeInt (48000);
    // Bytes per second: 48000 frames of 16 bytes, 768000. Block align 16 and 64 bits per sample
    // follow.
    wav.writeInt (48000 * 16);
    wav.writeShort (16);
    wav.writeShort (64);
    id ("data");
    wav.writeInt (frames * 16);
    const auto tone = test::sine (frames, 440.0, 48000.0, 0.5f);
    // The right channel is the left negated, so a swap of channels would fail the check.
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < 2; ++ch)
            wav.writeDouble ((double) tone[(size_t) i] * (ch == 0 ? 1.0 : -1.0));
    ASSERT_TRUE (file ("double.wav").replaceWithData (wav.getData(), wav.getDataSize()));

    ASSERT_EQ (run ({ file ("double.wav").getFullPathName(), file ("out.wav").getFullPathName(), "--set", "bypass=on",
                      "--format", "wav32f", "--quiet" }),
               0)
        << err.str();
    const auto rendered = readAudio (file ("out.wav"));
    ASSERT_EQ (rendered.getNumSamples(), frames);
    for (int i = 0; i < frames; ++i)
    {
        // Exact equality holds: each value began as a float, so widening to double and narrowing
        // back loses nothing, and bypass passes it through.
        ASSERT_EQ (rendered.getSample (0, i), tone[(size_t) i]) << i;
        ASSERT_EQ (rendered.getSample (1, i), -tone[(size_t) i]) << i;
    }
}

TEST_F (Render, AnInputWithoutReadPermissionSaysSo)
{
    writeWav (file ("in.wav"), program (2, 4800, 48000.0), 48000.0);
    // Mode 0 takes every permission away from the input.
    ASSERT_EQ (::chmod (file ("in.wav").getFullPathName().toRawUTF8(), 0), 0);
    const juce::StringArray files { file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName() };
    // A user other than root is refused the read, which the render reports as a failed input with
    // exit 1.
    if (::geteuid() != 0)
    {
        EXPECT_EQ (run (files), 1);
        EXPECT_TRUE (juce::String (err.str()).contains ("permission denied")) << err.str();
        return;
    }
    // Root reads every file: the renderer runs as an unprivileged user instead.
    if (! juce::File ("/usr/bin/setpriv").existsAsFile() || ::getpwnam ("nobody") == nullptr)
        GTEST_SKIP() << "no setpriv or no user nobody to run the renderer as";
    // setpriv runs the renderer as user nobody and group nogroup with no extra groups, so the
    // file's missing permissions apply.
    juce::StringArray command { "/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", ORVAN_RENDER_PATH };
    command.addArray (files);
    juce::ChildProcess renderer;
    // Both out and err of the child are captured for the checks.
    ASSERT_TRUE (renderer.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto said = renderer.readAllProcessOutput();
    ASSERT_TRUE (renderer.waitForProcessToFinish (60000)); // its pipe closes just before it exits
    // The exit code is compared as unsigned, the type getExitCode returns.
    EXPECT_EQ (renderer.getExitCode(), 1u) << said;
    EXPECT_TRUE (said.contains ("permission denied")) << said;
    EXPECT_FALSE (file ("out.wav").exists());
}

TEST_F (Render, AFixedPointOutputThatClipsSaysHowMuchAndReportsWhatItHolds)
{
    writeWav (file ("in.wav"), program (2, 24000, 48000.0), 48000.0);
    for (const auto& [format, name] : { std::pair ("wav24", "out.wav"), std::pair ("flac24", "out.flac"),
                                        std::pair ("aiff24", "out.aiff"), std::pair ("wav32f", "float.wav") })
    {
        // output=12 pushes the render past full scale; the float file peaks over +5 dBFS. Each
        // fixed-point format must clip and say by how much.
        ASSERT_EQ (run ({ file ("in.wav").getFullPathName(), file (name).getFullPathName(), "--set", "output=12", "--format",
                          format, "--json", "--quiet" }),
                   0)
            << err.str();
        const auto json = juce::JSON::parse (juce::String (out.str()));
        const auto clipped = (juce::int64) json["clipped_samples"];
        const auto written = readAudio (file (name));
        // atFullScale counts samples at 0.9999 or more. A 24-bit file's largest sample is 8388607
        // / 8388608, just under 1.0, so a test for exactly 1.0 would miss it.
        juce::int64 atFullScale = 0;
        for (int ch = 0; ch < written.getNumChannels(); ++ch)
            for (int i = 0; i < written.getNumSamples(); ++i)
                atFullScale += std::abs (written.getSample (ch, i)) >= 0.9999f ? 1 : 0;
        // 32-bit float holds values past 1.0, so nothing clips and no warning is printed.
        if (juce::String (format) == "wav32f")
        {
            EXPECT_EQ (clipped, 0);
            EXPECT_GT ((double) json["output_peak_dbfs"], 5.0); // floating point holds it all
            EXPECT_FALSE (juce::String (err.str()).contains ("clipped"));
            continue;
        }
        // More than 1000 clipped samples show that this output setting clips in earnest.
        EXPECT_GT (clipped, 1000) << format;
        // Every clipped sample sits at full scale in the file, so there are at least as many
        // full-scale samples as reported clips.
        EXPECT_GE (atFullScale, clipped) << format;
        EXPECT_LE ((double) json["output_peak_dbfs"], 0.0) << format; // the peak of what the file holds
        // The warning on err gives the same count the report does.
        EXPECT_TRUE (juce::String (err.str()).contains (juce::String (clipped) + " samples went over full scale")) << err.str();
    }
}

TEST_F (Render, PathsAreWhereTheSystemResolvesThemNotWhereTheirTextPoints)
{
    // lnk leads to real/sub, so lnk/.. is real: not this folder, as the text would say.
    ASSERT_TRUE (file ("real/sub").createDirectory());
    ASSERT_EQ (::symlink ("real/sub", file ("lnk").getFullPathName().toRawUTF8()), 0);
    writeWav (file ("in.wav"), program (2, 4800, 48000.0), 48000.0);
    writeWav (file ("real/in.wav"), program (1, 2400, 48000.0), 48000.0); // what lnk/../in.wav names
    ASSERT_TRUE (file ("victim.wav").replaceWithText ("keep me"));
    // viaLink builds lnk/../name, a path whose text points into this folder but which the system
    // opens in real.
    const auto viaLink = [this] (const juce::String& name) { return file ("lnk").getFullPathName() + "/../" + name; };

    // The output lands in real, while the victim.wav the text names in this folder stays as it
    // was.
    ASSERT_EQ (run ({ file ("in.wav").getFullPathName(), viaLink ("victim.wav"), "--quiet" }), 0) << err.str();
    EXPECT_EQ (file ("victim.wav").loadFileAsString(), "keep me");
    // real/victim.wav holds the 4800-frame render.
    EXPECT_EQ (readAudio (file ("real/victim.wav")).getNumSamples(), 4800);

    ASSERT_EQ (run ({ viaLink ("in.wav"), file ("mono.wav").getFullPathName(), "--quiet" }), 0) << err.str();
    EXPECT_EQ (readAudio (file ("mono.wav")).getNumChannels(), 1); // the file the system opens

    // With --out-dir lnk/.., the batch output in.wav goes into real, replacing the mono file there
    // with the stereo render.
    ASSERT_EQ (run ({ "--out-dir", file ("lnk").getFullPathName() + "/..", file ("in.wav").getFullPathName(), "--quiet" }), 0)
        << err.str();
    EXPECT_EQ (readAudio (file ("real/in.wav")).getNumChannels(), 2); // written into real, over its own in.wav

    // And an output that is the input through such a path is still refused.
    EXPECT_EQ (run ({ viaLink ("in.wav"), file ("real/in.wav").getFullPathName() }), 2);
}

// Where a folder on the way does not exist, ".." after it has no answer the system could give: the
// text alone would put "lnk/../a" in this folder's a, which the user did not name.
TEST_F (Render, APathThroughAFolderThatDoesNotExistIsRefused)
{
    ASSERT_TRUE (file ("real/sub").createDirectory());
    ASSERT_TRUE (file ("a").createDirectory());
    ASSERT_EQ (::symlink ("real/sub", file ("lnk").getFullPathName().toRawUTF8()), 0);
    writeWav (file ("in.wav"), program (2, 4800, 48000.0), 48000.0);
    ASSERT_TRUE (file ("a/x.wav").replaceWithText ("keep me"));
    ASSERT_TRUE (file ("a/p.png").replaceWithText ("keep me too"));
    // real/a does not exist, so lnk/../a/ has no place the system could give it, even though this
    // folder has an a.
    const auto viaLink = file ("lnk").getFullPathName() + "/../a/";
    // Four commands go through a missing folder: the output, an --out-dir through a further
    // missing b, a picture through the link, and a picture through the plain missing folder
    // nowhere. Each exits 2, naming what does not exist.
    const juce::StringArray commands[] = {
        { file ("in.wav").getFullPathName(), viaLink + "x.wav" },
        { "--out-dir", viaLink + "b/../c", file ("in.wav").getFullPathName() },
        { file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName(), "--plot", viaLink + "p.png" },
        { file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName(), "--plot", file ("nowhere").getFullPathName() + "/../p.png" },
    };
    for (const auto& command : commands)
    {
        SCOPED_TRACE (command.joinIntoString (" "));
        EXPECT_EQ (run (command), 2);
        EXPECT_TRUE (juce::String (err.str()).contains ("does not exist")) << err.str();
    }
    // The files in this folder's a, which the text alone would name, are untouched.
    EXPECT_EQ (file ("a/x.wav").loadFileAsString(), "keep me");
    EXPECT_EQ (file ("a/p.png").loadFileAsString(), "keep me too");
    EXPECT_FALSE (file ("out.wav").exists());
    // No real/a is made on the way.
    EXPECT_FALSE (file ("real/a").exists());
}

// A picture that cannot be written in full (here a file-size limit, which stops root too, stands for a
// full disk or a read-only folder) fails its render before anything is put in place.
TEST_F (Render, APictureThatCannotBeWrittenLeavesTheOutputAsItWas)
{
    writeWav (file ("in.wav"), program (2, 4800, 48000.0), 48000.0);
    // A first render with --plot gives the sizes of a master and its picture; the picture takes
    // the master's name with .png.
    ASSERT_EQ (run ({ file ("in.wav").getFullPathName(), file ("sized.wav").getFullPathName(), "--plot" }), 0);
    const auto masterSize = file ("sized.wav").getSize(), pictureSize = file ("sized.png").getSize();
    ASSERT_GT (pictureSize, masterSize + 1000); // so that a limit between them fails only the picture
    ASSERT_TRUE (file ("old.wav").replaceWithText ("old"));

    rlimit saved {};
    getrlimit (RLIMIT_FSIZE, &saved);
    // SIGXFSZ is ignored, so a write over the size limit fails with an error instead of ending the
    // test process.
    const auto previousHandler = signal (SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // The limit lets the master through with 500 bytes to spare but stops the picture, which the
    // assertion above made over 1000 bytes larger.
    limited.rlim_cur = (rlim_t) masterSize + 500;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);
    // The render would replace old.wav, so the failed picture must leave old.wav's text in place.
    const int code = run ({ file ("in.wav").getFullPathName(), file ("old.wav").getFullPathName(), "--plot" });
    // The limit and the handler are restored before any check, so a failing check still leaves
    // later tests unlimited.
    setrlimit (RLIMIT_FSIZE, &saved);
    signal (SIGXFSZ, previousHandler);

    EXPECT_EQ (code, 1);
    EXPECT_TRUE (juce::String (err.str()).contains ("picture")) << err.str();
    EXPECT_EQ (file ("old.wav").loadFileAsString(), "old");
    // The folder holds only what was there before: no staged temporary of the master or the
    // picture is left.
    EXPECT_EQ (folderContents(), juce::StringArray ({ "in.wav", "old.wav", "sized.png", "sized.wav" }));
}

// Every file ORVAN writes is staged; without leave to replace, one that appeared meanwhile is kept.
TEST_F (Render, AStagedFileKeepsWhatAppearedMeanwhileWithoutLeaveToReplace)
{
    // A StagedFile is written through its own stream, finished, and only then committed to its
    // target.
    render::StagedFile staged (file ("p.png"), "p.png");
    {
        // The stream closes at the end of its block, before finish.
        auto stream = staged.openStream();
        stream->writeText ("new", false, false, nullptr);
    }
    staged.finish();
    // The target appears after staging, as another writer could create it.
    ASSERT_TRUE (file ("p.png").replaceWithText ("appeared"));
    // Without leave to replace, commit throws Failure, and the file that appeared stays.
    EXPECT_THROW (staged.commit (false), render::Failure);
    EXPECT_EQ (file ("p.png").loadFileAsString(), "appeared");
    // With leave, the same staged content replaces it.
    staged.commit (true);
    EXPECT_EQ (file ("p.png").loadFileAsString(), "new");
}

TEST_F (Render, ADamagedFlacIsNamedAndACutShortOneRendersWhatItHolds)
{
    const auto audio = program (2, 48000, 48000.0);
    const auto flac = file ("in.flac");
    {
        juce::FlacAudioFormat format;
        // A whole one-second, 24-bit stereo FLAC; its writer is closed by the block, so the file
        // is complete.
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (flac.createOutputStream().release(), 48000.0, 2, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    juce::MemoryBlock bytes;
    ASSERT_TRUE (flac.loadFileAsData (bytes));

    // Intact: rendered whole, without a warning.
    ASSERT_EQ (run ({ flac.getFullPathName(), file ("whole.wav").getFullPathName(), "--quiet" }), 0) << err.str();
    EXPECT_EQ (readAudio (file ("whole.wav")).getNumSamples(), 48000);
    // An intact file renders with nothing at all on err.
    EXPECT_TRUE (err.str().empty()) << err.str();

    // Bytes flipped in the middle: damaged, named, nothing written.
    juce::MemoryBlock flipped (bytes);
    auto* data = static_cast<uint8_t*> (flipped.getData());
    // 2000 bytes from the middle are XORed with 0x5a, which flips four bits of each.
    for (size_t i = flipped.getSize() / 2; i < flipped.getSize() / 2 + 2000; ++i)
        data[i] ^= 0x5a;
    ASSERT_TRUE (file ("flipped.flac").replaceWithData (flipped.getData(), flipped.getSize()));
    // Exit code 1 and no output: a damaged input fails its render and is named in quotes.
    EXPECT_EQ (run ({ file ("flipped.flac").getFullPathName(), file ("flipped.wav").getFullPathName() }), 1);
    EXPECT_TRUE (juce::String (err.str()).contains ("'" + file ("flipped.flac").getFullPathName() + "' is damaged")) << err.str();
    EXPECT_FALSE (file ("flipped.wav").exists());

    // Bytes flipped in the last frame: damaged too, not a file that ends early.
    juce::MemoryBlock lastFrame (bytes);
    // The ten bytes start 40 from the end, inside the last frame, where damage could pass for an
    // early end.
    auto* tail = static_cast<uint8_t*> (lastFrame.getData()) + lastFrame.getSize() - 40;
    for (int i = 0; i < 10; ++i)
        tail[i] ^= 0x55;
    ASSERT_TRUE (file ("last.flac").replaceWithData (lastFrame.getData(), lastFrame.getSize()));
    EXPECT_EQ (run ({ file ("last.flac").getFullPathName(), file ("last.wav").getFullPathName() }), 1);
    EXPECT_TRUE (juce::String (err.str()).contains ("is damaged")) << err.str();

    // Cut short: the frames it holds, and a warning with both counts, as for a cut WAV.
    ASSERT_TRUE (file ("cut.flac").replaceWithData (bytes.getData(), bytes.getSize() * 6 / 10));
    ASSERT_EQ (run ({ file ("cut.flac").getFullPathName(), file ("cut.wav").getFullPathName(), "--json", "--quiet" }), 0) << err.str();
    const auto json = juce::JSON::parse (juce::String (out.str()));
    const auto read = (int) json["frames_read"];
    EXPECT_EQ ((int) json["frames_declared"], 48000);
    // cut.flac keeps the first 60 % of the bytes, so about 60 % of the 48000 frames are expected.
    // The bounds of 20000 and 40000 leave room for frame boundaries and the header.
    EXPECT_GT (read, 20000);
    EXPECT_LT (read, 40000);
    EXPECT_EQ (readAudio (file ("cut.wav")).getNumSamples(), read);
    // The warning gives both the frames read and the 48000 declared.
    EXPECT_TRUE (juce::String (err.str()).contains ("ends after " + juce::String (read) + " of the 48000 frames")) << err.str();
}

namespace
{
/** Bytes of WAV and AIFF files built field by field, to say what a header says, right or wrong. */
struct HeaderBytes
{
    juce::MemoryOutputStream out;

    // id writes exactly four characters, the chunk names of both formats, and like every writer
    // here returns the object so that fields chain.
    HeaderBytes& id (const char* fourCharacters)
    {
        out.write (fourCharacters, 4);
        return *this;
    }
    // le32 and le16 use the stream's little-endian writers, for WAV; be32 and be16 use the
    // big-endian ones, for AIFF.
    HeaderBytes& le32 (juce::uint32 v) { out.writeInt ((int) v); return *this; }
    HeaderBytes& le16 (int v) { out.writeShort ((short) v); return *this; }
    HeaderBytes& be32 (juce::uint32 v) { out.writeIntBigEndian ((int) v); return *this; }
    HeaderBytes& be16 (int v) { out.writeShortBigEndian ((short) v); return *this; }
    HeaderBytes& bytes (const juce::MemoryBlock& b) { out.write (b.getData(), b.getSize()); return *this; }
    HeaderBytes& rate80 (double rate) // AIFF's 80-bit extended float
    {
        // A 15-bit exponent biased by 16383 comes first, then a 64-bit mantissa whose top bit is
        // the whole part. 44100 lies between 2^15 and 2^16, so the exponent 15 is stored as 16398,
        // and the mantissa is 44100 × 2^48, with its top bit set.
        const int exponent = (int) std::floor (std::log2 (rate));
        be16 (16383 + exponent);
        const auto mantissa = (juce::uint64) std::ldexp (rate, 63 - exponent);
        be32 ((juce::uint32) (mantissa >> 32));
        return be32 ((juce::uint32) mantissa);
    }
};

// 4410 frames, a tenth of a second at the 44.1 kHz the headers declare.
constexpr int headerFrames = 4410;
const double headerTone[] = { 0.25, -0.5 }; // each channel's level: a square wave of these

/** The tone's frames as big- or little-endian whole numbers of `bits` in `bytes` (left-justified). */
juce::MemoryBlock toneBytes (int bits, int bytesPerSample, bool bigEndian)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < headerFrames; ++i)
        for (const double level : headerTone)
        {
            // A square wave with a period of 100 frames, 50 at +level and 50 at -level. At 16
            // bits, 0.25 becomes 8192 and -0.5 becomes -16384.
            const auto whole = (juce::int64) std::lround ((i % 100 < 50 ? level : -level) * std::ldexp (1.0, bits - 1));
            // Left justification shifts the value to the top of its bytes. 12 bits in 2 bytes are
            // multiplied by 16, so 0.25 again gives 8192, the same fraction of full scale as at 16
            // bits.
            const auto justified = (juce::uint64) (whole * (juce::int64) std::ldexp (1.0, 8 * bytesPerSample - bits));
            for (int b = 0; b < bytesPerSample; ++b)
            {
                // Big-endian writes the top byte first, little-endian the lowest.
                const int shift = bigEndian ? 8 * (bytesPerSample - 1 - b) : 8 * b;
                out.writeByte ((char) ((justified >> shift) & 0xff));
            }
        }
    return out.getMemoryBlock();
}

juce::MemoryBlock aiff (int bits, juce::uint32 declaredFrames, const char* compression = nullptr)
{
    // Bytes per sample round the depth up: 12 bits take 2, and 20 and 24 bits take 3.
    const int bytesPerSample = (bits + 7) / 8;
    const auto samples = toneBytes (bits, bytesPerSample, true);
    HeaderBytes comm;
    // COMM holds 2 channels, the declared frame count (which may differ from the frames in SSND),
    // the depth, and 44100 as an 80-bit float.
    comm.be16 (2).be32 (declaredFrames).be16 (bits).rate80 (44100.0);
    if (compression != nullptr)
        comm.id (compression).be16 (0);
    HeaderBytes body;
    body.id (compression != nullptr ? "AIFC" : "AIFF").id ("COMM").be32 ((juce::uint32) comm.out.getDataSize()).bytes (comm.out.getMemoryBlock());
    // SSND's size counts its offset and block-size fields, 4 bytes each and both 0, ahead of the
    // samples.
    body.id ("SSND").be32 ((juce::uint32) samples.getSize() + 8).be32 (0).be32 (0).bytes (samples);
    HeaderBytes file;
    file.id ("FORM").be32 ((juce::uint32) body.out.getDataSize()).bytes (body.out.getMemoryBlock());
    return file.out.getMemoryBlock();
}

struct WavHeader
{
    // blockAlign is set apart from channels and bits, so a header can declare a wrong one.
    int channels = 2, rate = 44100, bits = 16, blockAlign = 4;
    // Puts the format chunk after the data chunk instead of before it.
    bool formatAfterData = false;
    juce::uint32 listSize = 0; ///< a LIST chunk before the data claiming this many bytes (0: none)
};

juce::MemoryBlock wav (const WavHeader& h)
{
    // The samples are 16-bit whatever the header declares, so only the header differs between
    // cases.
    const auto samples = toneBytes (16, 2, false);
    HeaderBytes fmt, data, body;
    // A 16-byte PCM format chunk (tag 1) with a byte rate of rate × blockAlign, 176400 for the
    // defaults.
    fmt.id ("fmt ").le32 (16).le16 (1).le16 (h.channels).le32 ((juce::uint32) h.rate).le32 ((juce::uint32) (h.rate * h.blockAlign)).le16 (h.blockAlign).le16 (h.bits);
    data.id ("data").le32 ((juce::uint32) samples.getSize()).bytes (samples);
    body.id ("WAVE");
    if (! h.formatAfterData)
        body.bytes (fmt.out.getMemoryBlock());
    if (h.listSize > 0)
        body.id ("LIST").le32 (h.listSize).id ("INFO");
    body.bytes (data.out.getMemoryBlock());
    if (h.formatAfterData)
        body.bytes (fmt.out.getMemoryBlock());
    HeaderBytes file;
    file.id ("RIFF").le32 ((juce::uint32) body.out.getDataSize()).bytes (body.out.getMemoryBlock());
    return file.out.getMemoryBlock();
}
} // namespace

// Headers of every depth and shape, right and wrong: read as libsndfile reads them, every sample
// where it belongs, or refused with words that say what is wrong.
TEST_F (Render, HeadersOfEveryShapeAreReadRightOrRefusedInWords)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* refusal; ///< nullptr: read whole
    };
    // The read cases must come through whole despite their headers: 12- and 20-bit AIFF, AIFF-C,
    // an AIFF declaring far more frames than it holds, and a WAV whose block align says 3 for two
    // channels of 16 bits.
    const Case cases[] = {
        { "12-bit AIFF", aiff (12, headerFrames), nullptr },
        { "20-bit AIFF", aiff (20, headerFrames), nullptr },
        { "24-bit AIFF-C", aiff (24, headerFrames, "NONE"), nullptr },
        { "AIFF declaring 0xFFFFFFFF frames", aiff (16, 0xFFFFFFFFu), nullptr },
        { "WAV with a wrong block align", wav ({ 2, 44100, 16, 3 }), nullptr },
        { "WAV with its format after its data", wav ({ 2, 44100, 16, 4, true }), "format chunk comes after its audio data" },
        { "WAV with an endless LIST chunk", wav ({ 2, 44100, 16, 4, false, 0xFFFFFFF0u }), "'LIST' chunk claims more bytes" },
        { "WAV of no channels", wav ({ 0, 44100, 16, 4 }), "declares no channels" },
        { "WAV at 0 Hz", wav ({ 2, 0, 16, 4 }), "sample rate of 0 Hz" },
        { "7-bit WAV", wav ({ 2, 44100, 7, 4 }), "7 bits per sample" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The input has no extension, so each header is judged by its bytes alone.
        ASSERT_TRUE (file ("in").replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        // Bypass with 32-bit float output carries the read samples through unchanged for
        // comparison.
        const int code = run ({ file ("in").getFullPathName(), file ("out.wav").getFullPathName(), "--set", "bypass=on",
                                "--format", "wav32f", "--quiet" });
        if (c.refusal != nullptr)
        {
            EXPECT_EQ (code, 1);
            EXPECT_TRUE (juce::String (err.str()).contains (c.refusal)) << err.str();
            EXPECT_FALSE (file ("out.wav").exists());
            continue;
        }
        ASSERT_EQ (code, 0) << err.str();
        const auto read = readAudio (file ("out.wav"));
        // Even the AIFF declaring 0xFFFFFFFF frames gives just the 4410 frames its sound data
        // holds.
        ASSERT_EQ (read.getNumSamples(), headerFrames);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < headerFrames; i += 25)
                ASSERT_NEAR (read.getSample (ch, i), (i % 100 < 50 ? 1.0 : -1.0) * headerTone[ch], 1e-6) << ch << " " << i;
        // Removing the output lets the next refused case check that none was written.
        file ("out.wav").deleteFile();
    }
}

TEST_F (Render, AFolderAmongTheInputsIsOneFailedItem)
{
    writeWav (file ("in.wav"), program (2, 4800, 48000.0), 48000.0);
    ASSERT_TRUE (file ("a folder").createDirectory());
    ASSERT_TRUE (file ("out").createDirectory());
    // The folder comes first in the batch. It fails as one item (exit 1), while in.wav after it
    // still renders, and the summary counts the failure.
    EXPECT_EQ (run ({ "--out-dir", file ("out").getFullPathName(), file ("a folder").getFullPathName(), file ("in.wav").getFullPathName(),
                      "--quiet" }),
               1);
    EXPECT_TRUE (file ("out/in.wav").existsAsFile()); // the batch went on
    EXPECT_TRUE (juce::String (err.str()).contains ("1 of 2 files failed")) << err.str();
}

TEST_F (Render, TheOutputsExtensionDecidesTheFormat)
{
    writeWav (file ("in.wav"), program (2, 4800, 48000.0), 48000.0);
    const auto in = file ("in.wav").getFullPathName();
    struct Case
    {
        const char* output;
        const char* format; // nullptr: no --format
        const char* expectedFormat; // nullptr: refused
    };
    // Without --format the extension decides, and a --format given must agree with it, .WAV in
    // capitals included. .mp3 and a name without an extension are refused.
    const Case cases[] = {
        { "a.wav", nullptr, "WAV file" },      { "a.WAV", "wav32f", "WAV file" },  { "a.wav", "flac24", nullptr },
        { "a.flac", nullptr, "FLAC file" },    { "a.flac", "flac24", "FLAC file" }, { "a.flac", "wav24", nullptr },
        { "a.aiff", nullptr, "AIFF file" },    { "a.aif", "aiff24", "AIFF file" },  { "a.aif", "wav32f", nullptr },
        { "a.mp3", nullptr, nullptr },         { "noextension", nullptr, nullptr }, { "a.wav", "aiff24", nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.output) + " " + (c.format ? c.format : "-"));
        // Removing the output first lets refused cases show that none was written.
        file (c.output).deleteFile();
        juce::StringArray args { in, file (c.output).getFullPathName() };
        if (c.format != nullptr)
            args.addArray ({ "--format", c.format });
        if (c.expectedFormat == nullptr)
        {
            EXPECT_EQ (run (args), 2);
            EXPECT_FALSE (file (c.output).exists());
            continue;
        }
        ASSERT_EQ (run (args), 0) << err.str();
        // The written file is opened by its content with the basic formats, and its format name
        // and bit depth are checked.
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file (c.output)));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->getFormatName(), c.expectedFormat);
        // 24 bits when nothing else is asked, and 32 for wav32f.
        EXPECT_EQ ((int) reader->bitsPerSample, c.format != nullptr && juce::String (c.format) == "wav32f" ? 32 : 24);
    }
}

TEST_F (Render, AFailedFinalWriteLeavesTheOutputAsItWas)
{
    // A file size limit (as a full disk would) lets the audio through but fails the closing writes.
    writeWav (file ("in.wav"), program (2, 48000, 48000.0), 48000.0);
    ASSERT_EQ (run ({ file ("in.wav").getFullPathName(), file ("sized.wav").getFullPathName() }), 0);
    const auto fullSize = file ("sized.wav").getSize();
    ASSERT_TRUE (file ("old.wav").replaceWithText ("old"));

    rlimit saved {};
    getrlimit (RLIMIT_FSIZE, &saved);
    const auto previousHandler = signal (SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // 16 bytes short of the full size: the render writes most of its audio, then the closing
    // writes meet the limit.
    limited.rlim_cur = (rlim_t) fullSize - 16;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);
    // The render would replace old.wav, so a failing final write must leave it intact.
    const int code = run ({ file ("in.wav").getFullPathName(), file ("old.wav").getFullPathName() });
    setrlimit (RLIMIT_FSIZE, &saved);
    signal (SIGXFSZ, previousHandler);

    EXPECT_EQ (code, 1);
    EXPECT_TRUE (juce::String (err.str()).contains ("failed")) << err.str();
    EXPECT_EQ (file ("old.wav").loadFileAsString(), "old");
    // Only the earlier files remain: there is neither a replacement of old.wav nor a temporary.
    EXPECT_EQ (folderContents(), juce::StringArray ({ "in.wav", "old.wav", "sized.wav" }));
}

TEST_F (Render, AnInterruptedRenderLeavesNothing)
{
    writeWav (file ("in.wav"), program (2, 48000, 48000.0), 48000.0);
    ASSERT_TRUE (file ("old.wav").replaceWithText ("old"));
    const std::atomic<bool> stop { true }; // Ctrl-C arrived
    // render::run is called directly with the stop flag already set; 130 is the status shells use
    // for a process stopped by SIGINT.
    EXPECT_EQ (render::run ({ file ("in.wav").getFullPathName(), file ("old.wav").getFullPathName() }, out, err, false, &stop),
               130);
    EXPECT_TRUE (juce::String (err.str()).contains ("interrupted")) << err.str();
    EXPECT_EQ (file ("old.wav").loadFileAsString(), "old");
    EXPECT_EQ (folderContents(), juce::StringArray ({ "in.wav", "old.wav" }));
}

TEST_F (Render, JsonNumbersHaveTwoDecimals)
{
    writeWav (file ("in.wav"), program (2, 24000, 48000.0), 48000.0); // long enough for a loudness
    ASSERT_EQ (run ({ file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName(), "--json" }), 0);
    const auto parsed = juce::JSON::parse (juce::String (out.str()));
    ASSERT_TRUE (parsed.isObject()) << out.str();
    // Every level is written with exactly two decimals; the frame counts are whole numbers.
    const auto text = juce::String (out.str());
    for (auto* key : { "input_peak_dbfs", "output_peak_dbfs", "true_peak_dbtp", "peak_reduction_db", "clipper_reduction_db", "max_short_term_lufs", "max_momentary_lufs", "loudness_range_lu", "plr_lu", "input_integrated_lufs", "streaming_14_gain_db", "integrated_lufs" })
    {
        ASSERT_TRUE (parsed.hasProperty (key)) << key;
        // Takes the text between "key": and the next comma; the part after its last point must be
        // two digits, as in -14.20.
        const auto written = text.fromFirstOccurrenceOf (juce::String ("\"") + key + "\": ", false, false).upToFirstOccurrenceOf (",", false, false);
        EXPECT_EQ (written.fromLastOccurrenceOf (".", false, false).length(), 2) << key << " " << written;
    }
    // frames_read and frames_declared are whole numbers, equal to the 24000 frames written.
    EXPECT_EQ ((int) parsed["frames_read"], 24000);
    EXPECT_EQ ((int) parsed["frames_declared"], 24000);
}

TEST_F (Render, ListsAndHelp)
{
    EXPECT_EQ (run ({ "--list-presets" }), 0);
    EXPECT_TRUE (juce::String (out.str()).contains ("Loudness Maximo"));
    EXPECT_EQ (run ({ "--list-params" }), 0);
    // --list-params prints one line per parameter.
    EXPECT_EQ (juce::StringArray::fromLines (juce::String (out.str()).trim()).size(), numParameters);
    EXPECT_EQ (run ({ "--help" }), 0);
    EXPECT_TRUE (juce::String (out.str()).contains ("usage: orvan-render"));
}

// One rule for percent values on the command line, with a warning where a reader could mean a fraction.
TEST (RenderSettings, PercentValuesAreAlwaysPercent)
{
    // Plain numbers are percent for these parameters: 50 is 0.5, 1 is 0.01, and 5e1 reads as 50 %.
    // Drive takes dB, so its 1 stays 1. Warnings come here only for 1 and 0.5 written without a
    // percent sign, values a reader could mean as fractions.
    const struct
    {
        const char* id;
        const char* text;
        float value;
        bool warned;
    } cases[] = {
        { "mix", "50", 0.5f, false },   { "mix", "50 %", 0.5f, false }, { "mix", "100", 1.0f, false },
        { "mix", "1", 0.01f, true },    { "soft", "0.5", 0.005f, true }, { "mix", "1 %", 0.01f, false },
        { "air", "0", 0.0f, false },    { "link", "2", 0.02f, false },   { "glue", "5e1", 0.5f, false },
        { "drive", "1", 1.0f, false }, // a dB value is no percent
    };
    for (const auto& c : cases)
    {
        const std::vector<render::Setting> settings { { render::Setting::Kind::parameter, c.id, c.text } };
        const auto values = render::valuesAfterSettings (settings);
        // findEntry and paramOf locate the parameter named by id, whose value must match to within
        // 1e-6.
        EXPECT_NEAR (values[(size_t) paramOf (*findEntry (c.id))], c.value, 1e-6f) << c.id << "=" << c.text;
        const auto warnings = render::percentWarnings (settings);
        EXPECT_EQ (warnings.size(), c.warned ? 1 : 0) << c.id << "=" << c.text;
        if (c.warned)
        {
            EXPECT_TRUE (warnings[0].contains ("always percent")) << warnings[0];
        }
    }
}

TEST_F (Render, LaterOptionsWin)
{
    writeWav (file ("in.wav"), program (2, 9600, 48000.0), 48000.0);
    const auto in = file ("in.wav").getFullPathName();
    // Each render goes to the same out.wav in 32-bit float, with the options appended after the
    // input, the output and the format.
    auto renderWith = [&] (juce::StringArray options) {
        juce::StringArray args { in, file ("out.wav").getFullPathName(), "--format", "wav32f" };
        args.addArray (options);
        EXPECT_EQ (run (args), 0) << err.str();
        return readAudio (file ("out.wav"));
    };
    // same compares two channels over a's length; every render shares one input, so the lengths
    // agree.
    auto same = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b) {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                if (a.getSample (ch, i) != b.getSample (ch, i))
                    return false;
        return true;
    };
    // The reference render. A drive=0 given before the preset is overwritten by it, so that case
    // must equal this one.
    const auto presetOnly = renderWith ({ "--preset", "Loudness Maximo" });
    // A preset after a setting replaces it; a setting after the preset changes it.
    EXPECT_TRUE (same (renderWith ({ "--set", "drive=0", "--preset", "Loudness Maximo" }), presetOnly));
    // drive=0 after the preset changes the render, which also shows that the preset's own drive is
    // not 0.
    EXPECT_FALSE (same (renderWith ({ "--preset", "Loudness Maximo", "--set", "drive=0" }), presetOnly));
    // Of two drive settings given before the preset, neither survives.
    EXPECT_TRUE (same (renderWith ({ "--set", "drive=2", "--set", "drive=0", "--preset", "Loudness Maximo" }), presetOnly));
}

TEST_F (Render, ProgressBarOnlyOnATerminalForLongFilesAndNeverWhenQuiet)
{
    const double sr = 8000.0; // a long file that renders quickly
    // 6 s at 8 kHz is 48000 samples, the long file; 2 s is 16000, the short one.
    writeWav (file ("long.wav"), program (1, (int) (6.0 * sr), sr), sr);
    writeWav (file ("short.wav"), program (1, (int) (2.0 * sr), sr), sr);
    struct Case
    {
        const char* input;
        bool terminal, quiet, bar;
    };
    // Only the first case, a long file on a terminal without --quiet, draws the bar up to 100%.
    const Case cases[] = {
        { "long.wav", true, false, true },
        { "long.wav", true, true, false },
        { "long.wav", false, false, false },
        { "short.wav", true, false, false },
    };
    for (const auto& c : cases)
    {
        juce::StringArray args { file (c.input).getFullPathName(), file ("out.wav").getFullPathName() };
        if (c.quiet)
            args.add ("--quiet");
        ASSERT_EQ (run (args, c.terminal), 0) << err.str();
        const juce::String shown (err.str());
        // The bar is recognised by its 100% mark.
        EXPECT_EQ (shown.contains ("100%"), c.bar) << c.input << " terminal " << c.terminal << " quiet " << c.quiet;
        if (! c.bar)
        {
            // Where there is no bar, err must be empty: a successful render prints nothing else
            // there.
            EXPECT_TRUE (shown.isEmpty()) << shown;
        }
    }
}

TEST_F (Render, NeverWritesOverItsOwnInput)
{
    writeWav (file ("mix.wav"), program (2, 4800, 48000.0), 48000.0);
    ASSERT_TRUE (file ("out").createDirectory());
    ASSERT_EQ (::symlink (file ("mix.wav").getFullPathName().toRawUTF8(), file ("link.wav").getFullPathName().toRawUTF8()), 0);
    juce::MemoryBlock original;
    ASSERT_TRUE (file ("mix.wav").loadFileAsData (original));
    const auto before = folderContents();

    // The same path, the same path through a folder and back, and a link to it.
    for (const auto& output : { file ("mix.wav").getFullPathName(), file ("out").getFullPathName() + "/../mix.wav",
                                file ("link.wav").getFullPathName() })
    {
        // Each output names mix.wav itself: by its path, through out/.., or through the link. Each
        // is refused with exit 2 before anything is written.
        EXPECT_EQ (run ({ file ("mix.wav").getFullPathName(), output }), 2) << output;
        EXPECT_TRUE (juce::String (err.str()).contains ("would replace the input")) << err.str();
        juce::MemoryBlock now;
        ASSERT_TRUE (file ("mix.wav").loadFileAsData (now));
        // The input's bytes are compared whole with what they were before.
        EXPECT_EQ (now, original) << output;
        EXPECT_EQ (folderContents(), before) << output;
    }
}

TEST_F (Render, ACutShortWavRendersOnlyTheFramesItHoldsAndSaysSo)
{
    // Four seconds declared in the header, the data cut at 1000 bytes, as an interrupted copy leaves it.
    const double sr = 48000.0;
    // 4 s of stereo is 192000 frames, the figure the warning must name as declared.
    const auto whole = program (2, 4 * 48000, sr);
    {
        file ("cut.wav").deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (file ("cut.wav").createOutputStream().release(), sr, 2, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (whole, 0, whole.getNumSamples());
    }
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file ("cut.wav").loadFileAsData (bytes));
    const auto* begin = static_cast<const char*> (bytes.getData());
    const std::string tag ("data");
    // dataStart is the first audio byte: the offset of the data chunk's name, plus 8 for its name
    // and size fields.
    const int dataStart = (int) (std::search (begin, begin + 200, tag.begin(), tag.end()) - begin) + 8;
    ASSERT_LT (dataStart, 200);
    // Only the first 1000 bytes are kept, while the header still declares 4 s.
    ASSERT_TRUE (file ("cut.wav").replaceWithData (bytes.getData(), 1000));
    // Only whole frames count, 6 bytes each for two 24-bit channels. If the audio began at byte
    // 44, 956 bytes would give 159 frames, with the last 2 bytes dropped.
    const int realFrames = (1000 - dataStart) / 6;

    ASSERT_EQ (run ({ file ("cut.wav").getFullPathName(), file ("out.wav").getFullPathName(), "--json", "--set", "bypass=on" }), 0)
        << err.str();
    const auto rendered = readAudio (file ("out.wav"));
    EXPECT_EQ (rendered.getNumSamples(), realFrames);
    const juce::String warning (err.str());
    // The warning names the frames read and the 192000 declared.
    EXPECT_TRUE (warning.contains ("warning") && warning.contains (juce::String (realFrames)) && warning.contains ("192000")) << warning;
    const auto json = juce::JSON::parse (juce::String (out.str()));
    // The report carries the same two counts.
    EXPECT_EQ ((int) json["frames_read"], realFrames);
    EXPECT_EQ ((int) json["frames_declared"], 4 * 48000);
    // The frames that are there come through (bypass: untouched, within 24-bit rounding).
    for (int i = 0; i < realFrames; ++i)
        ASSERT_NEAR (rendered.getSample (0, i), whole.getSample (0, i), 1e-6f) << i;
}

TEST_F (Render, AHangUpStopsTheRenderAndLeavesNothingBehind)
{
    writeWav (file ("in.wav"), program (2, 48000, 48000.0), 48000.0);
    ASSERT_TRUE (file ("old.wav").replaceWithText ("old"));
    // installStopSignals returns the flag its handlers set.
    const auto* stop = render::installStopSignals();
    // The flag starts clear once installed.
    ASSERT_FALSE (stop->load());
    std::raise (SIGHUP); // the terminal closed
    // raise delivers SIGHUP to this process before it returns, so the flag is already set here.
    ASSERT_TRUE (stop->load());
    // The exit code is 130, the same as for an interrupt, with old.wav untouched and no temporary
    // left.
    EXPECT_EQ (render::run ({ file ("in.wav").getFullPathName(), file ("old.wav").getFullPathName() }, out, err, false, stop), 130);
    EXPECT_EQ (file ("old.wav").loadFileAsString(), "old");
    EXPECT_EQ (folderContents(), juce::StringArray ({ "in.wav", "old.wav" }));
    render::installStopSignals(); // clears the flag for what follows
    // The three signals go back to their default actions for later tests.
    signal (SIGHUP, SIG_DFL);
    signal (SIGINT, SIG_DFL);
    signal (SIGTERM, SIG_DFL);
}

TEST_F (Render, DoubleDashEndsTheOptionsAndPipesAreNoInput)
{
    writeWav (file ("in.wav"), program (2, 4800, 48000.0), 48000.0);
    const auto previous = juce::File::getCurrentWorkingDirectory();
    // Working inside the test folder lets the names be relative, as typed.
    folder.setAsCurrentWorkingDirectory();
    // After --, -x.wav is taken as the output file, not as an option.
    EXPECT_EQ (run ({ "in.wav", "--", "-x.wav" }), 0) << err.str();
    EXPECT_TRUE (file ("-x.wav").existsAsFile());
    // Without --, -x.wav reads as an option and is refused with exit 2.
    EXPECT_EQ (run ({ "in.wav", "-x.wav" }), 2);
    previous.setAsCurrentWorkingDirectory();

    // A pipe with no writer would hold the reader forever; it is refused before it is opened.
    ASSERT_EQ (::mkfifo (file ("pipe.wav").getFullPathName().toRawUTF8(), 0600), 0);
    // A named pipe as input fails with exit 1.
    EXPECT_EQ (run ({ file ("pipe.wav").getFullPathName(), file ("out.wav").getFullPathName() }), 1);
    EXPECT_TRUE (juce::String (err.str()).contains ("is not a regular file")) << err.str();
}

TEST_F (Render, ShowPresetPrintsWhatThePlugInApplies)
{
    // For each factory preset, a plug-in with drive set to 17 has the preset applied. Every line
    // --show-preset prints must then match the plug-in's own text for that parameter.
    for (int index = 0; index < (int) factoryPresets().size(); ++index)
    {
        const auto& preset = factoryPresets()[(size_t) index];
        OrvanProcessor plugIn;
        setParam (plugIn, ParamID::drive, 17.0f); // a value every preset must replace
        plugIn.getSession().getPresetManager().applyFactoryPreset (index);
        // --show-preset takes the preset's name as it appears in factoryPresets.
        ASSERT_EQ (run ({ "--show-preset", preset.name }), 0) << err.str();
        const auto lines = juce::StringArray::fromLines (juce::String (out.str()).trim());
        int shown = 0;
        for (const auto& line : lines)
        {
            // Each line has three tab-separated fields: the parameter id first and the value text
            // third.
            const auto fields = juce::StringArray::fromTokens (line, "\t", "");
            ASSERT_EQ (fields.size(), 3) << line;
            auto* parameter = plugIn.getParameters().getParameter (fields[0]);
            ASSERT_NE (parameter, nullptr) << line;
            const auto expected = parameter->getCurrentValueAsText();
            // The texts are compared without regard to case.
            EXPECT_TRUE (expected.equalsIgnoreCase (fields[2])) << preset.name << ": " << line << " (plug-in: " << expected << ")";
            ++shown;
        }
        EXPECT_EQ (shown, numParameters - 3) << preset.name; // all but the three listening switches
    }
    EXPECT_EQ (run ({ "--show-preset", "No Such Preset" }), 2);
    EXPECT_TRUE (juce::String (err.str()).contains ("unknown preset")) << err.str();
    EXPECT_EQ (run ({ "--list-presets" }), 0);
    // The list gives each preset's name, then its description after a tab.
    EXPECT_TRUE (juce::String (out.str()).contains ("Drill - Duro\tthe clipper alone, hard")) << out.str();
}

TEST_F (Render, ListsOnlyRegularFilesAsPresets)
{
    const auto presets = PresetManager::presetsFolder();
    ASSERT_TRUE (presets.createDirectory());
    // A regular preset file, a named pipe and a link to /dev/zero sit in the presets folder. Only
    // the regular file may be listed; a read of the pipe can wait for a writer, and a read of
    // /dev/zero never ends.
    ASSERT_TRUE (presets.getChildFile ("Real.zelp").replaceWithText ("<ZELPRESET/>"));
    ASSERT_EQ (::mkfifo (presets.getChildFile ("Pipe.zelp").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ (::symlink ("/dev/zero", presets.getChildFile ("Device.zelp").getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (run ({ "--list-presets" }), 0);
    const juce::String listed (out.str());
    EXPECT_TRUE (listed.contains ("Real.zelp"));
    EXPECT_FALSE (listed.contains ("Pipe.zelp") || listed.contains ("Device.zelp")) << listed;
    // The three entries are removed so that later tests see the folder without them.
    for (auto* name : { "Real.zelp", "Pipe.zelp", "Device.zelp" })
        presets.getChildFile (name).deleteFile();
}

TEST_F (Render, TheManualPageAndHelpListTheSameOptions)
{
    // The page's option list: each ".TP" entry starts with the option in bold.
    const auto page = juce::File (ORVAN_SOURCE_DIR).getChildFile ("docs/man/orvan-render.1");
    ASSERT_TRUE (page.existsAsFile());
    juce::StringArray inPage;
    const auto lines = juce::StringArray::fromLines (page.loadFileAsString());
    // The loop stops one line early, since each .TP is read together with the line after it.
    for (int i = 0; i + 1 < lines.size(); ++i)
        if (lines[i] == ".TP" && (lines[i + 1].startsWith (".B ") || lines[i + 1].startsWith (".BI ")))
        {
            // Takes the first word after the macro and turns the page's \- escapes into dashes, so
            // ".B \-\-quiet" gives --quiet.
            const auto option = lines[i + 1].fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false).replace ("\\-", "-");
            // Entries that do not start with a dash are skipped.
            if (option.startsWith ("-"))
                inPage.add (option);
        }

    // The help text's: every long option it names.
    juce::StringArray inHelp;
    // The usage text is split on spaces and the punctuation of usage lines, and a token such as
    // --format=FORMAT counts once, as --format.
    for (const auto& token : juce::StringArray::fromTokens (render::usageText(), " \n|[]():;,", ""))
        if (token.startsWith ("--"))
            inHelp.addIfNotAlreadyThere (token.upToFirstOccurrenceOf ("=", false, false));

    // sort (false) sorts with case counted; the page, the help and optionNames must list the same
    // options.
    auto sorted = [] (juce::StringArray a) { a.sort (false); return a; };
    // optionNames is the renderer's own list and serves as the expected one.
    const auto expected = sorted (render::optionNames()).joinIntoString (" ");
    EXPECT_EQ (sorted (inPage).joinIntoString (" "), expected);
    EXPECT_EQ (sorted (inHelp).joinIntoString (" "), expected);
}

// A broken file can hold infinity or NaN. They are rendered and measured as the chain hears them, as
// silence, counted and said; the figures stay numbers, the picture is drawn, and the JSON is JSON.
TEST_F (Render, SamplesThatAreNoNumberAreSilenceAndSaidSo)
{
    // Positive infinity, negative infinity and NaN, each placed in one sample of each channel.
    const float notNumbers[] = { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN() };
    for (const float bad : notNumbers)
    {
        SCOPED_TRACE (bad);
        auto audio = program (2, 48000, 48000.0);
        audio.setSample (0, 1000, bad);
        audio.setSample (1, 20000, bad);
        writeWav (file ("in.wav"), audio, 48000.0);
        ASSERT_EQ (run ({ file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName(), "--plot", "--json", "--quiet" }), 0)
            << err.str();
        const auto json = juce::JSON::parse (juce::String (out.str()));
        ASSERT_TRUE (json.isObject()) << out.str();
        // Both bad samples are counted, one per channel.
        EXPECT_EQ ((int) json["input_non_finite_samples"], 2);
        // Every one of these figures stays a double in the JSON, for input and output alike, even
        // though the input held non-finite samples.
        for (const auto* key : { "input_integrated_lufs", "input_peak_dbfs", "input_true_peak_dbtp", "integrated_lufs", "true_peak_dbtp" })
            EXPECT_TRUE (json[key].isDouble()) << key << ": " << out.str();
        // --plot without a name draws out.png beside out.wav.
        EXPECT_TRUE (file ("out.png").existsAsFile());
        EXPECT_TRUE (juce::String (err.str()).contains ("2 samples that are no finite number")) << err.str();
        const auto rendered = readAudio (file ("out.wav"));
        // No non-finite sample reaches the written file.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < rendered.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (rendered.getSample (ch, i)));
    }
}

TEST_F (Render, SilenceHasNoLoudnessToStreamAndJsonSaysFailuresToo)
{
    // One second of digital silence, stereo at 48 kHz.
    juce::AudioBuffer<float> silence (2, 48000);
    silence.clear();
    writeWav (file ("silence.wav"), silence, 48000.0);
    ASSERT_EQ (run ({ file ("silence.wav").getFullPathName(), file ("out.wav").getFullPathName(), "--json", "--quiet" }), 0);
    const auto json = juce::JSON::parse (juce::String (out.str()));
    EXPECT_TRUE (json["streaming_14_gain_db"].isVoid()) << out.str(); // null: nothing to turn up by 56 dB
    ASSERT_EQ (run ({ file ("silence.wav").getFullPathName(), file ("out.wav").getFullPathName() }), 0);
    // Without --json, the text calls the file silent.
    EXPECT_TRUE (juce::String (out.str()).contains ("silent")) << out.str();

    // A render that fails still answers --json with one object, as a batch does.
    ASSERT_TRUE (file ("notes.wav").replaceWithText ("not audio"));
    // An unreadable input fails with exit 1, and --json still prints one object whose error field
    // says why.
    EXPECT_EQ (run ({ file ("notes.wav").getFullPathName(), file ("out2.wav").getFullPathName(), "--json" }), 1);
    const auto failed = juce::JSON::parse (juce::String (out.str()));
    EXPECT_TRUE (failed["error"].toString().contains ("cannot read")) << out.str();
}

// The report measures the samples the file holds, in every format: where a fixed-point format clips
// at full scale or rounds, the figures are those of what it holds, not of what the render asked for.
TEST_F (Render, TheReportedFiguresAreThoseOfTheWrittenFile)
{
    // Two seconds, rendered at output 0 and 12 into seven formats: 14 renders, each checked
    // against its own written file.
    writeWav (file ("in.wav"), program (2, 96000, 48000.0), 48000.0);
    const std::pair<const char*, const char*> formats[] = { { "wav16", "out.wav" },   { "wav24", "out.wav" },
                                                            { "wav32f", "out.wav" },  { "flac16", "out.flac" },
                                                            { "flac24", "out.flac" }, { "aiff16", "out.aiff" },
                                                            { "aiff24", "out.aiff" } };
    for (const auto* output : { "0", "12" })
        for (const auto& [format, name] : formats)
        {
            SCOPED_TRACE (juce::String (format) + ", output " + output);
            ASSERT_EQ (run ({ file ("in.wav").getFullPathName(), file (name).getFullPathName(), "--format", format, "--set",
                              juce::String ("output=") + output, "--json", "--quiet" }),
                       0)
                << err.str();
            const auto reported = juce::JSON::parse (juce::String (out.str()));
            const auto written = readAudio (file (name));
            const auto x = signalOf (written);
            // The integrated loudness must match the file as read back to within 0.02 LU, so
            // rounding and clipping count.
            EXPECT_NEAR ((double) reported["integrated_lufs"], test::bs1770Integrated ({ x }, 48000.0), 0.02);
            // Held at full scale, the waveform between its samples is far from any meter's: there the
            // finest reference judges (a 4x meter reads up to 0.2 dB low, libebur128's 0.8 dB here).
            const double truePeak = (double) reported["true_peak_dbtp"];
            // At output 0 the test's BS.1770 meter judges, to within 0.05 dB.
            if (juce::String (output) == "0")
                EXPECT_NEAR (truePeak, juce::Decibels::gainToDecibels (test::bs1770TruePeak (x, 48000.0)), 0.05);
            else
                EXPECT_NEAR (truePeak, juce::Decibels::gainToDecibels (std::max (test::referenceTruePeak (x[0]), test::referenceTruePeak (x[1]))),
                             0.2);
            // The sample peak is the larger of both channels' magnitudes as read from disk.
            EXPECT_NEAR ((double) reported["output_peak_dbfs"],
                         juce::Decibels::gainToDecibels (std::max (written.getMagnitude (0, 0, written.getNumSamples()),
                                                                   written.getMagnitude (1, 0, written.getNumSamples()))),
                         0.01);
            // Analysing the written file must give, digit for digit, the same text for each figure
            // as the render's report.
            ASSERT_EQ (run ({ "--analyze", file (name).getFullPathName(), "--json" }), 0);
            const auto analyzed = juce::JSON::parse (juce::String (out.str()));
            for (const auto* key : { "integrated_lufs", "true_peak_dbtp", "loudness_range_lu", "max_momentary_lufs" })
                EXPECT_EQ (reported[key].toString(), analyzed[key].toString()) << key;
            // wav16, wav24 and wav32f share out.wav, so each file is removed before the next
            // format writes its own.
            file (name).deleteFile();
        }
}
