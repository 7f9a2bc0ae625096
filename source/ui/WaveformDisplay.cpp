#include "ui/Content.h"
#include "ui/Layout.h"
#include "ui/Regions.h"

namespace orui
{
void paintWaveformCard (Content& content, juce::Graphics& g)
{
    content.sectionTitle (g, layout::waveformTitle.x, layout::waveformTitle.y, utf8 ("ONDA \xc2\xb7 ANTES / DESPU\xc3\x89S"));
}

void paintMeterRow (Content&, juce::Graphics&)
{
}
} // namespace orui
