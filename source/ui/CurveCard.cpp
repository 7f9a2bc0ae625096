#include "ui/Content.h"
#include "ui/Layout.h"
#include "ui/Regions.h"

namespace orui
{
void paintCurveCard (Content& content, juce::Graphics& g)
{
    content.sectionTitle (g, 848.0f, 100.0f, "CURVA");
}
} // namespace orui
