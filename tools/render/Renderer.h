#pragma once

#include <juce_core/juce_core.h>

#include <iosfwd>

namespace orvan::render
{
/** Runs orvan-render with the given arguments (without the program name) and returns the exit
    code: 0 on success, 1 for a failed render, 2 for a command line that makes no sense. */
int run (const juce::StringArray& args, std::ostream& out, std::ostream& err, bool showProgress);
} // namespace orvan::render
