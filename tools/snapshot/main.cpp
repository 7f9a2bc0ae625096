/*
 * Starts JUCE's GUI support, converts the command line to UTF-8 and runs the snapshot command,
 * returning 2 if the arguments cannot be read.
 */
#include "CommandLine.h"
#include "EditorSnapshot.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto args = orvan::utf8Arguments (argc, argv, "orvan-snapshot", std::cerr);
    return args ? orvan::snapshot::run (*args, std::cerr) : 2;
}
