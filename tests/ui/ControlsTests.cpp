// Knobs and faders under the mouse: drag, fine drag, reset, wheel, typed entry, gestures and undo.
#include "TestHelpers.h"
#include "UiTestHelpers.h"
#include "state/Parameters.h"
#include "ui/Footer.h"
#include "ui/TextFormats.h"

#include <gtest/gtest.h>

using namespace orvan;
using namespace orvan::test;
using orui::ParameterControl;

namespace
{
// Editor fixture with helpers that read and set parameters by id and replay mouse gestures; values
// are normalised 0 to 1, as the host sees them.
struct ControlFixture : EditorFixture
{
    ControlFixture() { content().setOpenPanel (orui::tonePanel); } // so the faders are shown too

    // Looks the control up in the editor content by its parameter id.
    ParameterControl& control (const char* id) { return *content().findControl (id); }

    // Reads the normalised value, so the expectations below are fractions of the full range
    // whatever the parameter's own units.
    float value (const char* id) { return processor->getParameters().getParameter (id)->getValue(); }

    // Sets the normalised value through the host path, to put a control at a known start before a
    // gesture.
    void setNormalised (const char* id, float v) { processor->getParameters().getParameter (id)->setValueNotifyingHost (v); }

    /** Press at (20, 100) in the control, drag by dy pixels (negative is up), release. */
    void drag (ParameterControl& c, float dy, juce::ModifierKeys mods = {}, bool release = true)
    {
        // Pressing at a fixed point and moving only vertically makes the change depend on dy
        // alone; with release false the press stays open, which the reset and closing tests rely
        // on.
        c.mouseDown (mouseEventAt (c, { 20.0f, 100.0f }, mods));
        c.mouseDrag (mouseEventAt (c, { 20.0f, 100.0f + dy }, mods));
        if (release)
            c.mouseUp (mouseEventAt (c, { 20.0f, 100.0f + dy }, mods));
    }

    // Gives each fixture its own data folder for as long as it lives, so files written in one case
    // are not seen by the next.
    const ScopedDataFolder folder;
};
} // namespace

TEST (Controls, DragSensitivities)
{
    // Each row gives a parameter, pixels dragged upward, whether Shift is held, and the value
    // expected from 0. Shift is a fifth of the normal rate: 100 px moves soft 0.1 instead of 0.5,
    // and 242 px moves air 0.2 instead of 1.0. The large knob moves 0.35 per 100 px, about 286 px
    // for the range, but its fine rate matches the small knob's.
    const struct
    {
        const char* id;
        float pixelsUp;
        bool shift;
        float expected;
    } cases[] = {
        { ParamID::soft, 100.0f, false, 0.5f }, // a normal knob: 200 pixels for the whole range
        { ParamID::soft, 100.0f, true, 0.1f },
        { ParamID::drive, 100.0f, false, 0.35f }, // the large knob is slower
        { ParamID::drive, 100.0f, true, 0.1f },
        { ParamID::air, 242.0f, false, 1.0f }, // a 286-pixel fader: its 242-pixel track is the range
        { ParamID::air, 121.0f, false, 0.5f },
        { ParamID::air, 242.0f, true, 0.2f },
        { ParamID::soft, 400.0f, false, 1.0f }, // stops at the end
    };
    for (const auto& c : cases)
    {
        // A fresh fixture per row, so no earlier drag or undo step carries over.
        ControlFixture f;
        // Starting at 0 makes the expected value equal the travel, and lets the 400-pixel row show
        // the clamp at 1.
        f.setNormalised (c.id, 0.0f);
        GestureCounter gestures (*f.processor);
        // Depth is read after the setup, so only the drag's own step is counted.
        const int depth = f.processor->getSession().getUndoDepth();
        f.drag (f.control (c.id), -c.pixelsUp, c.shift ? juce::ModifierKeys::shiftModifier : 0);

        EXPECT_NEAR (f.value (c.id), c.expected, 1.0e-3f) << c.id << " " << c.pixelsUp << (c.shift ? " fine" : "");
        // One press, drag and release is one host gesture and one undo step, whatever the
        // distance.
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 1);
        EXPECT_EQ (f.processor->getSession().getUndoDepth(), depth + 1);
    }
}

