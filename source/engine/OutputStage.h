#pragma once

#include "engine/AllPassNetwork.h"
#include "engine/ClipCurves.h"
#include "engine/HalfBandOversampler.h"
#include "engine/Oversamplers.h"
#include "engine/Metering.h"
#include "engine/ReferenceDelay.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace orvan
{
/** What follows the clipper, up to the safety limiter: mid/side decoding, the tape DC blocker, the
    dry and driven references lined up with the processed signal, the meter taps, delta, mix, level
    match and bypass. It writes the pair that goes on to the safety limiter and, per sample, the gain
    that follows the limiter (output gain times level match).

    The references take the look-ahead's delay and then the response of the oversampler in use (its
    filters without the clip, and its fractional delay) and, in Master Limpio, the glue's band-split
    phase: delta and mix then meet the processed signal in phase at every frequency. Bypass plays
    the input delayed by the whole clipper delay, untouched. None of this adds latency. */
class OutputStage
{
public:
    struct Settings
    {
        bool midSide = false, tape = false, master = true, delta = false, match = false, bypass = false;
        bool original = false; // the input at the master's loudness, for comparing
        bool clippingActive = false; // the clipper worked in this block (the waveform's clip marks)
    };

    using Oversamplers = std::array<HalfBandOversampler, oversamplingSlots>;

    /** Sizes everything and designs the references' filters for each prepared oversampler (index 0,
        no oversampling, stays unused); the smoothers start at these values without a ramp. */
    void prepare (double sampleRate, int maxBlockSize, float mix, float outputGain, const Oversamplers& oversamplers);

    /** Lines the references up with the clipper's output: the look-ahead's delay, then the
        oversampler of this index (0: none) with its latency in whole samples. */
    void setAlignment (int lookAheadDelay, int oversamplingIndex, int oversamplerLatency) noexcept;

    /** New targets for the block (30 ms ramps). */
    void setTargets (float mix, float outputGain) noexcept;

    /** Clears every delay and filter and ends the ramps at their targets. */
    void reset() noexcept;

    /** processed: the clipper's output (L/R, or M/S); dry, driven: the block's input and driven signal.
        Fills output (the pair for the safety limiter) and finalGains; taps and meters get the meter
        taps of this stretch. */
    void process (const juce::AudioBuffer<float>& processed, const juce::AudioBuffer<float>& dry,
                  juce::AudioBuffer<float>& driven, juce::AudioBuffer<float>& output, int numSamples,
                  const Settings& s, BlockTaps& taps, Metering& meters) noexcept;

    /** The output gain the smoother is heading for. */
    float getOutputGainTarget() const noexcept { return outputGain.getTargetValue(); }

    /** After the safety limiter, per sample: the output gain, times the level match while it runs. */
    const float* getFinalGains() const noexcept { return finalGains.getReadPointer (0); }

private:
    void alignReferences (const juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& driven, int numSamples,
                          bool master, bool dryWanted, bool drivenWanted) noexcept;
    /** The clipper's output as left and right: mid/side decoded, through the tape DC blocker. */
    void decode (const juce::AudioBuffer<float>& processed, float* left, float* right, int numSamples,
                 const Settings& s) noexcept;
    void mixWithDry (float* left, float* right, int numSamples) noexcept;
    double meanSquareStep (double meanSquare, float left, float right) const noexcept;
    /** The level match's powers, and the gains that follow the safety limiter. */
    void levelAndGains (const juce::AudioBuffer<float>& dry, const float* left, const float* right, int numSamples,
                        const Settings& s) noexcept;

    ReferenceDelay dryDelay, drivenDelay, bypassDelay;
    std::array<OversamplerResponse, oversamplingSlots> dryResponses, drivenResponses;
    int oversamplingIndex = 0;
    AllPassNetwork dryPhase, drivenPhase;
    TapeDcBlocker dcBlocker;
    juce::AudioBuffer<float> delayedDry, bypassedDry, finalGains, clipAmounts;

    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    Smoother mixAmount, outputGain, matchGain;
    double inputMeanSquare = 0.0, outputMeanSquare = 0.0;
    double meanSquareKeep = 0.0, meanSquareAdd = 0.0; // the level match's power averages, per sample
    bool comparing = false; // the last block played the original
};
} // namespace orvan
