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
    for (const auto& entry : parameterTable)
    {
        out << entry.id << "\t" << entry.name << "\t";
        if (entry.format == TextFormat::choice)
            out << entry.choices << "\tdefault "
                << choicesOf (entry)[(int) entry.defaultValue];
        else if (entry.format == TextFormat::toggle)
            out << "off|on\tdefault " << (entry.defaultValue > 0.5f ? "On" : "Off");
        else
            out << formatValue (entry.format, entry.start) << " .. " << formatValue (entry.format, entry.end) << "\tdefault "
                << formatValue (entry.format, entry.defaultValue);
        out << "\n";
    }
    out << std::flush;
}
} // namespace orvan::render
