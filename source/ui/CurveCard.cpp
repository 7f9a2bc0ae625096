#include "ui/Content.h"
#include "ui/Layout.h"
#include "ui/Regions.h"

namespace orui
{
void paintCurveCard (Content& content, juce::Graphics& g)
{
    content.sectionTitle (g, layout::curveTitle.x, layout::curveTitle.y, "CURVA");
}
} // namespace orui
