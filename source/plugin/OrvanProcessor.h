#pragma once

#include "engine/MasteringChain.h"
#include "plugin/InputFeed.h"
#include "state/ParameterTable.h"
#include "state/Session.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

/** The host adapter: reads the parameters into the chain's settings once per block, runs the
    mastering chain, tells the host its latency, and hands the session to the editor. */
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
    /** Hosts call this when they stop processing: nothing heard before comes out afterwards. */
    void reset() override;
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

    juce::AudioProcessorValueTreeState& getParameters() noexcept { return parameters; }
    orvan::Session& getSession() noexcept { return session; }
    const orvan::Session& getSession() const noexcept { return session; }

    /** The chain's settings as the parameters stand now. */
    orvan::ChainSettings readChainSettings() const noexcept;

    // Meters (read-only from the editor).
    const orvan::MeterReadings& getMeters() const noexcept { return chain.getMeters(); }
    int getOversamplingFactor() const noexcept { return chain.getOversamplingFactor(); }
    void resetMeters() { chain.resetMeters(); }
    /** Hands every waiting waveform column to sink (message thread, single reader). */
    template <typename Sink>
    int drainWaveform (Sink&& sink) { return chain.drainWaveform (std::forward<Sink> (sink)); }

    /** See MasteringChain::discardOutputStart. */
    void discardOutputStart (juce::int64 samples) noexcept { chain.discardOutputStart (samples); }
    int getOversamplerLatency (int index) const noexcept { return chain.getOversamplerLatency (index); }
    /** The standalone's song in place of the device's input; null gives the input back. The feed
        must outlive the processor's audio (set it before the device starts, or leave it set). */
    void setInputFeed (orvan::InputFeed* feed) noexcept { inputFeed.store (feed); }
    /** Plays the input at the master's loudness instead of the master (the standalone's comparison). */
    void setComparingOriginal (bool comparing) noexcept { comparingOriginal.store (comparing); }
    bool isComparingOriginal() const noexcept { return comparingOriginal.load(); }

    /** Tests only, before prepareToPlay. */
    void setJuceOversamplingForTesting (bool useJuce) noexcept { chain.setJuceOversamplingForTesting (useJuce); }

private:
    void process (juce::AudioBuffer<float>& buffer, bool forceBypass) noexcept;
    void parameterChanged (const juce::String& parameterId, float newValue) override;
    /** Sets the host's latency to the chain's for the current `os` choice at the prepared rate. */
    void tellHostTheLatency();
    void announceAllParameters();

    juce::AudioProcessorValueTreeState parameters;
    orvan::Session session;
    /** The parameters' plain values as the audio thread reads them, in the table's order. */
    std::array<std::atomic<float>*, orvan::numParameters> raw {};

    orvan::MasteringChain chain;
    std::atomic<int> reportedLatency { 0 }; ///< the latency the host has, or is about to be told
    std::atomic<orvan::InputFeed*> inputFeed { nullptr };
    std::atomic<bool> comparingOriginal { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvanProcessor)
};
