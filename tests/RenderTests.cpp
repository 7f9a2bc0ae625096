#include "Renderer.h"
#include "TestHelpers.h"
#include "state/Parameters.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <sstream>
#include <sys/resource.h>

using namespace orvan;

namespace
{
class Render : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("orvan-render");
        folder.createDirectory();
    }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    void writeWav (const juce::File& f, const juce::AudioBuffer<float>& audio, double sampleRate)
    {
        f.deleteFile(); // an output stream appends to an existing file
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (f.createOutputStream().release(), sampleRate, (unsigned) audio.getNumChannels(), 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    juce::AudioBuffer<float> readAudio (const juce::File& f, double* sampleRate = nullptr)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (f));
        if (reader == nullptr)
            return {};
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        if (sampleRate != nullptr)
            *sampleRate = reader->sampleRate;
        return audio;
    }

    int run (juce::StringArray args, bool onATerminal = false)
    {
        out.str ({});
        err.str ({});
        return render::run (args, out, err, onATerminal);
    }

    juce::AudioBuffer<float> program (int channels, int samples, double sampleRate)
    {
        juce::AudioBuffer<float> audio (channels, samples);
        for (int ch = 0; ch < channels; ++ch)
        {
            const auto n = test::noise (samples, 0.3f, (unsigned) ch + 1);
            const auto s = test::sine (samples, 220.0 * (ch + 1), sampleRate, 0.6f);
            for (int i = 0; i < samples; ++i)
                audio.setSample (ch, i, n[(size_t) i] + s[(size_t) i]);
        }
        return audio;
    }

    juce::StringArray folderContents() const
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    juce::File folder;
    std::ostringstream out, err;
};
} // namespace

TEST_F (Render, MatchesTheProcessorSampleForSample)
{
    const double sr = 44100.0;
    const auto input = program (2, 44100 * 2, sr);
    writeWav (file ("in.wav"), input, sr);
    ASSERT_EQ (run ({ file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName(), "--preset", "Master Suave",
                      "--set", "drive=6", "--set", "shape=Redondo", "--format", "wav32f", "--block", "300", "--quiet" }),
               0)
        << err.str();

    OrvanProcessor direct;
    direct.getPresetManager().applyFactoryPreset (2);
    test::setParam (direct, ParamID::drive, 6.0f);
    test::setParam (direct, ParamID::shape, 2.0f);
    direct.setRateAndBufferSizeDetails (sr, 300);
    direct.prepareToPlay (sr, 300);
    const int latency = direct.getLatencySamples();
    std::vector<std::vector<float>> padded (2);
    for (int ch = 0; ch < 2; ++ch)
    {
        padded[(size_t) ch].assign (input.getReadPointer (ch), input.getReadPointer (ch) + input.getNumSamples());
        padded[(size_t) ch].resize ((size_t) (input.getNumSamples() + latency), 0.0f);
    }
    const auto expected = test::processSignal (direct, padded, 300);

    const auto rendered = readAudio (file ("out.wav"));
    ASSERT_EQ (rendered.getNumSamples(), input.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < rendered.getNumSamples(); ++i)
            ASSERT_EQ (rendered.getSample (ch, i), expected[(size_t) ch][(size_t) (i + latency)]) << ch << " " << i;
}

TEST_F (Render, BypassRenderIsTheInputExactly)
{
    for (int channels : { 1, 2 })
    {
        const auto input = program (channels, 30000, 48000.0);
        writeWav (file ("in.wav"), input, 48000.0);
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
        const auto json = juce::JSON::parse (juce::String (out.str()));
        ASSERT_TRUE (json.isObject()) << out.str();
        for (auto* key : { "input_peak_dbfs", "output_peak_dbfs", "true_peak_dbtp", "max_reduction_db", "short_term_lufs",
                           "integrated_lufs" })
            EXPECT_TRUE (json.hasProperty (key)) << key;
        EXPECT_LE ((double) json["output_peak_dbfs"], -0.09);
    }
}

