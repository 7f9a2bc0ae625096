#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <iosfwd>

namespace orvan::render
{
/** Runs orvan-render with the given arguments (without the program name) and returns the exit
    code: 0 on success, 1 when a render failed (with several files, the others are still written),
    2 for a command line that makes no sense, 130 when stop became true (Ctrl-C) during the render.
    A render that does not finish leaves its output as it was and no temporary file behind. */
int run (const juce::StringArray& args, std::ostream& out, std::ostream& err, bool showProgress,
         const std::atomic<bool>* stop = nullptr);

/** Makes SIGINT, SIGTERM and SIGHUP set the returned flag, for run's stop. */
const std::atomic<bool>* installStopSignals();
} // namespace orvan::render
