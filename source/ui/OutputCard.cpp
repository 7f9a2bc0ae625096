/*
 * Paints the output card: left and right peak bars that fill upward, a gain-reduction bar that
 * fills downward from the top, and dB scales beside the first and third bars. Each bar reads the
 * processor's meters at paint time and turns the reading into a fraction of the fill length. It
 * then paints with the region context's theme and drawing kit.
 */
#include "engine/DspMath.h"
#include "plugin/OrvanProcessor.h"
#include "state/Parameters.h"
#include "ui/DisplayGeometry.h"
#include "ui/Layout.h"
#include "ui/RegionContext.h"
#include "ui/Regions.h"

namespace orui
{
namespace
{
    enum class Grows
    {
        up,
        down
    };

    // Draws the well and its border, then the fill one pixel inside it. The fill is 12 wide and at
    // most fillLength long, whatever the well's own height.
    void paintBar (RegionContext& content, juce::Graphics& g, int index, const char* label, float fraction, Grows grows)
    {
        const auto& t = content.theme();
        const auto well = layout::outputBar (index);
        const float x = well.getX(), wellTop = well.getY(), wellHeight = well.getHeight();
        constexpr float fillLength = layout::outputBarFill;
        g.setColour (t.well);
        g.fillRoundedRectangle (well, 4.0f);
        g.setColour (t.border);
        g.drawRoundedRectangle (well, 4.0f, 1.0f);

        // The fraction is clamped, so readings above full scale stop at fillLength, and zero or
        // negative ones draw no fill at all.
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
                // The gradient spans the whole well, not just the fill, so the colour at the
                // fill's top shows how far up it has reached.
                gradient.addColour (0.7, t.accent);
                g.setGradientFill (gradient);
                // The fill's bottom stays at wellTop + fillLength + 1 and its top rises with d.
                // For example, with fillLength 200 and fraction 0.5, it starts at wellTop + 101
                // and is 100 tall.
                g.fillRoundedRectangle ({ x + 1.0f, wellTop + fillLength + 1.0f - d, 12.0f, d }, 3.0f);
            }
        }
        // The label sits under the bar at a fixed panel y, centred in a 26-wide box that starts 6
        // left of the well.
        content.draw().text (g, label, { x - 6.0f, 664.0f, 26.0f, 12.0f }, 8.0f, bold, t.textDim, juce::Justification::centred, 1.0f);
    }

    /** A bar's dB scale beside it: a short tick at each mark on the bar's edge and the number
        (without its sign) outside. */
    void paintScale (RegionContext& content, juce::Graphics& g, int bar, bool onTheLeft, std::initializer_list<float> marks,
                     float (*fractionOf) (float))
    {
        constexpr float tickWidth = 3.0f;
        const auto well = layout::outputBar (bar);
        for (const float mark : marks)
        {
            // Left-hand marks belong to a bar that grows upward, so they are measured up from the
            // fill's bottom (1 − fraction). Right-hand marks belong to the downward reduction bar,
            // so they are measured down from the top. A mark at fraction 0.25 lands a quarter of
            // fillLength above the bottom on the left and below the top on the right.
            const float y = well.getY() + 1.0f + layout::outputBarFill * (onTheLeft ? 1.0f - fractionOf (mark) : fractionOf (mark));
            content.draw().scaleMark (g, y, onTheLeft ? well.getX() - tickWidth : well.getRight(), tickWidth,
                                      juce::String (std::abs (mark), 0), onTheLeft);
        }
    }

    // Level marks go from dB to gain and then through the meter's own mapping, so each tick lines
    // up with where a peak of that level fills to.
    float levelFraction (float db) { return geometry::meterFraction (orvan::dbToGain (db)); }
    float reductionFraction (float db) { return geometry::reductionBarLength (db, 1.0f); }
} // namespace

void paintOutputCard (RegionContext& content, juce::Graphics& g)
{
    content.draw().sectionTitle (g, layout::outputTitle.x, layout::outputTitle.y, "SALIDA");
    const auto& m = content.getProcessor().getMeters();
    paintBar (content, g, 0, "L", geometry::meterFraction (m.outputPeakLeft()), Grows::up);
    paintBar (content, g, 1, "R", geometry::meterFraction (m.outputPeakRight()), Grows::up);
    paintBar (content, g, 2, "GR", geometry::reductionBarLength (m.clipReductionDb(), 1.0f), Grows::down);
    paintScale (content, g, 0, true, { 0.0f, -6.0f, -12.0f, -24.0f, -48.0f }, levelFraction);
    // Only the L bar and the GR bar get scales; the R bar has none of its own.
    paintScale (content, g, 2, false, { 0.0f, 3.0f, 6.0f, 12.0f }, reductionFraction);
}
} // namespace orui
