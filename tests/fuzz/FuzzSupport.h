#pragma once

#include "engine/OrvanProcessor.h"
#include "state/SettingsFiles.h"

#include <juce_events/juce_events.h>

namespace orvan::fuzz
{

/** One processor for the whole run, with the data folder in a temporary directory. */
inline OrvanProcessor& processor()
{
    static juce::ScopedJuceInitialiser_GUI juce;
    static const bool folderSet = [] {
        const auto folder = juce::File::createTempFile ("orvan-fuzz");
        folder.createDirectory();
        setDataFolderForTesting (folder);
        return true;
    }();
    juce::ignoreUnused (folderSet);
    static OrvanProcessor p;
    return p;
}
} // namespace orvan::fuzz
