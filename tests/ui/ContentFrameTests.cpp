// The content's frame: hit zones and the overlay rule, the drawing pass, set-from-the-editor.
#include "TestHelpers.h"
#include "UiTestHelpers.h"
#include "state/Parameters.h"
#include "ui/Layout.h"

#include <gtest/gtest.h>

using namespace orvan;
using namespace orvan::test;
using orui::Content;
using orui::HitZones;

namespace
{
/** Zones as a paint with a panel open registers them: header and footer, then the overlay's close
    button and its swallowing last zone. */
HitZones zonesWithOverlay (int panel, std::vector<std::string>& hits)
{
    HitZones zones;
    auto note = [&hits] (std::string name) { return [&hits, name] (const juce::MouseEvent&) { hits.push_back (name); }; };
    zones.add ({ 480, 25, 244, 38 }, note ("header"));
    zones.add ({ 470, 20, 400, 60 }, note ("header, registered later"));
    zones.add ({ 800, 722, 156, 52 }, note ("footer"));
    zones.add ({ 40, 200, 100, 100 }, note ("beneath the overlay"));
    zones.beginOverlay (panel);
    zones.add (orui::layout::overlayClose, note ("close"));
    zones.add (orui::layout::overlay, note ("swallow"));
    return zones;
}

std::string hitAt (const HitZones& zones, const std::vector<std::string>& names, float x, float y, int openPanel)
{
    const int index = zones.find ({ x, y }, openPanel);
    return index < 0 ? "nothing" : names[(size_t) index];
}
} // namespace

