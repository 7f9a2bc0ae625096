/*
 * Paints the three setting tiles and registers their click zones. paintTiles reads the parameters
 * through the region context and builds each tile's title, subtitle and on state with the
 * TextFormats helpers. paintTile then draws the card, the status dot, the texts and the optional
 * switch at its row. Each tile's position in the array is also its panel index, which is compared
 * with the open panel and set when the tile is clicked.
 */
#include "state/Parameters.h"
#include "ui/Layout.h"
#include "ui/RegionContext.h"
#include "ui/Regions.h"
#include "ui/TextFormats.h"

namespace orui
{
namespace
{
    namespace P = orvan::ParamID;

    // One tile as drawn: on lights its dot and title and tints its card.
    struct Tile
    {
        const char* title;
        juce::String subtitle;
        bool on;
        const char* switchParameter; ///< nullptr: the tile has no switch
    };

    // Braced initialisation fills ToneReadings in member order, so these reads must stay in the
    // order balance, lowg, midg, highg, air, width.
    ToneReadings readTone (const RegionContext& c)
    {
        return { c.plain (P::balance), c.plain (P::lowg), c.plain (P::midg),
                 c.plain (P::highg),   c.plain (P::air),  c.plain (P::width) };
    }

    void paintTile (RegionContext& content, juce::Graphics& g, int index, const Tile& tile)
    {
        const auto& t = content.theme();
        const float y = layout::tileTop (index);
        const bool open = content.getOpenPanel() == index;
        const auto area = layout::tile (index);

        // An open panel takes precedence over the on state: the accent at alpha 36 when open, 13
        // when only on, and the plain panel colour when off.
        g.setColour (open ? withAlpha (t.accent, 36) : (tile.on ? withAlpha (t.accent, 13) : t.panelBottom));
        g.fillRoundedRectangle (area, 10.0f);
        g.setColour (open ? t.accent : t.border);
        // The half-pixel offsets centre a 1-pixel outline on pixel rows so it stays sharp; the
        // open tile's outline is thicker.
        g.drawRoundedRectangle ({ 40.5f, y + 0.5f, 267.0f, 73.0f }, 10.0f, open ? 1.6f : 1.0f);
        g.setColour (tile.on ? t.accentHi : t.border);
        g.fillEllipse (54.0f, y + 19.0f, 8.0f, 8.0f);

        content.draw().text (g, utf8 (tile.title), { 70.0f, y + 12.0f, 170.0f, 22.0f }, 11.5f, bold,
                      open || tile.on ? t.accent : t.text, juce::Justification::centredLeft, 2.0f);
        // A long tone summary stops short of the switch.
        content.draw().fittedText (g, tile.subtitle, { 56.0f, y + 38.0f, 200.0f, 16.0f }, 9.0f, medium, t.textDim,
                            juce::Justification::centredLeft);
        content.draw().text (g, utf8 (open ? "CERRAR \xe2\x96\xb4" : "ABRIR \xe2\x96\xb8"), { 56.0f, y + 54.0f, 120.0f, 14.0f }, 8.5f,
                      bold, open ? t.accent : withAlpha (t.textDim, 204), juce::Justification::centredLeft, 1.5f);

        // The switch's zone comes first, so a click on it does not open the panel.
        if (tile.switchParameter != nullptr)
        {
            content.draw().pillSwitch (g, layout::tileSwitch (index), tile.on);
            content.toggleZone (layout::tileSwitchZone (index), tile.switchParameter, tile.on);
        }
        // Clicking the open tile's card closes the panel; clicking any other tile opens its own
        // panel in place of the current one.
        content.hitZone (area, [&content, index, open] (const juce::MouseEvent&) {
            content.setOpenPanel (open ? noPanel : index);
        });
    }
} // namespace

void paintTiles (RegionContext& content, juce::Graphics& g)
{
    // The master and drums tiles are on according to their switches. The tone tile has no switch
    // and counts as on whenever its settings are not flat.
    const bool engineOn = content.isOn (P::engine), drumsOn = content.isOn (P::drum);
    const auto tone = readTone (content);
    const Tile tiles[] = {
        { "MASTER LIMPIO", masterTileSubtitle (engineOn, content.plain (P::glue)), engineOn, P::engine },
        { "TONO", toneSummary (tone), ! isToneFlat (tone), nullptr },
        { "DRUMS \xc2\xb7 GOLPE", drumsTileSubtitle (drumsOn, content.plain (P::punch), content.plain (P::body)), drumsOn, P::drum },
    };
    // The loop index is the tile index handed to layout and to the open-panel check.
    for (int i = 0; i < (int) std::size (tiles); ++i)
        paintTile (content, g, i, tiles[i]);
}
} // namespace orui
