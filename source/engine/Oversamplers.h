#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>

namespace orvan
{
/** Slots of the clipper's oversamplers: 0 none, 1..3 JUCE's 2x, 4x and 8x (the `os` choices), and "Auto". */
constexpr int autoOversamplingSlot = 4, oversamplingSlots = 5;

/** The slot for the `os` choice at a rate; any choice but 1..3 is "Auto", which needs no
    oversampling above 400 kHz (slot 0). */
int oversamplingIndexFor (int osChoice, double sampleRate) noexcept;

/** "Auto" at a rate up to 400 kHz: JUCE's stages for the rate's band (4x up to 50 kHz, 2x above),
    and the factor by which the refined clipper raises the rate again where it clips, so that the
    clipper works at 705.6 or 768 kHz whatever the rate: 16x up to 50 kHz, 8x up to 100 kHz, 4x up
    to 200 kHz, 2x above. */
struct AutoOversampling
{
    int juceStages = 2, refineFactor = 4;
};
AutoOversampling autoOversamplingFor (double sampleRate) noexcept;

/** The clipper's oversampler with `stages` half-band stages (1..3), maximum quality, integer latency. */
std::unique_ptr<juce::dsp::Oversampling<float>> makeClipperOversampler (int stages, int maxBlockSize);

/** The true-peak meter's 4x oversampler (normal quality, integer latency). */
std::unique_ptr<juce::dsp::Oversampling<float>> makeTruePeakOversampler (int maxBlockSize);
} // namespace orvan
