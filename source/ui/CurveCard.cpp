/*
 * Paints the "CURVA" card, which shows the output stage's transfer curve and lets the user pick
 * its shape. paintCurveCard reads the ceiling, softness, clip share, shape and engine switch into
 * one CurveSettings, then draws the title and knee text, the plot, the four shape buttons and the
 * oversampling factor. The plot clips to its rectangle and layers a grid, a dashed unity diagonal,
 * the curve with a glow, dashed ceiling lines and a dot at the current operating point. Each shape
 * button registers a hit zone while it is painted.
 */
#include "engine/DspMath.h"
#include "plugin/OrvanProcessor.h"
#include "state/Parameters.h"
#include "ui/DisplayGeometry.h"
#include "ui/Layout.h"
#include "ui/RegionContext.h"
#include "ui/Regions.h"
#include "ui/TextFormats.h"

#include <array>

namespace orui
{
namespace
{
    namespace P = orvan::ParamID;
    namespace G = orui::geometry;

    // Indexed by the shape parameter's plain value, so their order must match that parameter's
    // choices.
    const char* const shapeNames[] = { "DURO", "SUAVE", "REDONDO", "CINTA" };

    // The axis labels in the plot's corners.
    constexpr float axisLabelSize = 9.0f;
    const juce::Rectangle<float> entraBox { 852.0f, 314.0f, 80.0f, 14.0f }, saleBox { 1030.0f, 130.0f, 60.0f, 14.0f };
    juce::String entraLabel() { return utf8 ("ENTRA \xe2\x86\x92"); }
    juce::String saleLabel() { return utf8 ("\xe2\x86\x91 SALE"); }

    /** Where the two labels' ink lies: ENTRA from its box's left, SALE up to its box's right. */
    std::array<juce::Rectangle<float>, 2> unityLabelBoxes()
    {
        // ENTRA is left-aligned, so its box keeps its left edge and shrinks to the text's width;
        // SALE is right-aligned, so its box keeps its right edge.
        return { entraBox.withWidth (labelTextWidth (entraLabel(), axisLabelSize, bold)),
                 saleBox.withLeft (saleBox.getRight() - labelTextWidth (saleLabel(), axisLabelSize, bold)) };
    }

    G::CurveSettings readCurve (const RegionContext& c)
    {
        // The shape's plain value is truncated to an int, which then selects both the curve and
        // the highlighted button.
        return { c.plain (P::ceiling), c.plain (P::soft), c.plain (P::clipshare), (int) c.plain (P::shape), c.isOn (P::engine) };
    }

    void paintPlot (RegionContext& content, juce::Graphics& g, const G::CurveSettings& s)
    {
        const auto& t = content.theme();
        const auto plot = layout::curvePlot;
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (plot.toNearestInt());

        g.setColour (t.accentGlow);
        for (int i = 1; i <= 4; ++i)
        {
            g.fillRect (plot.getX() + 50.0f * (float) i, plot.getY(), 1.0f, plot.getHeight());
            // Horizontal lines are 41.2 pixels apart and truncated to whole pixels so each
            // one-pixel line stays sharp; vertical lines are 50 pixels apart.
            g.fillRect (plot.getX(), (float) (int) (plot.getY() + 41.2f * (float) i), plot.getWidth(), 1.0f);
        }
        {
            // The unity line stops short of the axis labels it would otherwise cross.
            juce::Graphics::ScopedSaveState unity (g);
            for (const auto& label : unityLabelBoxes())
                g.excludeClipRegion (label.expanded (3.0f).toNearestInt());
            g.setColour (withAlpha (t.textDim, 128));
            dashedLine (g, { plot.getBottomLeft(), plot.getTopRight() }, 3.0f, 4.0f);
        }

        strokeWithGlow (g, pathThrough (G::curvePoints (s)), t.accent, 2.4f);

        // The ceiling's height is where the curve maps an input of 0 to the ceiling's gain; the
        // second line mirrors it about the plot's centre for the negative half.
        const float ceilingY = G::curvePoint (s, 0.0f, orvan::dbToGain (s.ceilingDb)).y;
        g.setColour (withAlpha (t.danger, 178));
        for (float y : { ceilingY, 2.0f * G::curveCentreY - ceilingY })
            dashedLine (g, { plot.getX(), y, plot.getRight(), y }, 4.0f, 4.0f);

        // The dot moves with the metered driven peak, so it follows the signal on each repaint.
        const auto point = G::operatingPoint (s, content.getProcessor().getMeters().drivenPeak());
        g.setColour (withAlpha (t.accent, 89));
        g.fillEllipse (juce::Rectangle<float> (18.0f, 18.0f).withCentre (point));
        g.setColour (t.accentHi);
        g.fillEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (point));

        content.draw().text (g, entraLabel(), entraBox, axisLabelSize, bold, t.textDim, juce::Justification::centredLeft);
        content.draw().text (g, saleLabel(), saleBox, axisLabelSize, bold, t.textDim, juce::Justification::centredRight);
    }
} // namespace

void paintCurveCard (RegionContext& content, juce::Graphics& g)
{
    const auto& t = content.theme();
    const auto s = readCurve (content);
    content.draw().sectionTitle (g, layout::curveTitle.x, layout::curveTitle.y, "CURVA");
    content.draw().text (g, kneeText (s.soft), { 1100.0f, 98.0f, 140.0f, 16.0f }, 10.0f, bold, t.accent,
                  juce::Justification::centredRight, 2.0f);
    paintPlot (content, g, s);

    content.draw().text (g, "FORMA", { 1112.0f, 126.0f, 120.0f, 14.0f }, 9.0f, bold, t.textDim, juce::Justification::centredLeft, 2.0f);
    for (int n = 0; n < (int) std::size (shapeNames); ++n)
    {
        const auto button = layout::shapeButton (n);
        content.draw().buttonBox (g, button, shapeNames[n], s.shape == n, 10.0f);
        // The lambda keeps content by reference and n by value; clicking sets the shape to that
        // button's plain index.
        content.hitZone (button, [&content, n] (const juce::MouseEvent&) { content.setParameterFromEditor (P::shape, (float) n); });
    }
    // Reports the processor's current oversampling factor, for example "Sobremuestreo 4x".
    content.draw().text (g, "Sobremuestreo " + juce::String (content.getProcessor().getOversamplingFactor()) + "x",
                  layout::oversamplingText, 9.0f, medium, t.textDim, juce::Justification::centredLeft);
}

juce::String kneeText (float soft)
{
    // The knee's softness is shown as a percentage after "KNEE".
    return "KNEE " + percentText (soft);
}
} // namespace orui
