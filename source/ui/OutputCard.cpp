#include "plugin/OrvanProcessor.h"
#include "state/Parameters.h"
#include "ui/RegionContext.h"
#include "ui/DisplayGeometry.h"
#include "ui/Layout.h"
#include "ui/Regions.h"

namespace orui
{
namespace
{
    constexpr float wellTop = 486.0f, wellHeight = 172.0f, fillLength = 170.0f;

    enum class Grows
    {
        up,
        down
    };

    void paintBar (RegionContext& content, juce::Graphics& g, float x, const char* label, float fraction, Grows grows)
    {
        const auto& t = content.theme();
        const juce::Rectangle<float> well (x, wellTop, 14.0f, wellHeight);
        g.setColour (t.well);
        g.fillRoundedRectangle (well, 4.0f);
        g.setColour (t.border);
        g.drawRoundedRectangle (well, 4.0f, 1.0f);

        const float d = fillLength * juce::jlimit (0.0f, 1.0f, fraction);
        if (d > 0.0f)
        {
            if (grows == Grows::down)
            {
                g.setColour (t.danger);
                g.fillRoundedRectangle ({ x + 1.0f, wellTop + 1.0f, 12.0f, d }, 3.0f);
            }
            else
            {
                // good at the bottom, accent at 70 % of the way up, danger at the top
                juce::ColourGradient gradient (t.good, 0.0f, wellTop + wellHeight, t.danger, 0.0f, wellTop, false);
                gradient.addColour (0.7, t.accent);
                g.setGradientFill (gradient);
                g.fillRoundedRectangle ({ x + 1.0f, wellTop + fillLength + 1.0f - d, 12.0f, d }, 3.0f);
            }
        }
        content.draw().text (g, label, { x - 6.0f, 664.0f, 26.0f, 12.0f }, 8.0f, bold, t.textDim, juce::Justification::centred, 1.0f);
    }
} // namespace

void paintOutputCard (RegionContext& content, juce::Graphics& g)
{
    content.draw().sectionTitle (g, layout::outputTitle.x, layout::outputTitle.y, "SALIDA");
    const auto& m = content.getProcessor().getMeters();
    paintBar (content, g, 1012.0f, "L", geometry::meterFraction (m.outputPeakLeft()), Grows::up);
    paintBar (content, g, 1034.0f, "R", geometry::meterFraction (m.outputPeakRight()), Grows::up);
    paintBar (content, g, 1056.0f, "GR", geometry::reductionBarLength (m.clipReductionDb(), 1.0f), Grows::down);
}
} // namespace orui
