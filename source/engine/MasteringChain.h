#pragma once

#include "engine/ClipCurves.h"
#include "engine/ClipResidualFilter.h"
#include "engine/DrumShaper.h"
#include "engine/HalfBandOversampler.h"
#include "engine/LookAheadLimiter.h"
#include "engine/Metering.h"
#include "engine/OutputStage.h"
#include "engine/Oversamplers.h"
#include "engine/RefinedClipper.h"
#include "engine/SafetyLimiter.h"
#include "engine/ThreeBandGlue.h"
#include "engine/ToneStage.h"
#include "engine/WidthStage.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>

namespace orvan
{
/** Everything the chain needs to know for a block, as plain values in the units their names give. */
struct ChainSettings
{
    float driveDb = 0.0f;
    float ceilingDb = -0.1f;
    float soft01 = 0.35f;
    int shape = shapeSoft;
    float outputDb = 0.0f;
    float mix01 = 1.0f;
    bool drums = false;
    float punchDb = 0.0f, attackMs = 8.0f, bodyDb = 0.0f, releaseMs = 120.0f;
    float link01 = 1.0f;
    bool midSide = false;
    int oversamplingChoice = 0; // 0 "Auto", 1 2x, 2 4x, 3 8x
    bool match = false, delta = false, bypass = false;
    /** Comparing: the input plays untouched, delayed like bypass, at the loudness the master has
        (the level match turned around), so that louder never wins a comparison by itself. */
    bool original = false;
    bool masterEngine = true; // "Master Limpio"; false is the plain clipper
    float glue01 = 0.5f;
    ToneSettings tone;
    float width01 = 0.0f;
    float clipShareDb = 1.0f;
};

/** The mastering chain in order: drive and drum shaper, tone and width, the three-band glue and the
    look-ahead limiter, the clipper (oversampled), the output stage with mix, delta and loudness
    match, the true-peak safety limiter and the meters. It knows nothing of hosts or parameters. */
class MasteringChain
{
public:
    MasteringChain();

    /** Allocates everything; the smoothers start at these settings without a ramp. */
    void prepare (double sampleRate, int maxBlockSize, const ChainSettings& settings);

    /** Forgets all audio heard so far: after it, silence in gives exact silence out. */
    void reset() noexcept;

    /** One block of any length, in place (mono or stereo). Never allocates. */
    void process (juce::AudioBuffer<float>& buffer, const ChainSettings& settings) noexcept;

    bool isPrepared() const noexcept { return prepared; }
    double getSampleRate() const noexcept { return sampleRate; }

    /** The whole chain's latency in samples for an oversampling choice at the prepared rate. */
    int latencyFor (int oversamplingChoice) const noexcept;
    /** Latency in samples of the clipper's oversampler for an index 0..3 (0 when not prepared). */
    int getOversamplerLatency (int index) const noexcept;

    /** Offline rendering: the first `samples` of output (the latency) are thrown away, so the output
        starts abruptly where they end, as a file does. What the safety limiter would send out before
        then is made silence, so that it limits, and the meters measure, the waveform that starts
        there: otherwise the oversampler's ringing before a loud first sample is cut off, and the edge
        left behind reads over the ceiling between samples. */
    void discardOutputStart (juce::int64 samples) noexcept;

    // Meters (read-only from the editor).
    const MeterReadings& getMeters() const noexcept { return meters; }
    /** Oversampling factor in use: 1 to 16. */
    int getOversamplingFactor() const noexcept { return oversamplingFactorShown.load(); }
    /** Clears the peak holds, clip hold and loudness at once; the audio thread follows next block. */
    void resetMeters();
    template <typename Sink>
    int drainWaveform (Sink&& sink) { return meters.waveform().drain (std::forward<Sink> (sink)); }

    /** Tests only, before prepare: run the clipper inside JUCE's dsp::Oversampling (the reference
        that our own oversampler equals) instead of ours. */
    void setJuceOversamplingForTesting (bool useJuce) noexcept { juceOversamplingForTesting = useJuce; }

private:
    struct BlockPlan;

    void processPiece (juce::AudioBuffer<float>& buffer, const ChainSettings& settings) noexcept;
    BlockPlan planBlock (const ChainSettings& settings) noexcept;
    void selectOversampling (int index) noexcept;
    void runInputStages (juce::AudioBuffer<float>& buffer, int numSamples, const BlockPlan& plan) noexcept;
    void runGlue (int numSamples) noexcept;
    void runLookAhead (int numSamples, const BlockPlan& plan) noexcept;
    void runClipper (int numSamples, ClipContext& context) noexcept;
    /** The clipper over the work buffer, inside the oversampler in use. */
    void clipAtRate (int numSamples, ClipContext& context) noexcept;
    void runSafetyAndOutputGain (juce::AudioBuffer<float>& buffer, int numSamples, const BlockPlan& plan,
                                 float ceiling) noexcept;
    int clipperDelayFor (int oversamplingIndex) const noexcept;

    double sampleRate = 48000.0;
    int maxBlock = 512;
    bool prepared = false;

    Metering meters;
    std::atomic<bool> meterResetRequested { false };
    std::atomic<int> oversamplingFactorShown { 4 };
    juce::int64 limiterInputsToSilence = 0;

    std::array<HalfBandOversampler, oversamplingSlots> oversamplers; // index 0 (no oversampling) stays empty
    int oversamplingIndexInUse = -1;
    bool juceOversamplingForTesting = false;
    std::array<std::unique_ptr<juce::dsp::Oversampling<float>>, oversamplingSlots> juceOversamplers;

    juce::AudioBuffer<float> workBuffer, dryCopy, drivenCopy, outputCopy;
    juce::AudioBuffer<float> clipInput; // the work buffer as it went into the clipper, for the residual filter
    juce::AudioBuffer<float> glueValues; // per sample: the smoothed glue amount
    juce::AudioBuffer<float> inputGainValues; // per sample: the drive times the drum shaper's gain

    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    Smoother driveGain, ceilingGain, glueAmount;

    DrumShaper drumShaper;
    ToneStage tone;
    WidthStage width;
    ThreeBandGlue glue;
    LookAheadLimiter lookAhead;
    ClipResidualFilter clipResidual;
    ClipDcBalance clipBalance;
    RefinedClipper refinedClipper; // "Auto": finer where it clips
    OutputStage outputStage;
    SafetyLimiter safetyLimiter;
    BlockTaps taps;

    JUCE_DECLARE_NON_COPYABLE (MasteringChain)
};
} // namespace orvan
