// The section tiles and the three panels: opening and closing, switches, texts, the tone plot and
// the reduction columns' hold.
#include "TestHelpers.h"
#include "UiTestHelpers.h"
#include "state/Parameters.h"
#include "ui/DisplayGeometry.h"
#include "ui/Layout.h"
#include "ui/Regions.h"
#include "ui/TextFormats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace orvan;
using namespace orvan::test;
namespace layout = orui::layout;

namespace
{
// Each test gets its own editor and processor with the menu scale pinned at 100.
struct PanelFixture : EditorFixture
{
    PanelFixture() { editor->applyMenuScale (100); }

    /** A click in the middle of tile g (or on its switch), after a paint as a real window would have had. */
    void clickTile (int g, bool onSwitch = false)
    {
        paintEditor (*editor);
        // On the switch, the switch's own centre; otherwise the centre of the tile with 80 pixels
        // cut off its right side.
        const auto area = onSwitch ? layout::tileSwitch (g) : layout::tile (g).withTrimmedRight (80.0f);
        clickAtBase (*editor, area.getCentreX(), area.getCentreY());
    }

    // The parameter IDs of every visible ParameterControl among the content's direct children.
    std::set<juce::String> visibleControls() const
    {
        std::set<juce::String> ids;
        for (auto* child : content().getChildren())
            if (auto* control = dynamic_cast<orui::ParameterControl*> (child); control != nullptr && control->isVisible())
                ids.insert (control->getParameter().getParameterID());
        return ids;
    }

    // Kept as a member so the scoped data folder lasts as long as the fixture.
    const ScopedDataFolder folder;
};
} // namespace

TEST (Tiles, ClicksOpenSwitchAndCloseThePanels)
{
    PanelFixture f;
    f.clickTile (orui::tonePanel);
    EXPECT_EQ (f.content().getOpenPanel(), orui::tonePanel);
    // Clicking another tile while a panel is open switches straight to that panel, and clicking
    // the open panel's own tile closes it.
    f.clickTile (orui::masterPanel); // switches at once
    EXPECT_EQ (f.content().getOpenPanel(), orui::masterPanel);
    f.clickTile (orui::masterPanel);
    EXPECT_EQ (f.content().getOpenPanel(), orui::noPanel);

    f.clickTile (orui::tonePanel);
    paintEditor (*f.editor);
    clickAtBase (*f.editor, layout::overlayClose.getCentreX(), layout::overlayClose.getCentreY());
    EXPECT_EQ (f.content().getOpenPanel(), orui::noPanel);
}

TEST (Tiles, SwitchesToggleTheirSectionWithoutOpeningIt)
{
    PanelFixture f;
    const int depth = f.processor->getSession().getUndoDepth();
    // The engine starts on (1) and drums off (0), so each switch click flips them. Three clicks
    // make three undo steps and open no panel.
    f.clickTile (orui::masterPanel, true);
    EXPECT_EQ (getParam (*f.processor, ParamID::engine), 0.0f);
    f.clickTile (orui::drumsPanel, true);
    EXPECT_EQ (getParam (*f.processor, ParamID::drum), 1.0f);
    f.clickTile (orui::masterPanel, true);
    EXPECT_EQ (getParam (*f.processor, ParamID::engine), 1.0f);
    EXPECT_EQ (f.content().getOpenPanel(), orui::noPanel);
    EXPECT_EQ (f.processor->getSession().getUndoDepth(), depth + 3);
}

TEST (Tiles, EachPanelShowsItsOwnControls)
{
    // Five controls are shown whatever panel is open, and each panel adds its own on top.
    const std::set<juce::String> always { "soft", "drive", "ceiling", "output", "mix" };
    const struct
    {
        int panel;
        std::set<juce::String> extra;
    } cases[] = {
        { orui::noPanel, {} },
        { orui::masterPanel, { "glue", "clipshare" } },
        { orui::tonePanel, { "balance", "lowg", "midg", "highg", "air", "width" } },
        { orui::drumsPanel, { "punch", "attack", "body", "release" } },
    };
    PanelFixture f;
    for (const auto& c : cases)
    {
        f.content().setOpenPanel (c.panel);
        auto expected = always;
        expected.insert (c.extra.begin(), c.extra.end());
        EXPECT_EQ (f.visibleControls(), expected) << "panel " << c.panel;
    }
}

TEST (Tiles, PanelControlsDimWhileTheirSectionIsOffAndStillWork)
{
    const struct
    {
        int panel;
        const char* section;
        const char* control;
    } cases[] = { { orui::masterPanel, ParamID::engine, ParamID::glue }, { orui::drumsPanel, ParamID::drum, ParamID::punch } };
    for (const auto& c : cases)
    {
        PanelFixture f;
        f.content().setOpenPanel (c.panel);
        auto& control = *f.content().findControl (c.control);
        for (const float on : { 0.0f, 1.0f })
        {
            setParam (*f.processor, c.section, on);
            paintEditor (*f.editor);
            // A control is drawn at 40 % opacity while its section is off and at full opacity
            // while it is on.
            EXPECT_FLOAT_EQ (control.getAlpha(), on > 0.5f ? 1.0f : 0.4f) << c.control;
        }
        setParam (*f.processor, c.section, 0.0f);
        paintEditor (*f.editor);
        const float before = control.getParameter().getValue();
        // A 20-pixel drag up raises the normalised value by 0.1, a full range per 200 pixels, even
        // with the section off.
        control.mouseDown (mouseEventAt (control, { 20.0f, 100.0f }));
        control.mouseDrag (mouseEventAt (control, { 20.0f, 80.0f }));
        control.mouseUp (mouseEventAt (control, { 20.0f, 80.0f }));
        EXPECT_NEAR (control.getParameter().getValue(), before + 0.1f, 1.0e-3f) << c.control;
    }
}

