#pragma once

#include <juce_core/juce_core.h>

namespace orvan::render
{
constexpr int failedExitCode = 1;
constexpr int commandLineExitCode = 2;
constexpr int interruptedExitCode = 130; // as a shell reports a program stopped by Ctrl-C

/** A render failure with the one-line message the user sees and the exit code it earns. */
struct Failure
{
    juce::String message;
    int exitCode = failedExitCode;
};
} // namespace orvan::render
