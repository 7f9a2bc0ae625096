#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where the regions of the main panel sit, in base coordinates (the content is always 1280 × 800
    and the editor scales it as a whole). Painting, clicking and the tests all read these. */
namespace orui::layout
{
inline constexpr int baseWidth = 1280;
inline constexpr int baseHeight = 800;

inline const juce::Rectangle<float> waveformCard { 24.0f, 86.0f, 790.0f, 262.0f };
inline const juce::Rectangle<float> curveCard { 830.0f, 86.0f, 426.0f, 262.0f };
inline const juce::Rectangle<float> meterRow { 24.0f, 362.0f, 1232.0f, 66.0f };
inline const juce::Rectangle<float> tilesColumn { 24.0f, 442.0f, 300.0f, 262.0f };
inline const juce::Rectangle<float> centreCard { 338.0f, 442.0f, 640.0f, 262.0f };
inline const juce::Rectangle<float> outputCard { 992.0f, 442.0f, 264.0f, 262.0f };
inline const juce::Rectangle<float> footerLinkCard { 24.0f, 718.0f, 316.0f, 64.0f };
inline const juce::Rectangle<float> footerOversamplingCard { 354.0f, 718.0f, 420.0f, 64.0f };

/** Where the cards' section titles start (the accent dot's left edge, the caption's top). */
inline const juce::Point<float> waveformTitle { 42.0f, 100.0f };
inline const juce::Point<float> curveTitle { 848.0f, 100.0f };
inline const juce::Point<float> outputTitle { 1010.0f, 456.0f };

/** The wells of the waveform and the transfer curve. */
inline const juce::Rectangle<float> waveformPlot { 40.0f, 126.0f, 758.0f, 206.0f };
inline const juce::Rectangle<float> curvePlot { 846.0f, 126.0f, 250.0f, 206.0f };

/** The cards and wells that only the theme changes, in painting order: drawn once per theme and window
    size into the backdrop, under everything that moves. */
inline const juce::Rectangle<float> backdropCards[] = { waveformCard, curveCard,  meterRow,       tilesColumn,
                                                         centreCard,   outputCard, footerLinkCard, footerOversamplingCard };
inline const juce::Rectangle<float> backdropWells[] = { waveformPlot, curvePlot };

/** The section panel overlay, over the waveform, the curve and the meter row. */
inline const juce::Rectangle<float> overlay { 24.0f, 86.0f, 1232.0f, 342.0f };
inline const juce::Rectangle<float> overlayHelpLine { 600.0f, 96.0f, 560.0f, 20.0f };
inline const juce::Rectangle<float> overlayClose { 1208.0f, 96.0f, 34.0f, 26.0f };
inline const juce::Point<float> overlayTitle { 46.0f, 100.0f };

/** What the editor's timer repaints on every tick: the displays (and an open panel), the output card,
    and the RESET button with its confirmation. */
inline const juce::Rectangle<int> displaysRepaint { 24, 86, 1232, 344 };
inline const juce::Rectangle<int> outputRepaint { 992, 442, 264, 262 };
inline const juce::Rectangle<int> resetRepaint { 1116, 718, 66, 60 };
} // namespace orui::layout