TEST (Controls, CtrlOrAltClickResetsAndTheRestOfThePressDoesNothing)
{
    // Ctrl and Alt both act as reset; each gets its own fixture.
    for (const auto modifier : { juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier })
    {
        ControlFixture f;
        // Drive is moved away from its default of 0, so the reset shows.
        setParam (*f.processor, ParamID::drive, 12.0f);
        GestureCounter gestures (*f.processor);
        const int depth = f.processor->getSession().getUndoDepth();

        auto& knob = f.control (ParamID::drive);
        // The press with the modifier resets at once; the 80-pixel drag in the same press must not
        // move it, and the press is left open.
        f.drag (knob, -80.0f, modifier, false);
        EXPECT_EQ (getParam (*f.processor, ParamID::drive), 0.0f);
        // Later moves and the release carry no modifier, yet the press stays a reset and the value
        // doesn't change.
        knob.mouseDrag (mouseEventAt (knob, { 20.0f, 0.0f }));
        knob.mouseUp (mouseEventAt (knob, { 20.0f, 0.0f }));

        EXPECT_EQ (getParam (*f.processor, ParamID::drive), 0.0f);
        // The whole press, reset included, is one undo step and one gesture, so a single undo
        // brings back 12.
        EXPECT_EQ (f.processor->getSession().getUndoDepth(), depth + 1);
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 1);
        f.processor->getSession().undoLast();
        EXPECT_EQ (getParam (*f.processor, ParamID::drive), 12.0f);
    }
}

TEST (Controls, WheelNotchesCloseTogetherAreOneUndoStepOfTheirOwn)
{
    ControlFixture f;
    // A fake clock lets the test set the gap between notches exactly.
    juce::uint32 nowMs = 100000;
    f.content().setClock ([&nowMs] { return nowMs; });
    auto& session = f.processor->getSession();
    // An empty string back means the typed value was accepted; it leaves an earlier undo step that
    // the wheel steps must not join.
    ASSERT_EQ (session.applyTypedValue (ParamID::mix, "50"), "");
    GestureCounter gestures (*f.processor);
    auto& knob = f.control (ParamID::soft);
    const float start = f.value (ParamID::soft);
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 1.0f;
    for (int notch = 0; notch < 3; ++notch)
    {
        knob.mouseWheelMove (mouseEventAt (knob, { 20.0f, 20.0f }), wheel);
        // A gap of exactly nudgePauseMs still counts as within; one more millisecond starts a new
        // step, as below.
        nowMs += orvan::Session::nudgePauseMs; // each within the pause of the last
    }
    // Each notch with deltaY 1 adds one wheelStep, three in all from the start value.
    EXPECT_NEAR (f.value (ParamID::soft), start + 3 * ParameterControl::wheelStep, 1.0e-3f);
    EXPECT_EQ (gestures.begins, 3); // the host sees every notch
    EXPECT_EQ (gestures.ends, 3);
    EXPECT_EQ (session.getUndoDepth(), 2); // the typed MIX, then the wheel

    // A notch after a longer pause is a step of its own.
    nowMs += orvan::Session::nudgePauseMs + 1;
    // The same notch after the longer gap raises the depth from 2 to 3.
    knob.mouseWheelMove (mouseEventAt (knob, { 20.0f, 20.0f }), wheel);
    EXPECT_EQ (session.getUndoDepth(), 3);
    // Undo takes back only the late notch, then the three merged notches at once, and the typed
    // MIX step below them is untouched.
    session.undoLast();
    EXPECT_NEAR (f.value (ParamID::soft), start + 3 * ParameterControl::wheelStep, 1.0e-3f);
    session.undoLast();
    EXPECT_NEAR (f.value (ParamID::soft), start, 1.0e-6f);
    EXPECT_NEAR (getParam (*f.processor, ParamID::mix), 0.5f, 1.0e-6f); // the typed value stays
}

