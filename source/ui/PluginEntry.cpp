#include "engine/OrvanProcessor.h"

// Until the ORVAN editor lands, the framework's generic editor shows every parameter.
juce::AudioProcessorEditor* OrvanProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvanProcessor();
}
