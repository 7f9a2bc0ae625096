#include "ui/Content.h"
#include "ui/Layout.h"
#include "ui/Regions.h"

namespace orui
{
void paintFooter (Content& content, juce::Graphics& g)
{
    content.card (g, layout::footerLinkCard);
    content.card (g, layout::footerOversamplingCard);
}
} // namespace orui
