// The footer: the stereo link drag and its typed entry, the switches, and RESET's confirmation.
#include "TestHelpers.h"
#include "UiTestHelpers.h"
#include "state/Parameters.h"
#include "ui/Footer.h"

#include <gtest/gtest.h>

using namespace orvan;
using namespace orvan::test;
namespace footer = orui::footer;

namespace
{
// Every test builds a fresh fixture, so each one starts with its own editor and processor, an undo
// depth of its own and the menu scale pinned at 100.
struct FooterFixture : EditorFixture
{
    FooterFixture() { editor->applyMenuScale (100); }

    void click (juce::Rectangle<float> area)
    {
        // Paints before clicking because clicks are matched against the zones the last paint
        // recorded, so a click on an unpainted editor could hit nothing.
        paintEditor (*editor);
        clickAtBase (*editor, area.getCentreX(), area.getCentreY());
    }

    /** Press on the link value, drag by dy base pixels (negative is up), release. */
    void dragLink (float dy)
    {
        paintEditor (*editor);
        const auto start = footer::linkValue.getCentre();
        auto& c = content();
        // Sends the press, drag and release straight to the content component, with the release at
        // the drag's end point so it adds no movement of its own.
        c.mouseDown (mouseEventAt (c, start));
        c.mouseDrag (mouseEventAt (c, start.translated (0.0f, dy)));
        c.mouseUp (mouseEventAt (c, start.translated (0.0f, dy)));
    }

    // Kept as a member so the scoped data folder lasts exactly as long as the fixture and its
    // editor.
    const ScopedDataFolder folder;
};
} // namespace

TEST (Footer, LinkText)
{
    // 0.375 is exact and shows 38, while 0.365 shows 36, so a half is not always rounded up.
    EXPECT_EQ (orui::linkText (1.0f), "100 %");
    EXPECT_EQ (orui::linkText (0.375f), "38 %");
    EXPECT_EQ (orui::linkText (0.365f), "36 %");
}

TEST (Footer, LinkDragIsOneGestureAndStopsAtTheEnds)
{
    // Each case moves by dy/200 of the range, clamped to 0..1: 0.5 dragged 40 px up gives 0.7, 0.5
    // dragged 400 px down would be -1.5 and stops at 0, and 0.9 dragged 100 px up would be 1.4 and
    // stops at 1.
    const struct
    {
        float start, dy, expected;
    } cases[] = { { 0.5f, -40.0f, 0.7f }, { 0.5f, 400.0f, 0.0f }, { 0.9f, -100.0f, 1.0f } };
    for (const auto& c : cases)
    {
        // A fresh fixture per case, so the gesture counts and the undo depth only see this one
        // drag.
        FooterFixture f;
        setParam (*f.processor, ParamID::link, c.start);
        GestureCounter gestures (*f.processor);
        const int depth = f.processor->getSession().getUndoDepth();
        f.dragLink (c.dy);
        EXPECT_NEAR (getParam (*f.processor, ParamID::link), c.expected, 1.0e-3f) << c.dy;
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 1);
        // The whole drag, however far it goes, adds exactly one undo step.
        EXPECT_EQ (f.processor->getSession().getUndoDepth(), depth + 1);
        EXPECT_FALSE (f.content().isDragging());
    }
}

TEST (Footer, TheWheelStepsTheLinkAsItStepsAKnob)
{
    FooterFixture f;
    // An injected clock sets the time between wheel notches; the second notch comes 100 ms after
    // the first, and the two are merged into a single undo step.
    juce::uint32 nowMs = 100000;
    f.content().setClock ([&nowMs] { return nowMs; });
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = -1.0f;
    auto& c = f.content();
    c.mouseWheelMove (mouseEventAt (c, footer::linkValue.getCentre()), wheel);
    nowMs += 100;
    c.mouseWheelMove (mouseEventAt (c, footer::linkValue.getCentre()), wheel);
    // The link starts at 1.0, and each notch with a negative deltaY lowers it by one wheelStep.
    EXPECT_NEAR (getParam (*f.processor, ParamID::link), 1.0f - 2 * orui::ParameterControl::wheelStep, 1e-4f);
    EXPECT_EQ (f.processor->getSession().getUndoDepth(), 1); // one step for the two notches
    // This point lies in the footer but off the link value, so the wheel there must leave the link
    // where it was.
    c.mouseWheelMove (mouseEventAt (c, { 600.0f, 760.0f }), wheel); // elsewhere in the footer: nothing
    EXPECT_NEAR (getParam (*f.processor, ParamID::link), 1.0f - 2 * orui::ParameterControl::wheelStep, 1e-4f);
}

