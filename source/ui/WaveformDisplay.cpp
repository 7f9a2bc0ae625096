/*
 * Paints the waveform card and the meter row. paintWaveformCard draws the title and legend
 * unclipped, then clips to the plot and layers the grid, the cached waveform image and the ceiling
 * lines in that order; the saved state restores the clip when it returns. meterCells turns the
 * processor's meter readings and the engine switch into six caption, value, unit and colour cells,
 * and paintMeterRow lays them out side by side.
 */
#include "plugin/OrvanProcessor.h"
#include "state/Parameters.h"
#include "ui/DisplayGeometry.h"
#include "ui/Layout.h"
#include "ui/RegionContext.h"
#include "ui/Regions.h"
#include "ui/TextFormats.h"
#include "ui/WaveformHistory.h"
#include "ui/WaveformImage.h"

namespace orui
{
namespace
{
    namespace P = orvan::ParamID;
    namespace G = orui::geometry;

    void paintLegend (RegionContext& content, juce::Graphics& g)
    {
        const auto& t = content.theme();
        const struct
        {
            const char* text;
            juce::Rectangle<float> area;
            juce::Colour colour;
        } entries[] = {
            { "\xe2\x94\x81 ANTES", { 556.0f, 98.0f, 80.0f, 16.0f }, t.textDim },
            { "\xe2\x94\x81 DESPU\xc3\x89S", { 636.0f, 98.0f, 90.0f, 16.0f }, t.accent },
            { "\xe2\x96\xae RECORTE", { 730.0f, 98.0f, 80.0f, 16.0f }, t.danger },
        };
        for (const auto& e : entries)
            content.draw().text (g, utf8 (e.text), e.area, 10.0f, bold, e.colour, juce::Justification::centredLeft, 2.0f);
    }

    void paintGrid (juce::Graphics& g, const Theme& t)
    {
        const auto plot = layout::waveformPlot;
        g.setColour (t.accentGlow);
        // Lines run every 63 units across and every 34 down from the plot's top-left; the strict
        // comparisons leave out lines on the right and bottom edges.
        for (float x = plot.getX(); x < plot.getRight(); x += 63.0f)
            g.fillRect (x, plot.getY(), 1.0f, plot.getHeight());
        for (float y = plot.getY(); y < plot.getBottom(); y += 34.0f)
            g.fillRect (plot.getX(), y, plot.getWidth(), 1.0f);
    }

    void paintCeiling (RegionContext& content, juce::Graphics& g)
    {
        const auto& t = content.theme();
        const float ceilingDb = content.plain (P::ceiling);
        const float offset = G::waveformCeilingOffset (ceilingDb);
        const auto plot = layout::waveformPlot;
        g.setColour (withAlpha (t.danger, 217));
        // Two dashed lines, 5 on and 4 off, mirror each other at the same offset above and below
        // the waveform's centre.
        for (float y : { G::waveformCentreY - offset, G::waveformCentreY + offset })
            dashedLine (g, { plot.getX(), y, plot.getRight(), y }, 5.0f, 4.0f);
        // The caption starts at x 46 and sits 16 units above the upper ceiling line.
        content.draw().text (g, "TECHO " + oneDecimal (ceilingDb), { 46.0f, G::waveformCentreY - offset - 16.0f, 120.0f, 14.0f }, 9.0f,
                      bold, t.danger, juce::Justification::centredLeft);
    }
} // namespace

void paintWaveformCard (RegionContext& content, juce::Graphics& g)
{
    content.draw().sectionTitle (g, layout::waveformTitle.x, layout::waveformTitle.y, utf8 ("ONDA \xc2\xb7 ANTES / DESPU\xc3\x89S"));
    paintLegend (content, g);

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (layout::waveformPlot.toNearestInt());
    paintGrid (g, content.theme());
    // The device pixel scale lets the image be spread over the window's real pixels instead of
    // being scaled afterwards.
    content.getWaveformImage().draw (g, content.getWaveformHistory(), content.theme(),
                                     g.getInternalContext().getPhysicalPixelScaleFactor());
    paintCeiling (content, g);
}

std::array<MeterCell, 6> meterCells (const orvan::MeterReadings& m, bool engineOn)
{
    constexpr auto accent = MeterCell::accent;
    // Cells in display order. The true-peak value turns to the danger colour only when its hold
    // exceeds 1.0. The fourth cell is always in the danger colour, and its caption follows the
    // engine switch.
    return { {
        { "PICO ENTRADA", gainToDbText (m.inputPeakHold()), "dBFS", accent },
        { "PICO SALIDA", gainToDbText (m.outputPeakHold()), "dBFS", accent },
        { "TRUE PEAK", gainToDbText (m.truePeakHold()), "dBTP", m.truePeakHold() > 1.0f ? MeterCell::danger : accent },
        { engineOn ? "REDUCCI\xc3\x93N M\xc3\x81X" : "RECORTE M\xc3\x81X", oneDecimal (m.clipReductionHoldDb()), "dB",
          MeterCell::danger },
        { "LUFS CORTO", loudnessText (m.shortTermLufs()), "LUFS", accent },
        { "LUFS INTEGRADO", loudnessText (m.integratedLufs()), "LUFS", accent },
    } };
}

void paintMeterRow (RegionContext& content, juce::Graphics& g)
{
    const auto& t = content.theme();
    const auto cells = meterCells (content.getProcessor().getMeters(), content.isOn (P::engine));
    for (int i = 0; i < (int) cells.size(); ++i)
    {
        const auto& cell = cells[(size_t) i];
        const float x0 = layout::meterCellLeft (i);
        // Each cell after the first gets a 1-wide divider at its left edge, truncated to a whole
        // pixel.
        if (i > 0)
        {
            g.setColour (t.border);
            g.fillRect ((float) (int) x0, 372.0f, 1.0f, 46.0f);
        }
        content.draw().text (g, utf8 (cell.caption), { x0 + 18.0f, 372.0f, layout::meterCellWidth - 20.0f, 14.0f }, 9.0f, medium,
                      t.textDim, juce::Justification::centredLeft, 2.0f);
        // The value's width is measured so the unit can follow it. The value box starts at x0 + 18
        // and is w + 4 wide, and the unit starts at x0 + 24 + w, 6 past the value's end. For
        // example, a 60-wide value puts the unit at x0 + 84.
        const float w = labelTextWidth (cell.value, 21.0f, bold);
        content.draw().text (g, cell.value, { x0 + 18.0f, 386.0f, w + 4.0f, 30.0f }, 21.0f, bold,
                      cell.colour == MeterCell::danger ? t.danger : t.accent, juce::Justification::centredLeft);
        content.draw().text (g, cell.unit, { x0 + 24.0f + w, 394.0f, 50.0f, 18.0f }, 10.0f, medium, t.textDim,
                      juce::Justification::centredLeft);
    }
}
} // namespace orui
