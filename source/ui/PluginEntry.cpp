/*
 * The JUCE plug-in wrappers call this to make each new processor instance.
 */
#include "plugin/OrvanProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvanProcessor();
}
