#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace orui
{
class RegionContext;

/** What the parts of the panel that move show, at the resolution they are drawn at: texts as
    drawn, lengths and positions in whole (or quarter) pixels. Two equal readings draw the same
    pixels, so the editor's timer repaints a region only when its reading changed. */
struct ShownValues
{
    // What the controls and the regions that show settings draw from (a drag, host automation, a
    // restored state): every parameter's ID and value, in host order.
    std::vector<std::pair<juce::String, float>> parameters;
    juce::String presetName, presetNotice;
    int theme = 0, abIndex = 0, openPanel = -1;

    std::array<juce::String, 6> meterTexts; ///< each cell's value, with its colour
    std::array<int, 3> outputBars {}; ///< L, R and GR fills, pixels
    juce::Point<int> operatingPoint; ///< quarter pixels
    int oversamplingFactor = 0;
    bool resetConfirming = false;
    std::array<juce::String, 4> reductionTexts; ///< MASTER LIMPIO's columns (with the panel open)
    std::array<int, 4> reductionBars {};
};

/** What the content shows now. */
ShownValues readShownValues (const RegionContext& content);

/** What to repaint to go from one reading to the next. */
struct Changes
{
    juce::RectangleList<int> regions; ///< base coordinates; empty when nothing changed
    juce::StringArray parameterIds; ///< parameters that moved: their knobs and faders repaint too

    bool isEmpty() const noexcept { return regions.isEmpty() && parameterIds.isEmpty(); }
};

/** What changed from what was shown to what is shown now, given how many new waveform columns
    arrived. A moved parameter repaints the regions that show it (the whole panel for the engine
    switch); the preset, the theme, the A/B slot or the open panel are the whole panel. Displays under
    an open panel are hidden, so their own changes repaint nothing. */
Changes changedRegions (const ShownValues& before, const ShownValues& now, int newWaveformColumns);

/** The regions of the panel that draw from a parameter (not counting its own control). */
std::vector<juce::Rectangle<int>> regionsShowing (const juce::String& parameterId);

} // namespace orui
