#include "ui/Content.h"
#include "ui/Regions.h"

namespace orui
{
void paintMasterPanel (Content&, juce::Graphics&)
{
}
} // namespace orui
