#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace orui
{
class Content;

/** What the parts of the panel that move show, at the resolution they are drawn at: texts as
    drawn, lengths and positions in whole (or quarter) pixels. Two equal readings draw the same
    pixels, so the editor's timer repaints a region only when its reading changed. */
struct ShownValues
{
    // Everything the whole panel and its controls draw from (host automation, a restored state).
    std::vector<float> parameters;
    juce::String presetName;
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
ShownValues readShownValues (const Content& content);

/** The regions (base coordinates) to repaint to go from what was shown to what is shown now, given
    how many new waveform columns arrived. A change to the parameters, the preset, the theme, the
    A/B slot or the open panel is the whole panel; nothing changed is an empty list. Displays under an
    open panel are hidden, so their changes repaint nothing. */
juce::RectangleList<int> changedRegions (const ShownValues& before, const ShownValues& now, int newWaveformColumns);

/** The regions changedRegions names for each display. */
namespace repaintArea
{
    inline const juce::Rectangle<int> everything { 0, 0, 1280, 800 };
    inline const juce::Rectangle<int> waveform { 40, 126, 758, 206 };
    juce::Rectangle<int> meterCell (int index);
    inline const juce::Rectangle<int> outputBars { 1004, 484, 74, 194 };
    inline const juce::Rectangle<int> curvePlot { 846, 126, 250, 206 };
    inline const juce::Rectangle<int> oversamplingText { 1112, 310, 130, 14 };
    juce::Rectangle<int> reductionColumn (int index);
} // namespace repaintArea
} // namespace orui
