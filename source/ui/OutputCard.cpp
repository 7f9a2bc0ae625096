#include "ui/Content.h"
#include "ui/Layout.h"
#include "ui/Regions.h"

namespace orui
{
void paintOutputCard (Content& content, juce::Graphics& g)
{
    content.sectionTitle (g, 1010.0f, 456.0f, "SALIDA");
}
} // namespace orui
