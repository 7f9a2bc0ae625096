/*
 * Paints the MASTER LIMPIO section panel: the engine toggle row, the engine-dependent look of the
 * glue and clipshare knobs, help text and four gain-reduction columns. shownReductions feeds the
 * columns the held reductions while the engine parameter is on, and zeros while it is off.
 * paintColumn draws each column's well, caption, numeric value, a 0–12 dB scale and a bar whose
 * length comes from geometry::reductionBarLength.
 */
#include "state/Parameters.h"
#include "ui/DisplayGeometry.h"
#include "ui/Layout.h"
#include "ui/RegionContext.h"
#include "ui/Regions.h"
#include "ui/TextFormats.h"

namespace orui
{
namespace
{
    namespace P = orvan::ParamID;

    // The meter maps 12 dB onto reductionBarHeight (172 px), so each 3 dB mark lies 43 px below
    // the last. The -6 mark sits at y = 220 + 6 × 172 / 12 = 306.
    constexpr float meterTop = 220.0f, meterHeight = layout::reductionBarHeight, fullScaleDb = 12.0f;

    const char* const columnCaptions[] = { "GRAVES", "MEDIOS", "AGUDOS", "LIMITADOR" };

    void paintColumn (RegionContext& content, juce::Graphics& g, int v, float shownDb)
    {
        const auto& t = content.theme();
        const auto column = layout::reductionColumn (v);
        const float x = column.getX();
        // Index 3 is the limiter column (see columnCaptions), which is drawn in the danger colour.
        const auto colour = v == 3 ? t.danger : t.accent;

        g.setColour (t.well);
        g.fillRoundedRectangle (column, 10.0f);
        g.setColour (t.border);
        g.drawRoundedRectangle (column.reduced (0.5f), 10.0f, 1.0f);
        content.draw().text (g, columnCaptions[v], { x, 140.0f, 170.0f, 14.0f }, 9.5f, bold, t.textDim, juce::Justification::centred, 2.0f);
        content.draw().text (g, reductionText (shownDb), { x, 160.0f, 170.0f, 36.0f }, 30.0f, bold, colour, juce::Justification::centred);
        content.draw().text (g, "dB", { x, 194.0f, 170.0f, 14.0f }, 9.0f, medium, t.textDim, juce::Justification::centred);

        // The 28 px track starts 71 px into the 170 px column, which centres it (71 + 14 = 85).
        const float m = x + 71.0f;
        g.setColour (withAlpha (t.border, 153));
        g.fillRoundedRectangle ({ m, meterTop, 28.0f, meterHeight }, 5.0f);
        // Marks at 0, 3, 6, 9 and 12 dB: five in all.
        for (int d = 0; d <= 12; d += 3)
        {
            const float y = meterTop + (float) d * meterHeight / fullScaleDb;
            content.draw().scaleMark (g, y, m + 32.0f, 6.0f, "-" + juce::String (d), false);
        }
        const float bar = geometry::reductionBarLength (shownDb, meterHeight);
        // The fill is drawn only for a positive length.
        if (bar > 0.0f)
        {
            g.setColour (colour);
            g.fillRoundedRectangle ({ m + 2.0f, meterTop, 24.0f, bar }, 4.0f);
        }
    }
} // namespace

std::array<float, 4> shownReductions (const RegionContext& content)
{
    // The empty braces value-initialise all four reductions to zero.
    return content.isOn (P::engine) ? content.getHeldReductions() : std::array<float, 4> {};
}

void paintMasterPanel (RegionContext& content, juce::Graphics& g)
{
    content.toggleRow (g, { 46.0f, 128.0f, 400.0f, 40.0f }, "3 BANDAS + LIMITADOR TRANSPARENTE", P::engine);
    const bool engineOn = content.isOn (P::engine);
    content.dimControls ({ P::glue, P::clipshare }, engineOn);
    content.draw().helpLines (g, { 46.0f, 356.0f, 420.0f, 70.0f },
                       { "El limitador hace el volumen sin distorsion; el clipper solo",
                         "redondea los ultimos dB (RECORTE). DENSIDAD pega las 3 bandas.",
                         "Apagado = clipper clasico (para drums, 808 y buses)." });

    const auto shown = shownReductions (content);
    // The array has four entries, one per caption in columnCaptions.
    for (int v = 0; v < (int) shown.size(); ++v)
        paintColumn (content, g, v, shown[(size_t) v]);
}
} // namespace orui
