#pragma once

#include "Renderer.h"
#include "TestHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

namespace orvan::test
{
using Signal = std::vector<std::vector<float>>;

/** The channels of a buffer as vectors, as the reference meters take them. */
inline Signal signalOf (const juce::AudioBuffer<float>& audio)
{
    Signal x ((size_t) audio.getNumChannels());
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        x[(size_t) ch].assign (audio.getReadPointer (ch), audio.getReadPointer (ch) + audio.getNumSamples());
    return x;
}

inline juce::AudioBuffer<float> scaled (juce::AudioBuffer<float> audio, float gainDb)
{
    audio.applyGain (std::pow (10.0f, gainDb / 20.0f));
    return audio;
}

/** A temporary folder to render in, with the renderer's output and error text captured. */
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
} // namespace orvan::test

