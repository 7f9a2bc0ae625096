#include "plugin/OrvanProcessor.h"

// Programs without a window (tests, benchmarks, the renderer) link this instead of the editor.
juce::AudioProcessorEditor* OrvanProcessor::createEditor()
{
    return nullptr;
}
