#include "CommandLine.h"
#include "Renderer.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <csignal>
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
    const auto args = orvan::utf8Arguments (argc, argv, "orvan-render", std::cerr);
    if (! args)
        return 2;
    return orvan::render::run (*args, std::cout, std::cerr, isatty (STDERR_FILENO) != 0, &stopRequested);
}
