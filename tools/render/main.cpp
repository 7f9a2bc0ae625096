/*
 * Starts JUCE, installs the stop-signal handling, reads the arguments as UTF-8 and hands them to
 * run with standard output and error; it exits with status 2 when the arguments cannot be read.
 */
#include "CommandLine.h"
#include "Renderer.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <unistd.h>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto* stop = orvan::render::installStopSignals();
    const auto args = orvan::utf8Arguments (argc, argv, "orvan-render", std::cerr);
    if (! args)
        return 2;
    return orvan::render::run (*args, std::cout, std::cerr, isatty (STDERR_FILENO) != 0, stop);
}
