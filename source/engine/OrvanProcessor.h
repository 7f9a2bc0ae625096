#pragma once

#include "engine/ClipCurves.h"
#include "engine/DrumShaper.h"
#include "engine/HalfBandOversampler.h"
#include "engine/LookAheadLimiter.h"
#include "engine/Metering.h"
#include "engine/OutputStage.h"
#include "engine/SafetyLimiter.h"
#include "engine/ThreeBandGlue.h"
#include "engine/ToneStage.h"
#include "engine/WidthStage.h"
#include "state/PluginState.h"
#include "state/PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

/** ORVAN's audio processor: drive, drum shaper, tone and width, the glue compressor and look-ahead
    limiter, the clipper (optionally oversampled), the output stage and the meters; plus the state
    the editor and the host need (parameters, presets, A/B, undo, UI settings). */
class OrvanProcessor : public juce::AudioProcessor,
                       public juce::AsyncUpdater,
                       private juce::AudioProcessorValueTreeState::Listener
{
public:
    OrvanProcessor();
    ~OrvanProcessor() override;

    const juce::String getName() const override { return "ORVAN"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** A host's own bypass still hears the input delayed by the reported latency. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "ORVAN"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    /** Message thread: tells the host the latency of the oversampling factor that `os` selects. */
    void handleAsyncUpdate() override;

    // State for the editor. A host may save or restore the state on another thread while the editor
    // uses A/B, undo or the scale, so these take a lock (never taken by the audio thread).
    juce::AudioProcessorValueTreeState& getParameters() noexcept { return parameters; }
    orvan::PresetManager& getPresetManager() noexcept { return presets; }
    const orvan::PresetManager& getPresetManager() const noexcept { return presets; }
    void toggleAB();
    void pushUndoSnapshot();
    /** The state as an undo step would keep it, for an edit that may turn out to change nothing. */
    juce::String captureUndoSnapshot() const;
    /** Keeps a snapshot from captureUndoSnapshot as the newest undo step. */
    void pushUndoSnapshot (const juce::String& snapshot);
    void undoLast();
    /** An edit the undo button can take back (a preset pick or step): one undo step, only when it
        changes the parameters or the preset name. */
    void editWithUndo (const std::function<void()>& change);
    int getUndoDepth() const;
    juce::String getAbSlot (int index) const;
    int getAbIndex() const;
    float getUiScale() const;
    void setUiScale (float scale);
    int getThemeIndex() const noexcept { return themeIndex; }
    /** Sets the theme and remembers it in tema.txt. */
    void setThemeIndex (int index);

    /** The value entry: parses typed text for a float parameter and sets it, with an undo snapshot
        when the value changes. Returns false (nothing pushed, nothing changed) when the text holds no
        number. */
    bool applyTypedValue (const juce::String& paramId, const juce::String& text);

    // Meters (read-only from the editor).
    const orvan::MeterReadings& getMeters() const noexcept { return meters; }
    /** Oversampling factor in use: 1, 2, 4 or 8. */
    int getOversamplingFactor() const noexcept { return oversamplingFactorShown.load(); }
    /** Clears the peak holds, clip hold and loudness at once; the audio thread follows next block. */
    void resetMeters();
    /** Hands every waiting waveform column to sink (message thread, single reader). */
    template <typename Sink>
    int drainWaveform (Sink&& sink) { return meters.waveform().drain (std::forward<Sink> (sink)); }

    /** Offline rendering, after prepareToPlay: the first `samples` of output (the latency) are thrown
        away, so the output starts abruptly where they end, as a file does. What the safety limiter
        would send out before then is made silence, so that it limits, and the meters measure, the
        waveform that starts there: otherwise the oversampler's ringing before a loud first sample
        is cut off, and the edge left behind reads over the ceiling between samples. */
    void discardOutputStart (juce::int64 samples) noexcept;

    /** Latency in samples of the clipper's oversampler for an index 0..3 (0 when not prepared). */
    int getOversamplerLatency (int index) const noexcept;

    /** Tests only, before prepareToPlay: run the clipper inside JUCE's dsp::Oversampling (the
        reference that ORVAN's own oversampler equals) instead of ORVAN's. */
    void setJuceOversamplingForTesting (bool useJuce) noexcept { juceOversamplingForTesting = useJuce; }

private:
    struct BlockSettings;

    void process (juce::AudioBuffer<float>& buffer, bool forceBypass) noexcept;
    void processPiece (juce::AudioBuffer<float>& buffer, bool forceBypass) noexcept;
    BlockSettings readBlockSettings (bool forceBypass) noexcept;
    void selectOversampling (int index) noexcept;
    void runInputStages (juce::AudioBuffer<float>& buffer, int numSamples, const BlockSettings& s) noexcept;
    void runGlue (int numSamples) noexcept;
    void runLookAhead (int numSamples, const BlockSettings& s) noexcept;
    void runClipper (int numSamples, orvan::ClipContext& context) noexcept;
    void runSafetyAndOutputGain (juce::AudioBuffer<float>& buffer, int numSamples, const BlockSettings& s, float ceiling) noexcept;
    void parameterChanged (const juce::String& parameterId, float newValue) override;
    /** The latency for the current `os` choice at the prepared rate. */
    int latencyForChoice() const noexcept;
    void announceAllParameters();
    int clipperDelayFor (int oversamplingIndex) const noexcept;
    int totalLatencyFor (int oversamplingIndex) const noexcept;

    juce::AudioProcessorValueTreeState parameters;
    orvan::PresetManager presets;
    orvan::StateHistory history;
    float uiScale = 0.0f;
    juce::CriticalSection stateLock; // guards history and uiScale
    int themeIndex = 0;

    /** The parameters' plain values as the audio thread reads them, one member per ID of the same name. */
    struct RawParameters
    {
        std::atomic<float>* drive = nullptr;
        std::atomic<float>* ceiling = nullptr;
        std::atomic<float>* soft = nullptr;
        std::atomic<float>* shape = nullptr;
        std::atomic<float>* output = nullptr;
        std::atomic<float>* mix = nullptr;
        std::atomic<float>* drum = nullptr;
        std::atomic<float>* punch = nullptr;
        std::atomic<float>* attack = nullptr;
        std::atomic<float>* body = nullptr;
        std::atomic<float>* release = nullptr;
        std::atomic<float>* link = nullptr;
        std::atomic<float>* ms = nullptr;
        std::atomic<float>* os = nullptr;
        std::atomic<float>* match = nullptr;
        std::atomic<float>* delta = nullptr;
        std::atomic<float>* bypass = nullptr;
        std::atomic<float>* engine = nullptr;
        std::atomic<float>* glue = nullptr;
        std::atomic<float>* balance = nullptr;
        std::atomic<float>* lowg = nullptr;
        std::atomic<float>* midg = nullptr;
        std::atomic<float>* highg = nullptr;
        std::atomic<float>* air = nullptr;
        std::atomic<float>* width = nullptr;
        std::atomic<float>* clipshare = nullptr;
    };
    RawParameters raw;

    orvan::Metering meters;
    std::atomic<bool> meterResetRequested { false };
    std::atomic<int> oversamplingFactorShown { 4 };
    std::atomic<int> reportedLatency { 0 }; ///< the latency the host has, or is about to be told

    juce::int64 limiterInputsToSilence = 0;
    double preparedSampleRate = 48000.0;
    int preparedBlockSize = 512;

    bool prepared = false;
    std::array<orvan::HalfBandOversampler, 4> oversamplers; // index 0 (no oversampling) stays empty
    int oversamplingIndexInUse = -1;
    bool juceOversamplingForTesting = false;
    std::array<std::unique_ptr<juce::dsp::Oversampling<float>>, 4> juceOversamplers;

    juce::AudioBuffer<float> workBuffer, dryCopy, drivenCopy, outputCopy;
    juce::AudioBuffer<float> glueValues; // per sample: the smoothed glue amount

    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    Smoother driveGain, ceilingGain, glueAmount;

    orvan::DrumShaper drumShaper;
    orvan::ToneStage tone;
    orvan::WidthStage width;
    orvan::ThreeBandGlue glue;
    orvan::LookAheadLimiter lookAhead;
    orvan::OutputStage outputStage;
    orvan::SafetyLimiter safetyLimiter;
    orvan::BlockTaps taps;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvanProcessor)
};
