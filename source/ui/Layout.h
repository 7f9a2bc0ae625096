#pragma once

#include "state/ParameterTable.h"

#include <juce_graphics/juce_graphics.h>

/** Where the regions of the main panel sit, in base coordinates (the content is always 1280 × 800
    and the editor scales it as a whole). Painting, clicking and the tests all read these. */
namespace orui
{
/** Which section panel is open over the displays. */
inline constexpr int noPanel = -1, masterPanel = 0, tonePanel = 1, drumsPanel = 2;
} // namespace orui

namespace orui::layout
{
namespace ParamID = orvan::ParamID;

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
/** The whole footer row, from the link card to the RESET button. */
inline const juce::Rectangle<float> footerBand { 24.0f, 718.0f, 1232.0f, 64.0f };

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

/** The transfer-curve card's shape buttons: DURO, SUAVE, REDONDO, CINTA. */
inline juce::Rectangle<float> shapeButton (int index) { return { 1112.0f, 146.0f + 40.0f * (float) index, 128.0f, 32.0f }; }

/** Where waveform column i (0 the oldest of the 760) is drawn. */
inline int waveformColumnX (int i) { return (int) ((float) i * 758.0f / 760.0f + 40.0f); }

/** The meter row's six cells. */
inline constexpr float meterCellWidth = 1232.0f / 6.0f;
inline float meterCellLeft (int index) { return 24.0f + (float) index * meterCellWidth; }

/** The section tiles in their column: MASTER LIMPIO, TONO, DRUMS (the index is the panel each opens). */
inline float tileTop (int index) { return 456.0f + 82.0f * (float) index; }
inline juce::Rectangle<float> tile (int index) { return { 40.0f, tileTop (index), 268.0f, 74.0f }; }
inline juce::Rectangle<float> tileSwitch (int index) { return { 256.0f, tileTop (index) + 14.0f, 38.0f, 20.0f }; }
/** The switch's click area is larger than the switch. */
inline juce::Rectangle<float> tileSwitchZone (int index) { return { 250.0f, tileTop (index) - 6.0f, 50.0f, 32.0f }; }

/** MASTER LIMPIO's four reduction columns (low, mid, high, limiter). */
inline float reductionColumnLeft (int index) { return 500.0f + 186.0f * (float) index; }
inline juce::Rectangle<float> reductionColumn (int index) { return { reductionColumnLeft (index), 128.0f, 170.0f, 286.0f }; }
/** The length of a column's bar at full reduction. */
inline constexpr float reductionBarHeight = 172.0f;

/** The TONO panel's response plot. */
inline const juce::Rectangle<float> tonePlotWell { 630.0f, 128.0f, 610.0f, 286.0f };

/** The curve card's oversampling note under the shape buttons. */
inline const juce::Rectangle<float> oversamplingText { 1112.0f, 310.0f, 130.0f, 14.0f };

/** The output card's L, R and GR bars: each well, and the length of a full fill. */
inline juce::Rectangle<float> outputBar (int index) { return { 1012.0f + 22.0f * (float) index, 486.0f, 14.0f, 172.0f }; }
inline constexpr float outputBarFill = 170.0f;
/** The three bars with their captions beneath. */
inline const juce::Rectangle<float> outputBars { 1004.0f, 484.0f, 74.0f, 194.0f };

/** The section panel overlay, over the waveform, the curve and the meter row. */
inline const juce::Rectangle<float> overlay { 24.0f, 86.0f, 1232.0f, 342.0f };
inline const juce::Rectangle<float> overlayHelpLine { 600.0f, 96.0f, 560.0f, 20.0f };
inline const juce::Rectangle<float> overlayClose { 1208.0f, 96.0f, 34.0f, 26.0f };
inline const juce::Point<float> overlayTitle { 46.0f, 100.0f };

/** How far a selected button's glow reaches beyond its face. */
inline constexpr float buttonGlow = 3.0f;

/** The footer's RESET button, which shows its confirmation for a while after a click. */
inline const juce::Rectangle<float> resetButton { 1116.0f, 722.0f, 64.0f, 52.0f };

/** What the editor's timer repaints when the RESET button's confirmation comes or goes, glow included. */
inline const juce::Rectangle<int> resetRepaint = resetButton.expanded (buttonGlow).getSmallestIntegerContainer();

/** The knobs and faders: where each sits and which open panel shows it. */
inline constexpr int shownAlways = -2;

struct KnobPlace
{
    const char* parameterId;
    const char* label;
    int size;
    bool large;
    int centreX, top;
    int panel; ///< the open panel that shows it, or shownAlways
    bool bipolar;
};

inline constexpr KnobPlace knobPlaces[] = {
    { ParamID::punch, "GOLPE", 84, false, 160, 200, drumsPanel, false },
    { ParamID::attack, "ATAQUE", 84, false, 330, 200, drumsPanel, false },
    { ParamID::body, "CUERPO", 84, false, 500, 200, drumsPanel, false },
    { ParamID::release, "SUELTA", 84, false, 670, 200, drumsPanel, false },
    { ParamID::soft, "SUAVIDAD", 92, false, 448, 470, shownAlways, false },
    { ParamID::drive, "DRIVE", 150, true, 658, 462, shownAlways, false },
    { ParamID::ceiling, "TECHO", 92, false, 868, 470, shownAlways, false },
    { ParamID::output, "SALIDA", 50, false, 1172, 466, shownAlways, false },
    { ParamID::mix, "MIX", 40, false, 1172, 586, shownAlways, false },
    { ParamID::glue, "DENSIDAD", 96, false, 170, 190, masterPanel, false },
    { ParamID::clipshare, "RECORTE", 96, false, 360, 190, masterPanel, false },
    { ParamID::balance, "BALANCE", 116, false, 180, 136, tonePanel, true },
};

struct FaderPlace
{
    const char* parameterId;
    const char* label;
    bool bipolar;
};

/** The TONO panel's faders, left to right; all shown with that panel. */
inline constexpr FaderPlace faderPlaces[] = {
    { ParamID::lowg, "GRAVES", true }, { ParamID::midg, "MEDIOS", true }, { ParamID::highg, "AGUDOS", true },
    { ParamID::air, "BRILLO", false }, { ParamID::width, "ANCHO", false },
};
inline constexpr int fadersPanel = tonePanel;

inline juce::Rectangle<int> faderBounds (int index)
{
    return { 350 + 54 * index, 132, 50, 286 };
}
} // namespace orui::layout