TEST (Footer, DoubleClickOnTheLinkValueOpensItsEntry)
{
    FooterFixture f;
    auto& c = f.content();
    // The last argument gives a click count of 2; a double click on the caption beside the value
    // must not open the entry.
    c.mouseDoubleClick (mouseEventAt (c, { 230.0f, 750.0f }, {}, 2)); // the MID / SIDE caption
    EXPECT_FALSE (c.getValueEntry().isOpen());
    c.mouseDoubleClick (mouseEventAt (c, footer::linkValue.getCentre(), {}, 2));
    ASSERT_TRUE (c.getValueEntry().isOpen());
    EXPECT_EQ (c.getValueEntry().getParameterId(), "link");
}

TEST (Footer, SwitchesAndChoices)
{
    FooterFixture f;
    // The tone panel is opened first to show that footer clicks still reach their controls while a
    // panel is open.
    f.content().setOpenPanel (orui::tonePanel); // the footer lies outside the overlay
    const int depth = f.processor->getSession().getUndoDepth();
    f.click (footer::oversamplingButton (2));
    EXPECT_EQ (getParam (*f.processor, ParamID::os), 2.0f);
    f.click (footer::oversamplingButton (2)); // choices only select
    EXPECT_EQ (getParam (*f.processor, ParamID::os), 2.0f);

    f.click (footer::matchButton);
    EXPECT_EQ (getParam (*f.processor, ParamID::match), 1.0f);
    f.click (footer::matchButton);
    EXPECT_EQ (getParam (*f.processor, ParamID::match), 0.0f);

    // Each of these switches starts at 0, and one click must set it to 1.
    for (const auto& [area, id] : { std::pair { footer::midSideZone, ParamID::ms }, std::pair { footer::deltaButton, ParamID::delta },
                                    std::pair { footer::bypassButton, ParamID::bypass } })
    {
        f.click (area);
        EXPECT_EQ (getParam (*f.processor, id), 1.0f) << id;
    }
    // Steps for "4x" and MID / SIDE only: the second "4x" changed nothing, and the listening
    // switches (match, delta, bypass) are no steps.
    EXPECT_EQ (f.processor->getSession().getUndoDepth(), depth + 2);
}

TEST (Footer, ResetClearsAtOnceAndConfirmsFor900Ms)
{
    FooterFixture f;
    juce::uint32 offset = 0;
    // The clock runs on the real millisecond counter plus an offset, so setting the offset to 1000
    // jumps past the confirmation window without waiting.
    f.content().setClock ([&offset] { return juce::Time::getMillisecondCounter() + offset; });
    // Loud noise fills the peak holds and loudness readings, so the reset has something to clear.
    processSignal (*f.processor, { noise (4096, 0.9f), noise (4096, 0.9f, 2) }, 512);
    ASSERT_GT (f.processor->getMeters().outputPeakHold(), 0.1f);
    EXPECT_FALSE (orui::showsResetConfirmation (f.content()));

    const int depth = f.processor->getSession().getUndoDepth();
    f.click (footer::resetButton);
    const auto& m = f.processor->getMeters();
    EXPECT_EQ (m.inputPeakHold(), 0.0f);
    EXPECT_EQ (m.outputPeakHold(), 0.0f);
    EXPECT_EQ (m.truePeakHold(), 0.0f);
    EXPECT_LE (m.shortTermLufs(), -69.9f);
    EXPECT_LE (m.integratedLufs(), -69.9f);
    // Clearing the meters is not an undo step.
    EXPECT_EQ (f.processor->getSession().getUndoDepth(), depth);
    EXPECT_TRUE (orui::showsResetConfirmation (f.content()));
    offset = 1000;
    EXPECT_FALSE (orui::showsResetConfirmation (f.content()));

    // The counter wraps: still measured as a difference.
    EXPECT_TRUE (orui::showsResetConfirmation (5u, 0xffffff00u));
    // The first argument is taken as now and the second as the reset time, and unsigned
    // subtraction gives 5 - 0xffffff00 = 261 ms across the wrap, which is still shown; a
    // difference of exactly 900 ms is no longer shown.
    EXPECT_FALSE (orui::showsResetConfirmation (900u, 0u));
    // The timer's repaint covers the button's glow.
    EXPECT_TRUE (orui::layout::resetRepaint.toFloat().contains (footer::resetButton.expanded (orui::layout::buttonGlow)));
}
