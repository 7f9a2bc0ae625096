#include "EditorSnapshot.h"

#include "state/TextBytes.h"

#include <juce_events/juce_events.h>

#include <cstring>
#include <iostream>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
    {
        const auto arg = orvan::decodeUtf8 (argv[i], std::strlen (argv[i]));
        if (! arg)
        {
            std::cerr << "orvan-snapshot: argument " << i << " is not UTF-8 text" << std::endl;
            return 2;
        }
        args.add (*arg);
    }
    return orvan::snapshot::run (args, std::cerr);
}
