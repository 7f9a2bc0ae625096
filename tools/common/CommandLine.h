#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <ostream>

namespace orvan
{
/** The command-line arguments after the program's name, as text. An argument that is not UTF-8 gives
    nothing, after one line on err naming the program and the argument. */
std::optional<juce::StringArray> utf8Arguments (int argc, char** argv, const char* program, std::ostream& err);
} // namespace orvan
