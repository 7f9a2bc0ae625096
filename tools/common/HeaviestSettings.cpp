#include "HeaviestSettings.h"

#include "plugin/OrvanProcessor.h"
#include "state/Parameters.h"

namespace orvan
{
void applyHeaviestSettings (OrvanProcessor& processor)
{
    const std::pair<const char*, float> settings[] = {
        { "engine", 1.0f }, { "os", 3.0f },   { "drive", 6.0f }, { "balance", 0.3f }, { "lowg", 2.0f },
        { "midg", -1.0f },  { "highg", 1.5f }, { "air", 0.5f },   { "width", 0.6f },   { "drum", 1.0f },
        { "punch", 4.0f },  { "body", 2.0f },  { "match", 1.0f },
    };
    for (const auto& [id, value] : settings)
        setParameterPlain (*processor.getParameters().getParameter (id), value);
}
} // namespace orvan
