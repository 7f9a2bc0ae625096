#include "state/SettingsFiles.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;

    // Tests never touch the user's documents: the data folder lives in a temporary directory.
    const orvan::ScopedDataFolder dataFolder;
    return RUN_ALL_TESTS();
}