namespace orui
{
/** The header's boxes and click zones. */
namespace header
{
    inline const juce::Rectangle<float> emblemArea { 22.0f, 17.0f, 54.0f, 54.0f };
    inline const juce::Rectangle<float> titleArea { 86.0f, 20.0f, 230.0f, 48.0f };
    inline const juce::Rectangle<float> presetBox { 480.0f, 25.0f, 280.0f, 38.0f };
    inline const juce::Rectangle<float> previousZone { 724.0f, 25.0f, 18.0f, 38.0f };
    inline const juce::Rectangle<float> nextZone { 742.0f, 25.0f, 18.0f, 38.0f };
    inline const juce::Rectangle<float> presetMenuZone { 480.0f, 25.0f, 244.0f, 38.0f };
    inline const juce::Rectangle<float> themeBox { 770.0f, 25.0f, 180.0f, 38.0f };
    inline const juce::Rectangle<float> abBox { 958.0f, 25.0f, 62.0f, 38.0f };
    inline const juce::Rectangle<float> undoBox { 1026.0f, 25.0f, 34.0f, 38.0f };
    inline const juce::Rectangle<float> redoBox { 1064.0f, 25.0f, 34.0f, 38.0f };
    inline const juce::Rectangle<float> settingsBox { 1104.0f, 25.0f, 34.0f, 38.0f };
    inline const juce::Rectangle<float> wordmarkArea { 1146.0f, 26.0f, 120.0f, 36.0f };
} // namespace header

/** Where the current preset's name is drawn (shortened to fit). */
inline const juce::Rectangle<float> presetNameArea { 554.0f, 25.0f, 170.0f, 38.0f };

/** The footer's buttons and click zones. */
namespace footer
{
    inline const juce::Rectangle<float> linkValue { 138.0f, 734.0f, 60.0f, 32.0f };
    /** Where a double-click opens the typed entry for the link amount. */
    inline const juce::Rectangle<float> linkEntry { 118.0f, 736.0f, 100.0f, 28.0f };
    inline const juce::Rectangle<float> midSideZone { 214.0f, 730.0f, 120.0f, 40.0f };
    inline juce::Rectangle<float> oversamplingButton (int index) { return { 494.0f + 68.0f * (float) index, 732.0f, 62.0f, 36.0f }; }
    inline const juce::Rectangle<float> matchButton { 800.0f, 722.0f, 156.0f, 52.0f };
    inline const juce::Rectangle<float> deltaButton { 964.0f, 722.0f, 144.0f, 52.0f };
    inline const juce::Rectangle<float> resetButton = layout::resetButton;
    inline const juce::Rectangle<float> bypassButton { 1188.0f, 722.0f, 68.0f, 52.0f };

} // namespace footer

/** What the editor's timer repaints for each display that changed. */
namespace repaintArea
{
    inline const juce::Rectangle<int> everything { 0, 0, layout::baseWidth, layout::baseHeight };
    inline const juce::Rectangle<int> waveform = layout::waveformPlot.toNearestInt();
    inline const juce::Rectangle<int> curvePlot = layout::curvePlot.toNearestInt();
    inline const juce::Rectangle<int> outputBars = layout::outputBars.toNearestInt();
    inline const juce::Rectangle<int> oversamplingText = layout::oversamplingText.toNearestInt();
    /** A meter cell's value and its unit, which follows the value's width; the caption above never changes. */
    inline juce::Rectangle<int> meterCell (int index)
    {
        const int left = (int) layout::meterCellLeft (index) + 2;
        return { left, 384, (int) layout::meterCellLeft (index + 1) - left - 1, 34 };
    }
    inline juce::Rectangle<int> reductionColumn (int index) { return layout::reductionColumn (index).toNearestInt(); }
} // namespace repaintArea
} // namespace orui
