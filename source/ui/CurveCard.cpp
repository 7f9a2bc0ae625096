#include "ui/Content.h"
#include "ui/Layout.h"
#include "ui/Regions.h"

namespace orui
{
namespace
{
    const juce::Rectangle<float> curvePlot { 846.0f, 126.0f, 250.0f, 206.0f };
} // namespace

void paintCurveCard (Content& content, juce::Graphics& g)
{
    content.card (g, layout::curveCard);
    content.sectionTitle (g, 848.0f, 100.0f, "CURVA");
    content.inset (g, curvePlot);
}
} // namespace orui
