/*
 * Prints the tool's three listings to a stream as tab-separated lines, one entry per line, and
 * flushes when done. Every value passes through valueText, so a choice, switch or ranged value
 * reads the same way in each listing.
 */
#include "Listings.h"

#include "state/Parameters.h"
#include "state/PresetManager.h"
#include "RenderPass.h"

namespace orvan::render
{
namespace
{
    /** A value as its parameter shows it: a choice by name, a switch On or Off, else with its unit. */
    juce::String valueText (const ParameterEntry& entry, float value)
    {
        // The value is rounded to the nearest index, so 1.6 shows the third name among the
        // choices.
        if (entry.format == TextFormat::choice)
            return choicesOf (entry)[juce::roundToInt (value)];
        // Only values above 0.5 are On, so 0.5 itself shows Off.
        if (entry.format == TextFormat::toggle)
            return value > 0.5f ? "On" : "Off";
        return formatValue (entry.format, value);
    }
} // namespace

void listPresets (std::ostream& out)
{
    for (const auto& p : factoryPresets())
        out << p.name << "\t" << p.purpose << "\n";
    for (const auto& f : PresetManager::userPresetFiles())
        out << f.getFullPathName() << "\n";
    out << std::flush;
}

void listParams (std::ostream& out)
{
    for (const auto& entry : parameterTable)
    {
        out << entry.id << "\t" << entry.name << "\t";
        if (entry.format == TextFormat::choice)
            out << entry.choices << "\tdefault " << valueText (entry, entry.defaultValue);
        else if (entry.format == TextFormat::toggle)
            out << "off|on\tdefault " << valueText (entry, entry.defaultValue);
        else
            out << formatValue (entry.format, entry.start) << " .. " << formatValue (entry.format, entry.end) << "\tdefault "
                << valueText (entry, entry.defaultValue);
        out << "\n";
    }
    out << std::flush;
}

void showPreset (const juce::String& name, std::ostream& out)
{
    // The preset is applied as a lone --preset setting would be, so an unknown name fails here as
    // it would there.
    const auto values = valuesAfterSettings ({ { Setting::Kind::preset, name, {} } });
    for (const auto& entry : parameterTable)
        if (! isListeningSwitch (paramOf (entry)))
            out << entry.id << "\t" << entry.name << "\t" << valueText (entry, values[(size_t) paramOf (entry)]) << "\n";
    out << std::flush;
}
} // namespace orvan::render
