#pragma once

#include <juce_core/juce_core.h>

namespace orui
{
/** Opens a folder in the system's file browser. The path goes to the browser as one argument of its
    own, never through a shell, so no folder name can run a command. False when it could not start. */
bool openFolderInFileBrowser (const juce::File& folder);
} // namespace orui
