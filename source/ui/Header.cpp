#include "ui/Content.h"
#include "ui/Regions.h"

namespace orui
{
void paintHeader (Content&, juce::Graphics&)
{
    // The header band (y 17..71) draws straight on the background; it has no card of its own.
}
} // namespace orui
