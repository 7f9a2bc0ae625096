#include "Renderer.h"
#include "state/TextBytes.h"

#include <juce_events/juce_events.h>

#include <cstring>
#include <iostream>
#include <unistd.h>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
    {
        const auto arg = orvan::decodeUtf8 (argv[i], std::strlen (argv[i]));
        if (! arg)
        {
            std::cerr << "orvan-render: argument " << i << " is not UTF-8 text" << std::endl;
            return 2;
        }
        args.add (*arg);
    }
    return orvan::render::run (args, std::cout, std::cerr, isatty (STDERR_FILENO) != 0);
}
