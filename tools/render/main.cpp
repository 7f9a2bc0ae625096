#include "Renderer.h"

#include <juce_events/juce_events.h>

#include <cstring>
#include <iostream>
#include <unistd.h>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::createStringFromData (argv[i], (int) std::strlen (argv[i]))); // validates UTF-8
    return orvan::render::run (args, std::cout, std::cerr, isatty (STDERR_FILENO) != 0);
}
