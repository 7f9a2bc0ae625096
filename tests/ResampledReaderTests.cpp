// The converter behind --rate: in time with its input, and the same however it is read.
#include "ResampledReader.h"
#include "TestHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <cmath>

using orvan::render::ResampledReader;

namespace
{
constexpr double pi = 3.14159265358979323846;

/** A stereo 1 kHz sine at 48 kHz as a WAV reader over memory (left and right a quarter cycle apart). */
std::unique_ptr<juce::AudioFormatReader> sineReader (int frames)
{
    juce::AudioBuffer<float> audio (2, frames);
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < 2; ++ch)
            audio.setSample (ch, i, 0.5f * (float) std::sin (2.0 * pi * 1000.0 * i / 48000.0 + ch * pi / 2.0));
    juce::MemoryBlock block;
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::MemoryOutputStream (block, false), 48000.0, 2, 32, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, frames);
    }
    // The stream keeps its own copy of the bytes.
    return std::unique_ptr<juce::AudioFormatReader> (juce::WavAudioFormat().createReaderFor (new juce::MemoryInputStream (block, true), true));
}
} // namespace

TEST (ResampledReader, IsTheSameSineAtTheNewRateInTime)
{
    const int frames = 48000;
    ResampledReader reader (sineReader (frames), frames, 44100.0);
    ASSERT_EQ (reader.lengthInSamples, 44100);
    juce::AudioBuffer<float> out (2, 44100);
    reader.read (&out, 0, 44100, 0, true, true);
    double worst = 0.0;
    for (int i = 1000; i < 43000; ++i) // away from the ends, where the filter sees the cut
        for (int ch = 0; ch < 2; ++ch)
            worst = std::max (worst, std::abs (out.getSample (ch, i) - 0.5 * std::sin (2.0 * pi * 1000.0 * i / 44100.0 + ch * pi / 2.0)));
    EXPECT_LT (20.0 * std::log10 (worst / 0.5), -100.0);
}

TEST (ResampledReader, PiecesSkipsAndRestartsReadAlike)
{
    const int frames = 30000;
    ResampledReader whole (sineReader (frames), frames, 96000.0);
    const int length = (int) whole.lengthInSamples;
    juce::AudioBuffer<float> once (2, length);
    whole.read (&once, 0, length, 0, true, true);

    ResampledReader pieces (sineReader (frames), frames, 96000.0);
    juce::AudioBuffer<float> piece (2, 777);
    for (int start : { 0, 777, 5000, 100, 59000 }) // forward, a skip, back, past the end
    {
        pieces.read (&piece, 0, piece.getNumSamples(), start, true, true);
        for (int i = 0; i < piece.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ (piece.getSample (ch, i), start + i < length ? once.getSample (ch, start + i) : 0.0f) << start << " " << i;
    }
}
