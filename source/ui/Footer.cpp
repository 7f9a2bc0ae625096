#include "ui/Content.h"
#include "ui/Regions.h"

namespace orui
{
void paintFooter (Content&, juce::Graphics&)
{
}
} // namespace orui
