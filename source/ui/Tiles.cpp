#include "ui/Content.h"
#include "ui/Layout.h"
#include "ui/Regions.h"

namespace orui
{
void paintTiles (Content& content, juce::Graphics& g)
{
    content.card (g, layout::tilesColumn);
}
} // namespace orui