TEST (HitZones, PressesFollowRegistrationOrderAndTheOverlayRule)
{
    std::vector<std::string> hits;
    const auto zones = zonesWithOverlay (Content::tonePanel, hits);
    const std::vector<std::string> names { "header", "header, registered later", "footer", "beneath the overlay", "close", "swallow" };

    const struct
    {
        float x, y;
        int openPanel;
        const char* expected;
    } cases[] = {
        { 500, 40, Content::tonePanel, "header" }, // the first of two overlapping zones
        { 850, 70, Content::tonePanel, "header, registered later" },
        { 850, 740, Content::tonePanel, "footer" },
        { 1220, 105, Content::tonePanel, "close" },
        { 60, 220, Content::tonePanel, "swallow" }, // beneath the overlay, covered by it
        { 24, 86, Content::tonePanel, "swallow" }, // edges: left and top belong to a rectangle
        { 1256, 200, Content::tonePanel, "nothing" }, // right edge does not
        // The panel closed after the last paint: the stale overlay zones do nothing.
        { 1220, 105, Content::noPanel, "nothing" },
        { 60, 220, Content::noPanel, "beneath the overlay" },
        // Another panel opened after the last paint: its overlay covers the zones, but its own are not drawn yet.
        { 60, 220, Content::drumsPanel, "nothing" },
        { 1220, 105, Content::drumsPanel, "nothing" },
        { 500, 40, Content::drumsPanel, "header" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (hitAt (zones, names, c.x, c.y, c.openPanel), c.expected) << c.x << ", " << c.y << " panel " << c.openPanel;
}

TEST (HitZones, APanelOpenedBeforeAnyOverlayWasPaintedCoversTheZonesBeneath)
{
    HitZones zones;
    bool hit = false;
    zones.add ({ 40, 200, 100, 100 }, [&hit] (const juce::MouseEvent&) { hit = true; });
    EXPECT_EQ (zones.find ({ 60, 220 }, Content::masterPanel), -1);
    EXPECT_EQ (zones.find ({ 60, 220 }, Content::noPanel), 0);
}

TEST (ContentFrame, CloseButtonClosesThePanelThroughTheScaledEditor)
{
    const ScopedDataFolder folder;
    EditorFixture f;
    f.editor->applyMenuScale (75);
    f.content().setOpenPanel (Content::tonePanel);
    paintEditor (*f.editor);

    clickAtBase (*f.editor, 600, 300); // an empty part of the overlay: swallowed
    EXPECT_EQ (f.content().getOpenPanel(), Content::tonePanel);
    const auto close = orui::layout::overlayClose.getCentre();
    clickAtBase (*f.editor, close.x, close.y);
    EXPECT_EQ (f.content().getOpenPanel(), Content::noPanel);
}

TEST (ContentFrame, ClickOnAPointOutsideTheCloseButtonDoesNotCloseAtAnyScale)
{
    const ScopedDataFolder folder;
    EditorFixture f;
    for (int percent : { 60, 100, 130 })
    {
        f.editor->applyMenuScale (percent);
        f.content().setOpenPanel (Content::drumsPanel);
        paintEditor (*f.editor);
        const auto button = orui::layout::overlayClose;
        clickAtBase (*f.editor, button.getX() - 2.0f, button.getCentreY()); // just left of the button
        EXPECT_EQ (f.content().getOpenPanel(), Content::drumsPanel) << percent;
        clickAtBase (*f.editor, button.getRight() - 1.0f, button.getBottom() - 1.0f); // inside, at its far corner
        EXPECT_EQ (f.content().getOpenPanel(), Content::noPanel) << percent;
    }
}

TEST (ContentFrame, EveryZoneIsRegisteredWhateverTheClipRegion)
{
    const ScopedDataFolder folder;
    EditorFixture f;
    f.content().setOpenPanel (Content::masterPanel);
    paintEditor (*f.editor);
    const int fullPaintZones = f.content().getHitZones().size();
    ASSERT_GE (fullPaintZones, 2);

    // The timer repaints only parts of the window: a paint clipped to the footer still registers everything.
    juce::Image image (juce::Image::ARGB, 1280, 800, true);
    juce::Graphics g (image);
    g.reduceClipRegion (1116, 718, 66, 60);
    f.content().paint (g);
    EXPECT_EQ (f.content().getHitZones().size(), fullPaintZones);
    EXPECT_GE (f.content().getHitZones().firstOverlayZone(), 0);
}

TEST (ContentFrame, SetFromTheEditorPushesOneSnapshotAndOneGesture)
{
    const ScopedDataFolder folder;
    EditorFixture f;
    GestureCounter gestures (*f.processor);
    f.content().setParameterFromEditor (ParamID::ms, 1.0f);
    EXPECT_EQ (getParam (*f.processor, ParamID::ms), 1.0f);
    EXPECT_EQ (f.processor->getSession().getUndoDepth(), 1);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);

    f.processor->getSession().undoLast();
    EXPECT_EQ (getParam (*f.processor, ParamID::ms), 0.0f);

    // A value between steps lands on the parameter's grid.
    f.content().setParameterFromEditor (ParamID::drive, 4.005f);
    EXPECT_NEAR (getParam (*f.processor, ParamID::drive), 4.01f, 1e-4f);
}

TEST (ContentFrame, SetFromTheEditorKeepsAnUndoStepOnlyWhenItChangesSomething)
{
    const ScopedDataFolder folder;
    EditorFixture f;
    GestureCounter gestures (*f.processor);
    f.content().setParameterFromEditor ("nope", 1.0f);
    f.content().setParameterFromEditor (ParamID::drive, 0.0f); // already there
    EXPECT_EQ (f.processor->getSession().getUndoDepth(), 0);
    EXPECT_EQ (gestures.begins, 0);
    f.content().setParameterFromEditor (ParamID::drive, 3.0f);
    EXPECT_EQ (f.processor->getSession().getUndoDepth(), 1);
}

TEST (ContentFrame, PaintOrderDrawsTheOverlayOverTheDisplays)
{
    const ScopedDataFolder folder;
    EditorFixture f;
    f.editor->applyMenuScale (100);
    const auto closed = f.editor->createComponentSnapshot (f.editor->getLocalBounds());
    f.content().setOpenPanel (Content::masterPanel);
    const auto open = f.editor->createComponentSnapshot (f.editor->getLocalBounds());

    // Inside the overlay the picture changes; the footer is untouched.
    EXPECT_NE (closed.getPixelAt (480, 250), open.getPixelAt (480, 250));
    EXPECT_EQ (closed.getPixelAt (100, 750), open.getPixelAt (100, 750));
}

TEST (ContentFrame, AThemeChangeShowsAtTheNextPaint)
{
    const ScopedDataFolder folder;
    EditorFixture f;
    f.editor->applyMenuScale (100);
    const auto dark = f.editor->createComponentSnapshot (f.editor->getLocalBounds());
    f.processor->getSession().setThemeIndex (1);
    const auto light = f.editor->createComponentSnapshot (f.editor->getLocalBounds());
    // The background and the fixed cards follow the theme (they are drawn once per theme and size).
    for (const auto& point : { juce::Point<int> (5, 5), juce::Point<int> (500, 550), juce::Point<int> (400, 200) })
        EXPECT_GT (light.getPixelAt (point.x, point.y).getBrightness(), dark.getPixelAt (point.x, point.y).getBrightness() + 0.5f)
            << point.toString();
}
