#pragma once

#include "engine/OrvanProcessor.h"
#include "state/SettingsFiles.h"

#include <juce_events/juce_events.h>

namespace orvan::fuzz
{

/** One processor for the whole run, with the data folder in a temporary directory. It is never
    destroyed: libFuzzer exits from inside its loop, where JUCE's shutdown order cannot be kept. */
inline OrvanProcessor& processor()
{
    static auto* juceRuntime = new juce::ScopedJuceInitialiser_GUI();
    static const bool folderSet = [] {
        const auto folder = juce::File::createTempFile ("orvan-fuzz");
        folder.createDirectory();
        setDataFolderForTesting (folder);
        return true;
    }();
    juce::ignoreUnused (juceRuntime, folderSet);
    static auto* p = new OrvanProcessor();
    return *p;
}
} // namespace orvan::fuzz
