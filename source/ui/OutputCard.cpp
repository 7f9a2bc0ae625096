#include "ui/Content.h"
#include "ui/Layout.h"
#include "ui/Regions.h"

namespace orui
{
void paintOutputCard (Content& content, juce::Graphics& g)
{
    content.sectionTitle (g, layout::outputTitle.x, layout::outputTitle.y, "SALIDA");
}
} // namespace orui