TEST_F (Render, BadInputFailsWithAMessageAndLeavesNothing)
{
    writeWav (file ("in.wav"), program (2, 4800, 48000.0), 48000.0);
    writeWav (file ("three.wav"), program (3, 4800, 48000.0), 48000.0);
    writeWav (file ("slow.wav"), program (2, 4000, 4000.0), 4000.0);
    ASSERT_TRUE (file ("text.wav").replaceWithText ("not audio"));
    ASSERT_TRUE (file ("old.wav").replaceWithText ("old"));
    const auto in = file ("in.wav").getFullPathName();
    const auto oldOut = file ("old.wav").getFullPathName();

    struct Case
    {
        juce::StringArray args;
        const char* message;
        int code;
    };
    const Case cases[] = {
        { { file ("missing.wav").getFullPathName(), oldOut }, "does not exist", 1 },
        { { file ("text.wav").getFullPathName(), oldOut }, "not a WAV, AIFF or FLAC file", 1 },
        { { file ("three.wav").getFullPathName(), oldOut }, "3 channels", 1 },
        { { in, oldOut, "--preset", "No Such Preset" }, "unknown preset", 1 },
        { { in, oldOut, "--preset", file ("nothing.zelp").getFullPathName() }, "does not exist", 1 },
        { { in, oldOut, "--preset", file ("text.wav").getFullPathName() }, "not an ORVAN preset file", 1 },
        { { in, oldOut, "--set", "loudness=3" }, "unknown parameter 'loudness'", 1 },
        { { in, oldOut, "--set", "drive=loud" }, "cannot read 'loud'", 1 },
        { { in, oldOut, "--set", "shape=Square" }, "cannot read 'Square'", 1 },
        { { in, oldOut, "--set", "drive=1e2" }, "cannot read '1e2' as a value for drive", 1 },
        { { in, oldOut, "--set", "attack=x5" }, "cannot read 'x5' as a value for attack", 1 },
        { { file ("slow.wav").getFullPathName(), oldOut }, "sample rate of 4000 Hz", 1 },
        { { in, folder.getChildFile ("no/such/out.wav").getFullPathName() }, "output folder", 1 },
        { { in, oldOut, "--format", "mp3" }, "unknown output format", 2 },
        { { in, oldOut, "--block", "0" }, "--block", 2 },
        { { in }, "need an input and an output", 2 },
        { { in, oldOut, "--frobnicate" }, "unknown option", 2 },
    };
    const auto before = folderContents();
    for (const auto& c : cases)
    {
        EXPECT_EQ (run (c.args), c.code) << c.args.joinIntoString (" ");
        EXPECT_TRUE (juce::String (err.str()).contains (c.message)) << err.str();
        const auto message = err.str();
        EXPECT_EQ (std::count (message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_EQ (folderContents(), before) << c.args.joinIntoString (" ");
        EXPECT_EQ (file ("old.wav").loadFileAsString(), "old");
    }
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
    const Case cases[] = {
        { "a.wav", nullptr, "WAV file" },      { "a.WAV", "wav32f", "WAV file" },  { "a.wav", "flac24", nullptr },
        { "a.flac", nullptr, "FLAC file" },    { "a.flac", "flac24", "FLAC file" }, { "a.flac", "wav24", nullptr },
        { "a.aiff", nullptr, "AIFF file" },    { "a.aif", "aiff24", "AIFF file" },  { "a.aif", "wav32f", nullptr },
        { "a.mp3", nullptr, nullptr },         { "noextension", nullptr, nullptr }, { "a.wav", "aiff24", nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.output) + " " + (c.format ? c.format : "-"));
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
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file (c.output)));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->getFormatName(), c.expectedFormat);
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
    limited.rlim_cur = (rlim_t) fullSize - 16;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);
    const int code = run ({ file ("in.wav").getFullPathName(), file ("old.wav").getFullPathName() });
    setrlimit (RLIMIT_FSIZE, &saved);
    signal (SIGXFSZ, previousHandler);

    EXPECT_EQ (code, 1);
    EXPECT_TRUE (juce::String (err.str()).contains ("failed")) << err.str();
    EXPECT_EQ (file ("old.wav").loadFileAsString(), "old");
    EXPECT_EQ (folderContents(), juce::StringArray ({ "in.wav", "old.wav", "sized.wav" }));
}

