#include "ui/Content.h"
#include "ui/Layout.h"
#include "ui/Regions.h"

namespace orui
{
void paintWaveformCard (Content& content, juce::Graphics& g)
{
    content.sectionTitle (g, 42.0f, 100.0f, utf8 ("ONDA \xc2\xb7 ANTES / DESPU\xc3\x89S"));
}

void paintMeterRow (Content&, juce::Graphics&)
{
}
} // namespace orui
