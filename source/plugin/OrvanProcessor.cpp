#include "plugin/OrvanProcessor.h"

#include "engine/DspMath.h"
#include "plugin/ChainSettingsFromParameters.h"
#include "state/Parameters.h"

using namespace orvan;

OrvanProcessor::OrvanProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, stateType, createParameterLayout()),
      session (parameters)
{
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = parameters.getRawParameterValue (parameterTable[i].id);
    parameters.addParameterListener (ParamID::os, this);
}

OrvanProcessor::~OrvanProcessor()
{
    parameters.removeParameterListener (ParamID::os, this);
    cancelPendingUpdate();
}

juce::AudioProcessorParameter* OrvanProcessor::getBypassParameter() const
{
    return parameters.getParameter (ParamID::bypass);
}

bool OrvanProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo())
           && layouts.getMainInputChannelSet() == out;
}

ChainSettings OrvanProcessor::readChainSettings() const noexcept
{
    return chainSettingsFrom ([this] (Param p) { return raw[(size_t) p]->load(); });
}

void OrvanProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    chain.prepare (sampleRate, maximumExpectedSamplesPerBlock, readChainSettings());
    tellHostTheLatency(); // never concurrent with processBlock, so set here directly
}

void OrvanProcessor::reset()
{
    chain.reset();
}

void OrvanProcessor::tellHostTheLatency()
{
    const int latency = chain.latencyFor (choiceIndex (raw[(size_t) Param::os]->load()));
    reportedLatency.store (latency);
    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

void OrvanProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, false);
}

void OrvanProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, true);
}

void OrvanProcessor::process (juce::AudioBuffer<float>& buffer, bool forceBypass) noexcept
{
    if (auto* feed = inputFeed.load())
        feed->replaceInput (buffer, buffer.getNumSamples());
    auto settings = readChainSettings();
    settings.bypass = settings.bypass || forceBypass;
    settings.original = comparingOriginal.load();
    chain.process (buffer, settings);

    // A change made on the message thread (the editor, a restored state) has posted its update
    // already, and then this finds it pending and posts nothing. Only a host automating `os` from
    // the audio thread gets here with news for the message thread.
    if (chain.isPrepared() && chain.latencyFor (settings.oversamplingChoice) != reportedLatency.load())
        triggerAsyncUpdate();
}

void OrvanProcessor::parameterChanged (const juce::String&, float)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        triggerAsyncUpdate();
}

void OrvanProcessor::handleAsyncUpdate()
{
    if (chain.isPrepared()) // otherwise prepareToPlay sets the latency itself
        tellHostTheLatency();
}

void OrvanProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    session.writeState (destData);
}

void OrvanProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (session.restoreState (data, sizeInBytes))
        announceAllParameters();
}

void OrvanProcessor::announceAllParameters()
{
    // A restore notifies only the parameters whose value changed. JUCE's LV2 wrapper tells the host
    // only what it is notified of, so a host that shows parameters as LV2 properties (Ardour) would
    // keep showing its own stale values for the rest. Every value is announced, as an edit would be.
    // (The VST3 wrapper ignores these while it restores and reads all values itself afterwards.)
    for (auto* parameter : juce::AudioProcessor::getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}
