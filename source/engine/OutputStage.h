#pragma once

#include "engine/Biquad.h"
#include "engine/ClipCurves.h"
#include "engine/Metering.h"
#include "engine/ReferenceDelay.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace orvan
{
/** What follows the clipper, up to the safety limiter: mid/side decoding, the tape DC blocker, the
    dry and driven references lined up with the processed signal (and given the glue's band-split
    phase in Master Limpio), the meter taps, delta, mix, level match and bypass. It writes the pair
    that goes on to the safety limiter and, per sample, the gain that follows the limiter (output
    gain times level match). The references' delay is the clipper's own, so it adds no latency. */
class OutputStage
{
public:
    struct Settings
    {
        bool midSide = false, tape = false, master = true, delta = false, match = false, bypass = false;
        bool clippingActive = false; // the clipper worked in this block (the waveform's clip marks)
    };

    /** Sizes everything; the smoothers start at these values without a ramp. */
    void prepare (double sampleRate, int maxBlockSize, float mix, float outputGain);

    /** Lines the references up with a processed signal delayed by this many samples. */
    void setReferenceDelay (int samples) noexcept;

    /** New targets for the block (30 ms ramps). */
    void setTargets (float mix, float outputGain) noexcept;

    /** processed: the clipper's output (L/R, or M/S); dry, driven: the block's input and driven signal.
        Fills output (the pair for the safety limiter) and finalGains; taps and meters get the meter
        taps of this stretch. */
    void process (const juce::AudioBuffer<float>& processed, const juce::AudioBuffer<float>& dry,
                  juce::AudioBuffer<float>& driven, juce::AudioBuffer<float>& output, int numSamples,
                  const Settings& s, BlockTaps& taps, Metering& meters) noexcept;

    /** After the safety limiter, per sample: the output gain, times the level match while it runs. */
    const float* getFinalGains() const noexcept { return finalGains.getReadPointer (0); }

private:
    void alignReferences (const juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& driven, int numSamples,
                          bool master) noexcept;

    ReferenceDelay dryDelay, drivenDelay;
    AllPassNetwork dryPhase, drivenPhase;
    TapeDcBlocker dcBlocker;
    juce::AudioBuffer<float> delayedDry, phasedDry, finalGains;

    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    Smoother mixAmount, outputGain, matchGain;
    double inputMeanSquare = 0.0, outputMeanSquare = 0.0;
};
} // namespace orvan
