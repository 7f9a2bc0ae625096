/*
 * Builds the plugin's editor, handed to the host, which owns it.
 */
#include "plugin/OrvanProcessor.h"
#include "ui/OrvanEditor.h"

juce::AudioProcessorEditor* OrvanProcessor::createEditor()
{
    return new OrvanEditor (*this);
}
