#include "ui/Content.h"
#include "ui/Layout.h"
#include "ui/Regions.h"

namespace orui
{
namespace
{
    const juce::Rectangle<float> waveformPlot { 40.0f, 126.0f, 758.0f, 206.0f };
} // namespace

void paintWaveformCard (Content& content, juce::Graphics& g)
{
    content.card (g, layout::waveformCard);
    content.sectionTitle (g, 42.0f, 100.0f, utf8 ("ONDA \xc2\xb7 ANTES / DESPU\xc3\x89S"));
    content.inset (g, waveformPlot);
}

void paintMeterRow (Content& content, juce::Graphics& g)
{
    content.card (g, layout::meterRow);
}
} // namespace orui
