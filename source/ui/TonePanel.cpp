/*
 * Paints the tone panel: on the left two accent captions, four help lines and a divider; on the
 * right an inset plot holding a frequency and gain grid, the response curve from five parameters,
 * a title and, when the air value is high enough, a note. paintTonePanel draws the well, then the
 * grid, then the curve, so each layer lies over the one before.
 */
#include "state/Parameters.h"
#include "ui/DisplayGeometry.h"
#include "ui/Layout.h"
#include "ui/RegionContext.h"
#include "ui/Regions.h"

namespace orui
{
namespace
{
    namespace P = orvan::ParamID;
    namespace G = orui::geometry;

    // Horizontal extent of the plot: the gain lines span it, and the filled area under the curve
    // closes at these edges.
    constexpr float plotLeft = 664.0f, plotRight = 1206.0f;
    constexpr float exciterShown = 0.005f;

    juce::String frequencyLabel (int f)
    {
        // Integer division: 2000 gives "2k", 10000 gives "10k", and 500 stays "500".
        return f >= 1000 ? juce::String (f / 1000) + "k" : juce::String (f);
    }

    void paintGrid (RegionContext& content, juce::Graphics& g)
    {
        const auto& t = content.theme();
        for (int f : { 50, 100, 200, 500, 1000, 2000, 5000, 10000 })
        {
            const float x = G::toneX ((float) f);
            g.setColour (t.accentGlow);
            // The x is truncated to a whole pixel so the 1-wide line stays sharp; the label below
            // is centred on the unrounded x in a 40-wide box.
            g.fillRect ((float) (int) x, 158.0f, 1.0f, 230.0f);
            content.draw().text (g, frequencyLabel (f), { x - 20.0f, 392.0f, 40.0f, 12.0f }, 8.0f, medium, t.textDim,
                          juce::Justification::centred);
        }
        for (int r : { -6, -3, 0, 3, 6 })
        {
            const float y = G::toneY ((float) r);
            // The 0 line takes the border colour so it stands out from the other gain lines.
            g.setColour (r == 0 ? t.border : t.accentGlow);
            g.fillRect (plotLeft, (float) (int) y, plotRight - plotLeft, 1.0f);
            // Only positive values get a sign added, so the labels read +3, 0 and -3.
            content.draw().text (g, (r > 0 ? "+" : "") + juce::String (r), { 634.0f, y - 6.0f, 26.0f, 12.0f }, 8.0f, medium,
                          t.textDim, juce::Justification::centredRight);
        }
    }

    void paintResponse (RegionContext& content, juce::Graphics& g)
    {
        const auto& t = content.theme();
        const auto points = G::tonePoints ({ content.plain (P::balance), content.plain (P::lowg), content.plain (P::midg),
                                             content.plain (P::highg), content.plain (P::air) });
        const auto curve = pathThrough (points);
        // The area is the curve extended to the right edge at toneZeroY, back to the left edge and
        // closed, so the fill lies between the curve and that line; it is filled faintly first and
        // the curve is stroked on top.
        auto area = curve;
        area.lineTo (plotRight, G::toneZeroY);
        area.lineTo (plotLeft, G::toneZeroY);
        area.closeSubPath();
        g.setColour (withAlpha (t.accent, 31));
        g.fillPath (area);
        strokeWithGlow (g, curve, t.accent, 2.2f);
    }
} // namespace

bool showsExciterNote (float air)
{
    // Strictly greater: an air value of exactly exciterShown shows no note.
    return air > exciterShown;
}

void paintTonePanel (RegionContext& content, juce::Graphics& g)
{
    const auto& t = content.theme();
    content.draw().text (g, utf8 ("\xe2\x97\x82 BRILLO"), { 60.0f, 318.0f, 100.0f, 16.0f }, 10.0f, bold, t.accent,
                  juce::Justification::centredLeft, 1.5f);
    content.draw().text (g, utf8 ("CUERPO \xe2\x96\xb8"), { 200.0f, 318.0f, 100.0f, 16.0f }, 10.0f, bold, t.accent,
                  juce::Justification::centredRight, 1.5f);
    content.draw().helpLines (g, { 46.0f, 346.0f, 300.0f, 70.0f },
                       { "Izquierda: + agudos y - graves", "Derecha: + graves y - agudos",
                         "ANCHO: abre el estereo de los agudos", "Va antes del limitador: no satura" });
    g.setColour (t.border);
    g.fillRect (336.0f, 132.0f, 1.0f, 282.0f);

    content.draw().inset (g, layout::tonePlotWell);
    paintGrid (content, g);
    paintResponse (content, g);
    content.draw().text (g, "CURVA DE TONO", { 644.0f, 136.0f, 200.0f, 14.0f }, 9.0f, bold, t.textDim,
                  juce::Justification::centredLeft, 2.0f);
    if (showsExciterNote (content.plain (P::air)))
        content.draw().text (g, utf8 ("+ arm\xc3\xb3nicos del excitador"), { 1026.0f, 136.0f, 200.0f, 14.0f }, 9.0f, bold, t.accent,
                      juce::Justification::centredRight, 1.0f);
}
} // namespace orui
