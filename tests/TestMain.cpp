#include "state/SettingsFiles.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;

    // Tests never touch the user's documents: the data folder lives in a temporary directory.
    const auto dataRoot = juce::File::createTempFile ("orvan-tests");
    dataRoot.createDirectory();
    orvan::setDataFolderOverride (dataRoot);

    const int result = RUN_ALL_TESTS();
    dataRoot.deleteRecursively();
    return result;
}
