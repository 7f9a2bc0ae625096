#include "ui/Content.h"
#include "ui/Regions.h"

namespace orui
{
void paintTiles (Content&, juce::Graphics&)
{
}
} // namespace orui