TEST (Tiles, SubtitlesAndToneSummary)
{
    EXPECT_EQ (orui::masterTileSubtitle (true, 0.5f), juce::String::fromUTF8 ("3 bandas + limitador \xc2\xb7 Densidad 50 %"));
    EXPECT_EQ (orui::masterTileSubtitle (false, 0.5f), "Apagado: solo clipper");
    EXPECT_EQ (orui::drumsTileSubtitle (false, 1.5f, -0.5f), "Apagado");
    EXPECT_EQ (orui::drumsTileSubtitle (true, 1.5f, -0.5f), juce::String::fromUTF8 ("Golpe 1.5 dB \xc2\xb7 Cuerpo -0.5 dB"));

    const struct
    {
        orui::ToneReadings tone;
        const char* expected;
    } cases[] = {
        { {}, "Plano (no cambia nada)" },
        { { 0.02f, 0.05f, -0.05f, 0.05f, 0.005f, 0.005f }, "Plano (no cambia nada)" }, // all at their thresholds
        { { -0.5f, 1.5f }, "Brillo 50 % \xc2\xb7 G +1.5" },
        { { 0.3f }, "Cuerpo 30 %" },
        { { 0.0f, 0.0f, -2.0f, 0.0f, 0.25f, 0.5f }, "Excitador 25 % \xc2\xb7 Ancho 50 % \xc2\xb7 M -2.0" },
        { { 0.125f, -1.0f, 0.5f, 2.0f }, "Cuerpo 12 % \xc2\xb7 G -1.0 \xc2\xb7 M +0.5 \xc2\xb7 A +2.0" }, // 12.5 to even
    };
    for (const auto& c : cases)
        EXPECT_EQ (orui::toneSummary (c.tone), juce::String::fromUTF8 (c.expected));
}

TEST (TonePanel, PlotIsFlatAtDefaultsAndTiltsWithBalance)
{
    // With default settings, every point of the plot lies on the zero line.
    for (const auto& point : orui::geometry::tonePoints ({}))
        EXPECT_NEAR (point.y, orui::geometry::toneZeroY, 1.0e-3f);

    // Negative balance brightens: the highs rise and the lows fall by about 3.5 dB.
    const orui::geometry::ToneCurveSettings bright { -1.0f };
    EXPECT_NEAR (orui::geometry::toneResponseDb (bright, 20.0f), -3.5f, 0.15f);
    EXPECT_NEAR (orui::geometry::toneResponseDb (bright, 20000.0f), 3.5f, 0.15f);
    const auto points = orui::geometry::tonePoints (bright);
    // 201 points run from x 664 to x 1206.
    ASSERT_EQ (points.size(), 201u);
    EXPECT_NEAR (points.front().x, 664.0f, 1.0e-3f);
    EXPECT_NEAR (points.back().x, 1206.0f, 1.0e-3f);
    // Nine dB spans 115 pixels above the zero line at 273, so +3.5 dB sits about 44.7 pixels
    // higher, near y 228.
    EXPECT_NEAR (points.back().y, 273.0f - 3.5f / 9.0f * 115.0f, 2.0f);
    EXPECT_EQ (orui::geometry::toneY (20.0f), orui::geometry::toneY (9.0f)); // limited to ±9 dB

    EXPECT_FALSE (orui::showsExciterNote (0.005f));
    // The exciter note appears only above 0.005.
    EXPECT_TRUE (orui::showsExciterNote (0.006f));
}

TEST (MasterPanel, ReductionHoldDecaysPerTickAndReadsZeroWithTheEngineOff)
{
    PanelFixture f;
    f.content().setOpenPanel (orui::masterPanel);
    // Heavy drive on loud noise builds up gain reduction in the three bands before the first tick
    // takes the hold.
    setParam (*f.processor, ParamID::drive, 18.0f);
    processSignal (*f.processor, { noise (4096, 0.9f), noise (4096, 0.9f, 2) }, 512);
    f.editor->timerCallback();
    const auto held = f.content().getHeldReductions();
    ASSERT_GT (held[0] + held[1] + held[2], 0.5f);

    // Clipper engine: the bands report nothing, so the hold only decays.
    setParam (*f.processor, ParamID::engine, 0.0f);
    processSignal (*f.processor, { noise (512, 0.1f), noise (512, 0.1f, 2) }, 512);
    for (int tick = 1; tick <= 3; ++tick)
    {
        f.editor->timerCallback();
        for (size_t band = 0; band < 3; ++band)
            EXPECT_NEAR (f.content().getHeldReductions()[band], held[band] * std::pow (0.92f, (float) tick), 1.0e-4f);
    }
    // Extra paints (a knob being dragged) do not make it fall faster.
    for (int i = 0; i < 5; ++i)
        paintEditor (*f.editor);
    EXPECT_NEAR (f.content().getHeldReductions()[0], held[0] * std::pow (0.92f, 3.0f), 1.0e-4f);

    // With the engine off, the shown columns read zero whatever the hold still contains.
    const auto shown = orui::shownReductions (f.content());
    for (float v : shown)
        EXPECT_EQ (v, 0.0f);
    EXPECT_EQ (orui::reductionText (0.0f), "0.0");
    // Values under 0.05 round to "0.0" and print with no sign, while larger ones are shown
    // negated.
    EXPECT_EQ (orui::reductionText (0.049f), "0.0");
    EXPECT_EQ (orui::reductionText (3.2f), "-3.2");
    // Six dB fills half of 172 pixels, and 20 dB stops at the full length.
    EXPECT_EQ (orui::geometry::reductionBarLength (6.0f, 172.0f), 86.0f);
    EXPECT_EQ (orui::geometry::reductionBarLength (20.0f, 172.0f), 172.0f);
}
