/*
 * Decides which parts of the panel need repainting. readShownValues takes a snapshot of what the
 * panel displays, kept at the precision it is drawn at: texts, whole pixels for bars and quarter
 * pixels for the operating point. changedRegions compares two snapshots and maps each difference
 * to the rectangles that show it, using regionsShowing for parameters. A value that moves below
 * drawn precision leaves the snapshots equal and repaints nothing.
 */
#include "ui/ShownValues.h"

#include "plugin/OrvanProcessor.h"
#include "state/Parameters.h"
#include "ui/DisplayGeometry.h"
#include "ui/Footer.h"
#include "ui/Header.h"
#include "ui/Layout.h"
#include "ui/RegionContext.h"
#include "ui/Regions.h"
#include "ui/TextFormats.h"

namespace orui
{
namespace
{
    namespace P = orvan::ParamID;
    namespace G = orui::geometry;

    constexpr float outputFill = layout::outputBarFill, reductionFill = layout::reductionBarHeight;
    constexpr float operatingPointSteps = 4.0f; // quarter pixels: the point is drawn antialiased

    // Rounds a bar length to whole pixels, so a meter that moves by less than half a pixel leaves
    // the snapshot unchanged.
    int pixels (float length) { return juce::roundToInt (length); }

    G::CurveSettings curveOf (const RegionContext& c)
    {
        return { c.plain (P::ceiling), c.plain (P::soft), c.plain (P::clipshare), (int) c.plain (P::shape), c.isOn (P::engine) };
    }
} // namespace

ShownValues readShownValues (const RegionContext& content)
{
    const auto& processor = content.getProcessor();
    ShownValues v;
    // Stores each ranged parameter's normalized value, in the processor's parameter order; other
    // parameters are left out. changedRegions compares these pairs by position, so the order must
    // stay the same from one snapshot to the next.
    for (auto* parameter : static_cast<const juce::AudioProcessor&> (processor).getParameters())
        if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
            v.parameters.emplace_back (ranged->getParameterID(), ranged->getValue());
    v.presetName = processor.getSession().getPresetManager().getCurrentPresetName();
    v.presetNotice = content.presetNotice();
    v.theme = processor.getSession().getThemeIndex();
    v.abIndex = processor.getSession().getAbIndex();
    v.openPanel = content.getOpenPanel();

    const auto& m = processor.getMeters();
    const auto cells = meterCells (m, content.isOn (P::engine));
    for (size_t i = 0; i < cells.size(); ++i)
        v.meterTexts[i] = cells[i].value + (cells[i].colour == MeterCell::danger ? "!" : "");
    // Uses the same clamp and fill lengths as the output card's bars, so equal pixel counts mean
    // the bars would be drawn the same.
    v.outputBars = { pixels (outputFill * juce::jlimit (0.0f, 1.0f, G::meterFraction (m.outputPeakLeft()))),
                     pixels (outputFill * juce::jlimit (0.0f, 1.0f, G::meterFraction (m.outputPeakRight()))),
                     pixels (outputFill * juce::jlimit (0.0f, 1.0f, G::reductionBarLength (m.clipReductionDb(), 1.0f))) };
    // Scaling by 4 before rounding keeps the point in quarter-pixel steps. For example, (120.3,
    // 45.6) becomes (481.2, 182.4), which rounds to (481, 182).
    const auto point = G::operatingPoint (curveOf (content), m.drivenPeak()) * operatingPointSteps;
    v.operatingPoint = point.roundToInt();
    v.oversamplingFactor = processor.getOversamplingFactor();
    v.resetConfirming = showsResetConfirmation (content);
    // The reduction readouts are filled only while the master panel is open. Otherwise they keep
    // their defaults, so two closed-panel snapshots never differ in them.
    if (v.openPanel == masterPanel)
    {
        const auto shown = shownReductions (content);
        for (size_t i = 0; i < shown.size(); ++i)
        {
            v.reductionTexts[i] = reductionText (shown[i]);
            v.reductionBars[i] = pixels (G::reductionBarLength (shown[i], reductionFill));
        }
    }
    return v;
}

std::vector<juce::Rectangle<int>> regionsShowing (const juce::String& id)
{
    const auto* entry = orvan::findEntry (id.toStdString());
    // An id without an entry is also repainted in full.
    if (entry == nullptr || (entry->shownIn & orvan::Shows::everything) != 0)
        return { repaintArea::everything }; // the engine switch changes nearly everything

    const auto card = [] (juce::Rectangle<float> r) { return r.getSmallestIntegerContainer(); };
    // Each flag in the entry's shownIn picks one card, rounded out to whole pixels; an entry with
    // several flags yields several rectangles.
    const std::pair<unsigned, juce::Rectangle<int>> regions[] {
        { orvan::Shows::waveform, card (layout::waveformCard) }, { orvan::Shows::curve, card (layout::curveCard) },
        { orvan::Shows::tiles, card (layout::tilesColumn) },     { orvan::Shows::panel, card (layout::overlay) },
        { orvan::Shows::footer, card (layout::footerBand) },
    };
    std::vector<juce::Rectangle<int>> showing;
    for (const auto& [flag, area] : regions)
        if ((entry->shownIn & flag) != 0)
            showing.push_back (area);
    // When none of these flags is set, the list is empty and the parameter repaints nothing.
    return showing;
}

Changes changedRegions (const ShownValues& before, const ShownValues& now, int newWaveformColumns)
{
    Changes changes;
    auto& regions = changes.regions;
    // A change in parameter count, preset name, theme, A/B slot or open panel repaints everything.
    // It returns at once, with no parameter ids listed.
    if (before.parameters.size() != now.parameters.size() || before.presetName != now.presetName || before.theme != now.theme
        || before.abIndex != now.abIndex || before.openPanel != now.openPanel)
    {
        regions.add (repaintArea::everything);
        return changes;
    }
    // Parameters are matched by index. Each changed one is reported by its id and adds the regions
    // that show it.
    for (size_t i = 0; i < now.parameters.size(); ++i)
        if (before.parameters[i] != now.parameters[i])
        {
            changes.parameterIds.add (now.parameters[i].first);
            for (const auto& region : regionsShowing (now.parameters[i].first))
                regions.add (region);
        }

    if (now.openPanel == noPanel) // an open panel covers the waveform, the curve and the meter row
    {
        if (newWaveformColumns > 0)
            regions.add (repaintArea::waveform);
        for (int i = 0; i < (int) now.meterTexts.size(); ++i)
            if (before.meterTexts[(size_t) i] != now.meterTexts[(size_t) i])
                regions.add (repaintArea::meterCell (i));
        if (before.operatingPoint != now.operatingPoint)
            regions.add (repaintArea::curvePlot);
        if (before.oversamplingFactor != now.oversamplingFactor)
            regions.add (repaintArea::oversamplingText);
    }
    // Reduction columns are checked whichever panel is open. With the master panel closed, both
    // snapshots hold defaults, so nothing is added.
    for (int i = 0; i < (int) now.reductionTexts.size(); ++i)
        if (before.reductionTexts[(size_t) i] != now.reductionTexts[(size_t) i]
            || before.reductionBars[(size_t) i] != now.reductionBars[(size_t) i])
            regions.add (repaintArea::reductionColumn (i));
    // The three output bars are compared together and repaint as a single area.
    if (before.outputBars != now.outputBars)
        regions.add (repaintArea::outputBars);
    if (before.resetConfirming != now.resetConfirming)
        regions.add (layout::resetRepaint);
    // The notice replaces the preset name, so a change repaints the name's area.
    if (before.presetNotice != now.presetNotice)
        regions.add (presetNameArea.getSmallestIntegerContainer());
    return changes;
}
} // namespace orui
