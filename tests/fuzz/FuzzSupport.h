#pragma once

#include "plugin/OrvanProcessor.h"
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
        // One fixed folder, reused by every run; fuzzing never writes settings or presets.
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("orvan-fuzz-data");
        folder.createDirectory();
        setDataFolderOverride (folder);
        return true;
    }();
    juce::ignoreUnused (juceRuntime, folderSet);
    static auto* p = new OrvanProcessor();
    return *p;
}
} // namespace orvan::fuzz