TEST (Controls, AFocusedControlTakesTheKeysAndTheWindowTakesUndoAndRedo)
{
    ControlFixture f;
    juce::uint32 nowMs = 100000;
    f.content().setClock ([&nowMs] { return nowMs; });
    auto& knob = f.control (ParamID::soft);
    // Each key press first moves the clock past the pause, so the six presses below leave six
    // separate undo steps instead of merging like wheel notches.
    const auto press = [&] (int code, juce::ModifierKeys mods = {}) {
        nowMs += orvan::Session::nudgePauseMs + 1; // each press a step of its own
        return knob.keyPressed (juce::KeyPress (code, mods, 0));
    };
    // The fixture is fresh, so start is the default; the Delete row relies on this.
    const float start = f.value (ParamID::soft);
    // Values build up row by row: Up adds arrowStep, Shift+Left takes off fineArrowStep, Page Up
    // adds pageStep, End and Home go to the ends, and Delete returns to the default.
    const struct
    {
        int code;
        juce::ModifierKeys mods;
        float expected;
    } cases[] = {
        { juce::KeyPress::upKey, {}, start + ParameterControl::arrowStep },
        { juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier, start + ParameterControl::arrowStep - ParameterControl::fineArrowStep },
        { juce::KeyPress::pageUpKey, {}, start + ParameterControl::arrowStep - ParameterControl::fineArrowStep + ParameterControl::pageStep },
        { juce::KeyPress::endKey, {}, 1.0f },
        { juce::KeyPress::homeKey, {}, 0.0f },
        { juce::KeyPress::deleteKey, {}, start }, // the default
    };
    for (const auto& c : cases)
    {
        // True means the control took the key.
        EXPECT_TRUE (press (c.code, c.mods));
        EXPECT_NEAR (f.value (ParamID::soft), c.expected, 1.0e-4f) << c.code;
    }
    auto& session = f.processor->getSession();
    EXPECT_EQ (session.getUndoDepth(), 6);
    // Returning false lets the key travel on; the content handles it below.
    EXPECT_FALSE (press ('z', juce::ModifierKeys::commandModifier)); // left for the window

    auto& content = f.content();
    // Undo reverts the last step, Delete, back to Home's 0; Cmd+Y then redoes it to the default.
    EXPECT_TRUE (content.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_NEAR (f.value (ParamID::soft), 0.0f, 1.0e-4f);
    EXPECT_TRUE (content.keyPressed (juce::KeyPress ('y', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_NEAR (f.value (ParamID::soft), start, 1.0e-4f);
    // Cmd with a capital Z and Cmd+Shift+Z are both taken; after the pair the value is back at the
    // default.
    EXPECT_TRUE (content.keyPressed (juce::KeyPress ('Z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_TRUE (content.keyPressed (juce::KeyPress ('Z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_NEAR (f.value (ParamID::soft), start, 1.0e-4f);

    // The buttons beside A/B do the same.
    paintEditor (*f.editor);
    // The undo box reverts the redone Delete step to 0; the redo box restores the default.
    clickAtBase (*f.editor, orui::header::undoBox.getCentreX(), orui::header::undoBox.getCentreY());
    EXPECT_NEAR (f.value (ParamID::soft), 0.0f, 1.0e-4f);
    clickAtBase (*f.editor, orui::header::redoBox.getCentreX(), orui::header::redoBox.getCentreY());
    EXPECT_NEAR (f.value (ParamID::soft), start, 1.0e-4f);
}

TEST (Controls, APressThatChangesNothingLeavesNoUndoStep)
{
    // Three clicks on SUAVIDAD, a drag that comes back to where it started, a reset of a knob already
    // at its default: every press is still one gesture, but none is a step to undo.
    ControlFixture f;
    GestureCounter gestures (*f.processor);
    auto& soft = f.control (ParamID::soft);
    // A zero-pixel drag is a plain click.
    for (int i = 0; i < 3; ++i)
        f.drag (soft, 0.0f);
    // Forty pixels up and back to the press point, so the value ends where it began.
    soft.mouseDown (mouseEventAt (soft, { 20.0f, 100.0f }));
    soft.mouseDrag (mouseEventAt (soft, { 20.0f, 60.0f }));
    soft.mouseDrag (mouseEventAt (soft, { 20.0f, 100.0f }));
    soft.mouseUp (mouseEventAt (soft, { 20.0f, 100.0f }));
    // Ctrl-reset of drive, which is already at its default in a fresh fixture.
    f.drag (f.control (ParamID::drive), 0.0f, juce::ModifierKeys::ctrlModifier);
    // Five presses, five gestures, no undo steps: a step is kept only when the value at release
    // differs from the value at the press.
    EXPECT_EQ (f.processor->getSession().getUndoDepth(), 0);
    EXPECT_EQ (gestures.begins, 5);
    EXPECT_EQ (gestures.ends, 5);

    // A press that moves it keeps exactly one, which takes it back.
    const float before = f.value (ParamID::soft);
    // Thirty pixels up moves the knob and leaves exactly one step.
    f.drag (soft, -30.0f);
    EXPECT_EQ (f.processor->getSession().getUndoDepth(), 1);
    f.processor->getSession().undoLast();
    // Exact equality: undo restores the stored value itself.
    EXPECT_EQ (f.value (ParamID::soft), before);

    // The same for the stereo link value: a press alone leaves nothing, a drag one step.
    auto& c = f.content();
    paintEditor (*f.editor); // registers the link value's zone
    // The link value is reached through the content's own mouse handlers at its footer position,
    // not through a ParameterControl.
    const auto link = orui::footer::linkValue.getCentre();
    c.mouseDown (mouseEventAt (c, link));
    c.mouseUp (mouseEventAt (c, link));
    // Depth is 0 partly because the soft step above was undone; a bare press adds nothing.
    EXPECT_EQ (f.processor->getSession().getUndoDepth(), 0);
    c.mouseDown (mouseEventAt (c, link));
    // Dragging 40 pixels down from the link value changes it and leaves one step.
    c.mouseDrag (mouseEventAt (c, link + juce::Point<float> (0.0f, 40.0f)));
    c.mouseUp (mouseEventAt (c, link + juce::Point<float> (0.0f, 40.0f)));
    EXPECT_EQ (f.processor->getSession().getUndoDepth(), 1);
}

TEST (Controls, ClosingTheEditorMidDragEndsTheGesture)
{
    ControlFixture f;
    GestureCounter gestures (*f.processor);
    // The drag is left unreleased, so the gesture is still open.
    f.drag (f.control (ParamID::ceiling), -30.0f, {}, false);
    EXPECT_EQ (gestures.ends, 0);
    // Destroying the editor sends the missing end, making one begin and one end.
    f.editor.reset();
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
}

TEST (Controls, DoubleClickOpensTheTypedEntryOverTheValueText)
{
    ControlFixture f;
    for (const char* id : { ParamID::drive, ParamID::soft, ParamID::lowg })
    {
        auto& c = f.control (id);
        c.mouseDoubleClick (mouseEventAt (c, { 20.0f, 20.0f }, {}, 2));
        // One entry belongs to the content and is reused for whichever control opened it.
        const auto& entry = f.content().getValueEntry();
        ASSERT_TRUE (entry.isOpen()) << id;
        EXPECT_EQ (entry.getParameterId(), juce::String (id));
        // Expected bounds: the control's value text area, moved by the control's position into
        // content coordinates, passed through fieldBounds and rounded to whole pixels.
        const auto expected = orui::ValueEntry::fieldBounds (c.valueTextArea() + c.getPosition().toFloat()).toNearestInt();
        EXPECT_EQ (entry.getField()->getBounds(), expected) << id;
    }
}

TEST (Controls, ValueTexts)
{
    // Bipolar faders show dB with one decimal and a sign; values that round to zero from either
    // side, 0.04 and -0.04, show 0.0 with no sign. Others show a whole percent: 0.375 gives 38.
    const struct
    {
        float plain;
        bool bipolar;
        const char* expected;
    } faders[] = {
        { 0.04f, true, "0.0 dB" }, { 0.06f, true, "+0.1 dB" }, { -0.04f, true, "0.0 dB" }, { -2.0f, true, "-2.0 dB" },
        { 6.0f, true, "+6.0 dB" },  { 0.3f, false, "30 %" }, { 0.375f, false, "38 %" }, { 0.0f, false, "0 %" },
    };
    for (const auto& c : faders)
        EXPECT_EQ (orui::faderValueText (c.plain, c.bipolar), c.expected) << c.plain;

    const struct
    {
        float gain;
        const char* expected;
    } levels[] = { { 0.0f, "-inf" }, { 1.0e-6f, "-inf" }, { 1.1e-6f, "-100.0" }, { 0.5f, "-6.0" }, { 1.0f, "0.0" }, { 2.0f, "6.0" } };
    // Gains at or below 1e-6 read -inf; 1.1e-6 would be about -119 dB, yet it reads -100.0, so
    // readings stop at -100. Otherwise one decimal: 0.5 gives -6.0 and 2 gives 6.0.
    for (const auto& c : levels)
        EXPECT_EQ (orui::gainToDbText (c.gain), c.expected) << c.gain;
}
