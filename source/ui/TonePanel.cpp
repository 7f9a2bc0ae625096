#include "ui/Content.h"
#include "ui/Regions.h"

namespace orui
{
void paintTonePanel (Content&, juce::Graphics&)
{
}
} // namespace orui
