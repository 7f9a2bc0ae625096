#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <iosfwd>

namespace orvan::render
{
/** Runs orvan-render with the given arguments (without the program name) and returns the exit
    code: 0 on success, 1 when a render failed (with several files, the others are still written),
    2 for a command line that makes no sense, 130 when stop became true (Ctrl-C) during the render.
    A render that does not finish leaves its output as it was and no temporary file behind. */
int run (const juce::StringArray& args, std::ostream& out, std::ostream& err, bool showProgress,
         const std::atomic<bool>* stop = nullptr);

/** A single file's progress: the part of the pass done (0 to 1), and the pass (0 when no target
    makes passes). Called on the rendering thread. */
using FileProgress = std::function<void (double fraction, int pass)>;

/** As run, for a single file, telling its progress to a window instead of a terminal. */
int run (const juce::StringArray& args, std::ostream& out, std::ostream& err, const std::atomic<bool>* stop,
         const FileProgress& progress);

/** Makes SIGINT, SIGTERM and SIGHUP set the returned flag, for run's stop. */
const std::atomic<bool>* installStopSignals();
} // namespace orvan::render
