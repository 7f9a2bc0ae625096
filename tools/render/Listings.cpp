#include "Listings.h"

#include "state/Parameters.h"
#include "state/PresetManager.h"

namespace orvan::render
{
void listPresets (std::ostream& out)
{
    for (const auto& p : factoryPresets())
        out << p.name << "\n";
    for (const auto& f : PresetManager::userPresetFiles())
        out << f.getFullPathName() << "\n";
    out << std::flush;
}

void listParams (std::ostream& out)
{
    for (const auto& spec : parameterTable)
    {
        out << spec.id << "\t" << spec.name << "\t";
        if (spec.format == TextFormat::choice)
            out << spec.choices << "\tdefault "
                << juce::StringArray::fromTokens (spec.choices, "|", "")[(int) spec.defaultValue];
        else if (spec.format == TextFormat::toggle)
            out << "off|on\tdefault " << (spec.defaultValue > 0.5f ? "On" : "Off");
        else
            out << spec.start << " .. " << spec.end << "\tdefault " << formatValue (spec.format, spec.defaultValue);
        out << "\n";
    }
    out << std::flush;
}
} // namespace orvan::render
