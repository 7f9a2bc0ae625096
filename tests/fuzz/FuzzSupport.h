#pragma once

#include "engine/OrvanProcessor.h"
#include "state/SettingsFiles.h"

#include <juce_events/juce_events.h>

namespace orvan::fuzz
{
/** Bytes decoded the way a file read decodes them (validated UTF-8, else Windows-1252), from an
    aligned copy as a file's buffer would be. */
inline juce::String textFrom (const uint8_t* data, size_t size)
{
    const juce::MemoryBlock copy (data, size);
    return juce::String::createStringFromData (copy.getData(), (int) copy.getSize());
}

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
