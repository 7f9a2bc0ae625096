#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>

namespace orvan
{
/** Oversampling index 0..3 (factor 1 << index) for the `os` choice at a sample rate; "Auto"
    picks 4x up to 50 kHz, 2x up to 100 kHz and 1x above. */
int oversamplingIndexFor (int osChoice, double sampleRate) noexcept;

/** The clipper's oversampler with `stages` half-band stages (1..3), maximum quality, integer latency. */
std::unique_ptr<juce::dsp::Oversampling<float>> makeClipperOversampler (int stages, int maxBlockSize);

/** The true-peak meter's 4x oversampler (normal quality, integer latency). */
std::unique_ptr<juce::dsp::Oversampling<float>> makeTruePeakOversampler (int maxBlockSize);
} // namespace orvan
