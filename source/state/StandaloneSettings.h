#pragma once

#include <juce_core/juce_core.h>

namespace orvan
{
/** The standalone application's own settings file (audio device, input muting, the last state, the
    window position), kept by the framework's standalone wrapper in ~/.config/ORVAN.settings. */
juce::File standaloneSettingsFile();

/** Whether the framework can read the settings file without harm: missing, or a regular file of at
    most maxStandaloneSettingsBytes holding UTF-8 XML that our parser accepts, whose values holding
    XML nest no deeper either. The framework opens it with a blocking open and parses it, and its
    XML values once more, with a recursive parser. */
bool isSafeStandaloneSettings (const juce::File& file);

/** Our settings hold a few kilobytes (the saved state is the largest part). */
constexpr size_t maxStandaloneSettingsBytes = 1 << 20;

/** Renames a settings file that is not safe to read to a new name beside it ("….damaged"), so that
    the application starts with its defaults and the user keeps the file to look at; returns that
    name, or an empty File when the file was missing or fine (or could not be moved). */
juce::File setAsideUnsafeStandaloneSettings (const juce::File& file);
} // namespace orvan
