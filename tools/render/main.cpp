#include "Renderer.h"
#include "state/TextBytes.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <iostream>
#include <unistd.h>

namespace
{
std::atomic<bool> stopRequested { false };
static_assert (std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void requestStop (int) { stopRequested.store (true); }
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // Ctrl-C (or a kill) ends the render cleanly: its temporary file is removed and OUT is left alone.
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset (&action.sa_mask);
    sigaction (SIGINT, &action, nullptr);
    sigaction (SIGTERM, &action, nullptr);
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
    return orvan::render::run (args, std::cout, std::cerr, isatty (STDERR_FILENO) != 0, &stopRequested);
}
