#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace orvan::render
{
/** --list-presets: the factory presets by name with what each is for, then the user's preset files by path. */
void listPresets (std::ostream& out);

/** --show-preset: every value a preset (factory name or file) sets, one parameter per line; throws a
    Failure as --preset would. */
void showPreset (const juce::String& name, std::ostream& out);

/** --list-params: each parameter's ID, name, range or choices and default, one per line. */
void listParams (std::ostream& out);
} // namespace orvan::render
