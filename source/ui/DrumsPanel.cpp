#include "ui/Content.h"
#include "ui/Regions.h"

namespace orui
{
void paintDrumsPanel (Content&, juce::Graphics&)
{
}
} // namespace orui
