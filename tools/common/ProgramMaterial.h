#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace orvan
{
/** Stereo program-like material: low-passed noise, a kick every half second and a bass line,
    peaking near full scale. Deterministic for a given rate and length. */
juce::AudioBuffer<float> makeProgramMaterial (double sampleRate, double seconds);
} // namespace orvan