TEST_F (Render, AnInterruptedRenderLeavesNothing)
{
    writeWav (file ("in.wav"), program (2, 48000, 48000.0), 48000.0);
    ASSERT_TRUE (file ("old.wav").replaceWithText ("old"));
    const std::atomic<bool> stop { true }; // Ctrl-C arrived
    EXPECT_EQ (render::run ({ file ("in.wav").getFullPathName(), file ("old.wav").getFullPathName() }, out, err, false, &stop),
               130);
    EXPECT_TRUE (juce::String (err.str()).contains ("interrupted")) << err.str();
    EXPECT_EQ (file ("old.wav").loadFileAsString(), "old");
    EXPECT_EQ (folderContents(), juce::StringArray ({ "in.wav", "old.wav" }));
}

TEST_F (Render, JsonNumbersHaveTwoDecimals)
{
    writeWav (file ("in.wav"), program (2, 9600, 48000.0), 48000.0);
    ASSERT_EQ (run ({ file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName(), "--json" }), 0);
    const auto parsed = juce::JSON::parse (juce::String (out.str()));
    ASSERT_TRUE (parsed.isObject()) << out.str();
    for (auto* key : { "input_peak_dbfs", "output_peak_dbfs", "true_peak_dbtp", "max_reduction_db", "short_term_lufs", "integrated_lufs" })
        EXPECT_TRUE (parsed.hasProperty (key)) << key;
    // Every number is written with exactly two decimals.
    const auto text = juce::String (out.str());
    for (const auto& token : juce::StringArray::fromTokens (text.removeCharacters ("{}\"\n"), ", ", ""))
    {
        if (token.containsAnyOf ("0123456789"))
        {
            EXPECT_EQ (token.fromLastOccurrenceOf (".", false, false).length(), 2) << token;
        }
    }
}

TEST_F (Render, ListsAndHelp)
{
    EXPECT_EQ (run ({ "--list-presets" }), 0);
    EXPECT_TRUE (juce::String (out.str()).contains ("Loudness Maximo"));
    EXPECT_EQ (run ({ "--list-params" }), 0);
    EXPECT_EQ (juce::StringArray::fromLines (juce::String (out.str()).trim()).size(), numParameters);
    EXPECT_EQ (run ({ "--help" }), 0);
    EXPECT_TRUE (juce::String (out.str()).contains ("usage: orvan-render"));
}

TEST_F (Render, LaterOptionsWin)
{
    writeWav (file ("in.wav"), program (2, 9600, 48000.0), 48000.0);
    const auto in = file ("in.wav").getFullPathName();
    auto renderWith = [&] (juce::StringArray options) {
        juce::StringArray args { in, file ("out.wav").getFullPathName(), "--format", "wav32f" };
        args.addArray (options);
        EXPECT_EQ (run (args), 0) << err.str();
        return readAudio (file ("out.wav"));
    };
    auto same = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b) {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                if (a.getSample (ch, i) != b.getSample (ch, i))
                    return false;
        return true;
    };
    const auto presetOnly = renderWith ({ "--preset", "Loudness Maximo" });
    // A preset after a setting replaces it; a setting after the preset changes it.
    EXPECT_TRUE (same (renderWith ({ "--set", "drive=0", "--preset", "Loudness Maximo" }), presetOnly));
    EXPECT_FALSE (same (renderWith ({ "--preset", "Loudness Maximo", "--set", "drive=0" }), presetOnly));
    EXPECT_TRUE (same (renderWith ({ "--set", "drive=2", "--set", "drive=0", "--preset", "Loudness Maximo" }), presetOnly));
}

TEST_F (Render, ProgressBarOnlyOnATerminalForLongFilesAndNeverWhenQuiet)
{
    const double sr = 8000.0; // a long file that renders quickly
    writeWav (file ("long.wav"), program (1, (int) (6.0 * sr), sr), sr);
    writeWav (file ("short.wav"), program (1, (int) (2.0 * sr), sr), sr);
    struct Case
    {
        const char* input;
        bool terminal, quiet, bar;
    };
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
        EXPECT_EQ (shown.contains ("100%"), c.bar) << c.input << " terminal " << c.terminal << " quiet " << c.quiet;
        if (! c.bar)
        {
            EXPECT_TRUE (shown.isEmpty()) << shown;
        }
    }
}
