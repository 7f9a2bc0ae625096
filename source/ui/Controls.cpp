/*
 * Draws and drives the plugin's knobs and faders, each bound to one host parameter through its
 * normalised 0–1 value. The shared base turns mouse presses, drags, the wheel and keys into change
 * gestures, calling the onGestureStart, onGestureEnd, onNudge and onEditRequest callbacks set by
 * its owner; the two subclasses supply only geometry, drag sensitivity and painting. A press opens
 * a gesture in mouseDown that stays open through mouseDrag until mouseUp, a new press or
 * destruction closes it. Knob angles run clockwise from twelve o'clock in radians, as
 * getPointOnCircumference expects.
 */
#include "ui/Controls.h"

#include "state/Parameters.h"
#include "ui/TextFormats.h"

namespace orui
{
namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;
    constexpr float sweepStart = 1.25f * pi; // 7:30, clockwise from 12 o'clock
    constexpr float sweep = 1.5f * pi;
    // Twelve o'clock written as 2π rather than 0 so that it lies inside the sweep's range of 1.25π
    // to 2.75π and compares directly with knob angles; a value of 0.5 lands exactly here.
    constexpr float twelveOClock = 2.0f * pi;
    // Room around the dial for the caption, the ticks and the value text; a large knob puts its
    // name below, hence the taller extra.
    constexpr int knobExtraWidth = 60, knobExtraHeight = 62, largeKnobExtraHeight = 74;

    float angleFor (float v)
    {
        // Maps a normalised value onto the 270° sweep: 0 gives 1.25π (7:30), 0.5 gives 2π (12:00),
        // 1 gives 2.75π (4:30).
        return v * sweep + sweepStart;
    }
} // namespace

// ---------------------------------------------------------------------------------------------------

ParameterControl::ParameterControl (juce::RangedAudioParameter& p, juce::String n, bool bi)
    : parameter (p), name (std::move (n)), bipolar (bi)
{
    // Focus is needed for keyPressed to receive the arrow, page and edit keys.
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
}

ParameterControl::~ParameterControl()
{
    // Closed with the editor in the middle of a drag: the host must still see the gesture end.
    endGesture();
}

const Theme& ParameterControl::currentTheme() const
{
    // With no themeSource set, the control falls back to theme 0.
    return themeSource ? themeSource() : getTheme (0);
}

void ParameterControl::endGesture()
{
    if (! gestureOpen)
        return;
    // The flag is cleared before the host and the callback are told, so a nested call back into
    // endGesture returns early instead of ending the gesture twice.
    gestureOpen = false;
    parameter.endChangeGesture();
    pressEnded();
}

void ParameterControl::pressEnded()
{
    // An exact float comparison against the value recorded at the press: a drag that ends where it
    // started reports no change.
    if (onGestureEnd)
        onGestureEnd (value() != pressValue);
}

void ParameterControl::mouseDown (const juce::MouseEvent& event)
{
    endGesture(); // a press without its release (focus stolen mid-drag) must not leave one open
    // resetMode stays set until mouseUp, so the drags that follow a reset press are ignored.
    resetMode = event.mods.isCtrlDown() || event.mods.isAltDown();
    // Recorded before onGestureStart and before any reset, so onGestureEnd compares against the
    // value the press began with.
    pressValue = value();
    if (onGestureStart)
        onGestureStart();

    if (resetMode)
    {
        // A reset is a whole gesture on its own; gestureOpen stays false, so the later mouseUp has
        // nothing to close.
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (parameter.getDefaultValue());
        parameter.endChangeGesture();
        pressEnded();
        repaint();
        return;
    }
    parameter.beginChangeGesture();
    gestureOpen = true;
    // The drag is measured from these press values rather than from the previous event, so
    // rounding does not accumulate and a drag back to the start restores the start value.
    dragStartValue = value();
    dragStartY = event.position.y;
}

void ParameterControl::mouseDrag (const juce::MouseEvent& event)
{
    if (resetMode || ! gestureOpen)
        return;
    // Upward movement raises the value: a normal knob dragged up 40 pixels moves 40 × 0.005 = 0.2;
    // with Shift, 40 × 0.001 = 0.04.
    const float moved = (dragStartY - event.position.y) * dragPerPixel (event.mods.isShiftDown());
    parameter.setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, dragStartValue + moved));
    repaint();
}

void ParameterControl::mouseUp (const juce::MouseEvent&)
{
    endGesture();
    resetMode = false;
}

void ParameterControl::mouseDoubleClick (const juce::MouseEvent&)
{
    if (onEditRequest)
        onEditRequest (*this, parameter, valueTextArea());
}

void ParameterControl::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (gestureOpen)
        return; // a wheel step while dragging would split the drag's gesture
    // Each wheel notch is scaled by wheelStep, so a deltaY of 0.5 moves the value by 0.02.
    nudgeTo (value() + wheel.deltaY * wheelStep);
}

void ParameterControl::nudgeTo (float target)
{
    // The change is wrapped so that onNudge can run it inside its own undo handling; with no
    // onNudge it runs directly.
    const auto change = [this, target] { orvan::setParameterNormalised (parameter, target); };
    if (onNudge)
        onNudge (change);
    else
        change();
    repaint();
}

bool ParameterControl::keyPressed (const juce::KeyPress& key)
{
    if (gestureOpen || key.getModifiers().isCommandDown() || key.getModifiers().isAltDown())
        return false; // shortcuts such as undo belong to the window
    const int code = key.getKeyCode();
    // Shift chooses the fine arrow step, 0.001 instead of 0.01; page and Home/End steps ignore
    // Shift.
    const float step = key.getModifiers().isShiftDown() ? fineArrowStep : arrowStep;
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        nudgeTo (value() + step);
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        nudgeTo (value() - step);
    else if (code == juce::KeyPress::pageUpKey)
        nudgeTo (value() + pageStep);
    else if (code == juce::KeyPress::pageDownKey)
        nudgeTo (value() - pageStep);
    else if (code == juce::KeyPress::homeKey)
        nudgeTo (0.0f);
    else if (code == juce::KeyPress::endKey)
        nudgeTo (1.0f);
    else if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
        nudgeTo (parameter.getDefaultValue());
    else if (code == juce::KeyPress::returnKey && onEditRequest)
        onEditRequest (*this, parameter, valueTextArea());
    else
        return false;
    // Only keys handled above are consumed; anything else goes on to the parent.
    return true;
}

void ParameterControl::paintFocusRing (juce::Graphics& g, const Theme& theme) const
{
    // hasKeyboardFocus (false) is true only when this control itself, not a child, holds the
    // focus.
    if (! hasKeyboardFocus (false))
        return;
    g.setColour (theme.accent);
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (1.0f), 6.0f, 1.5f);
}

// ---------------------------------------------------------------------------------------------------

Knob::Knob (juce::RangedAudioParameter& p, juce::String n, int diameter, bool isLarge, bool bi)
    : ParameterControl (p, std::move (n), bi), size (diameter), large (isLarge)
{
}

juce::Rectangle<int> Knob::boundsFor (int centreX, int top, int size, bool large)
{
    // For example size 80 at centreX 400 gives x 330, width 140, and height 142 (small) or 154
    // (large).
    const int width = size + knobExtraWidth;
    return { centreX - width / 2, top, width, size + (large ? largeKnobExtraHeight : knobExtraHeight) };
}

float Knob::dragPerPixel (bool fine) const
{
    // Shift gives the same fine rate on either knob size; otherwise large knobs move more slowly
    // per pixel.
    if (fine)
        return dragPerPixelFine;
    return large ? dragPerPixelLarge : dragPerPixelNormal;
}

float Knob::centreY() const
{
    // A small knob's centre sits lower to leave room for the 14-pixel caption drawn above it; a
    // large knob has no caption there.
    return (float) size * 0.5f + (large ? 8.0f : 26.0f);
}

juce::Rectangle<float> Knob::valueTextArea() const
{
    // Follows the value text paint draws below the dial: a small knob of size 80 gives a box from
    // y 112, 24 high.
    return { 0.0f, (float) ((large ? 0 : 18) + size + 14), (float) getWidth(), large ? 36.0f : 24.0f };
}

void ParameterControl::alignToPixels (juce::Graphics& g) const
{
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // A scale that is not positive cannot be aligned, so drawing is left unshifted.
    if (pixelScale <= 0.0f)
        return;
    const auto origin = getPosition().toFloat() * pixelScale; // the parent's origin sits on a whole pixel
    // At scale 1.5 a control at x 13 lies on physical x 19.5, which rounds to 20, so drawing
    // shifts by 0.5 / 1.5 ≈ 0.33 logical pixels.
    const juce::Point<float> whole (std::floor (origin.x + 0.5f), std::floor (origin.y + 0.5f));
    g.addTransform (juce::AffineTransform::translation ((whole - origin) / pixelScale));
}

void Knob::paint (juce::Graphics& g)
{
    alignToPixels (g);
    const auto& t = currentTheme();
    const float w = (float) getWidth(), r = (float) size * 0.5f;
    const juce::Point<float> centre (w * 0.5f, centreY());
    const float angle = angleFor (value());

    // Only small knobs carry the name above; a large knob draws it under the value instead.
    if (! large)
        drawLabelText (g, getName(), { 0.0f, 0.0f, w, 14.0f }, 10.0f, bold, t.textDim, juce::Justification::centred, 2.5f);
    paintTicks (g, t, centre, angle);
    paintBody (g, t, centre);
    paintArcAndPointer (g, t, centre, angle);

    const juce::Rectangle<float> valueArea (0.0f, centre.y + r + 12.0f - (large ? 2.0f : 4.0f), w, large ? 34.0f : 20.0f);
    drawLabelText (g, getParameter().getCurrentValueAsText(), valueArea, large ? 26.0f : 14.0f, bold, t.text,
                   juce::Justification::centred);
    if (large)
        drawLabelText (g, getName(), { 0.0f, centre.y + r + 46.0f, w, 18.0f }, 12.0f, bold, t.accent,
                       juce::Justification::centred, 5.0f);
    paintFocusRing (g, t);
}

void Knob::paintTicks (juce::Graphics& g, const Theme& t, juce::Point<float> centre, float angle) const
{
    const int count = large ? 40 : 20;
    const float r = (float) size * 0.5f;
    // The span between twelve o'clock and the value, padded slightly so a tick lying exactly on
    // either end still counts as lit.
    const float low = std::min (angle, twelveOClock) - 0.001f, high = std::max (angle, twelveOClock) + 0.001f;
    for (int i = 0; i <= count; ++i)
    {
        const float tick = (float) i * sweep / (float) count + sweepStart;
        // Bipolar knobs light ticks between twelve o'clock and the value, in either direction;
        // others light every tick from 7:30 up to the value.
        const bool active = isBipolar() ? (tick >= low && tick <= high) : (angle + 0.001f >= tick);
        // Every fifth tick is major, so with 20 steps ticks 0, 5, 10, 15 and 20 are major and tick
        // 10 sits at twelve o'clock.
        const bool major = i % 5 == 0;
        g.setColour (active ? t.accent : t.border);
        g.drawLine ({ centre.getPointOnCircumference (r + 4.0f, tick), centre.getPointOnCircumference (r + (major ? 9.0f : 6.0f), tick) },
                    major ? 1.6f : 1.0f);
    }
}

void Knob::paintBody (juce::Graphics& g, const Theme& t, juce::Point<float> centre) const
{
    const float r = (float) size * 0.5f;
    const auto body = juce::Rectangle<float> (2.0f * r - 4.0f, 2.0f * r - 4.0f).withCentre (centre);
    g.setGradientFill (juce::ColourGradient (t.knobTop, centre.x - 0.3f * r, centre.y - 0.5f * r, t.knobBottom,
                                             centre.x + r, centre.y + r, true));
    g.fillEllipse (body);
    g.setColour (juce::Colours::black);
    g.drawEllipse (body, 2.0f);
    g.setColour (withAlpha (juce::Colours::white, 16));
    g.drawEllipse (juce::Rectangle<float> (2.0f * r - 16.0f, 2.0f * r - 16.0f).withCentre (centre), 1.0f);
}

void Knob::paintArcAndPointer (juce::Graphics& g, const Theme& t, juce::Point<float> centre, float angle) const
{
    const float r = (float) size * 0.5f;
    const float start = isBipolar() ? twelveOClock : sweepStart;
    // When the value sits on the arc's start, no arc is stroked and only the pointer is drawn.
    if (std::abs (angle - start) > 1.0e-4f)
    {
        juce::Path arc;
        // Ordering the ends lets one clockwise arc serve both values left and right of twelve
        // o'clock on a bipolar knob.
        arc.addCentredArc (centre.x, centre.y, r - 2.0f, r - 2.0f, 0.0f, std::min (start, angle), std::max (start, angle), true);
        g.setColour (withAlpha (t.accent, 0x4c));
        g.strokePath (arc, juce::PathStrokeType (7.0f));
        g.setColour (t.accent);
        g.strokePath (arc, juce::PathStrokeType (3.0f));
    }

    // The pointer dot sits at 62% of the radius, inside the body, with a translucent halo twice
    // its size.
    const auto pointer = centre.getPointOnCircumference (0.62f * r, angle);
    const float q = large ? 5.0f : 3.2f;
    g.setColour (withAlpha (t.accent, 0x59));
    g.fillEllipse (juce::Rectangle<float> (4.0f * q, 4.0f * q).withCentre (pointer));
    g.setColour (t.accentHi);
    g.fillEllipse (juce::Rectangle<float> (2.0f * q, 2.0f * q).withCentre (pointer));
}

// ---------------------------------------------------------------------------------------------------

Fader::Fader (juce::RangedAudioParameter& p, juce::String n, bool bi) : ParameterControl (p, std::move (n), bi)
{
}

float Fader::dragPerPixel (bool fine) const
{
    // One full track length of drag covers the whole range: a 244-pixel-high fader has a 200-pixel
    // track, giving 0.005 per pixel, or 0.001 with Shift.
    return (fine ? fineFactor : 1.0f) / trackLength();
}

juce::Rectangle<float> Fader::valueTextArea() const
{
    // Wider than the fader by 20 pixels each side so typed entry has room for its text.
    return { -20.0f, (float) getHeight() - 22.0f, (float) getWidth() + 40.0f, 24.0f };
}

void Fader::paint (juce::Graphics& g)
{
    alignToPixels (g);
    const auto& t = currentTheme();
    const float w = (float) getWidth(), h = (float) getHeight(), c = trackLength();
    const float x = w * 0.5f - 3.0f;
    constexpr float top = 20.0f;

    drawLabelText (g, getName(), { 0.0f, 0.0f, w, 14.0f }, 8.5f, bold, t.textDim, juce::Justification::centred, 1.2f);

    g.setColour (t.border);
    for (int i = 0; i <= 10; ++i)
    {
        // Eleven marks at tenths of the track, from the bottom up; marks 0, 5 and 10 are longer.
        const float y = top + c - (float) i * c / 10.0f;
        const float length = (i % 5 == 0) ? 7.0f : 4.0f;
        g.fillRect (x - 4.0f - length, y, length, 1.0f);
        g.fillRect (x + 10.0f, y, length, 1.0f);
    }

    const juce::Rectangle<float> track (x, top, 6.0f, c);
    g.setColour (t.well);
    g.fillRoundedRectangle (track, 3.0f);
    g.setColour (t.border);
    g.drawRoundedRectangle (track, 3.0f, 1.0f);

    // The handle's y: value 0 lies at the track's bottom and 1 at its top.
    const float yv = top + c - c * value();
    // A bipolar bar grows from the track's middle, up or down; a unipolar one from the bottom.
    const float y0 = isBipolar() ? top + c * 0.5f : top + c;
    const float barTop = std::min (y0, yv), barHeight = std::abs (y0 - yv);
    g.setColour (withAlpha (t.accent, 0x40));
    g.fillRoundedRectangle ({ x - 2.0f, barTop, 10.0f, barHeight }, 3.0f);
    g.setColour (t.accent);
    g.fillRoundedRectangle ({ x + 1.0f, barTop, 4.0f, barHeight }, 2.0f);

    const juce::Rectangle<float> handle (w * 0.5f - 13.0f, yv - 6.0f, 26.0f, 12.0f);
    g.setGradientFill (juce::ColourGradient::vertical (t.knobTop, handle.getY(), t.knobBottom, handle.getBottom()));
    g.fillRoundedRectangle (handle, 3.0f);
    g.setColour (t.accentHi);
    g.drawRoundedRectangle (handle, 3.0f, 1.4f);
    g.drawLine (w * 0.5f - 8.0f, yv, w * 0.5f + 8.0f, yv, 1.2f);

    // The text is formatted from the parameter's plain value, with a sign when the fader is
    // bipolar.
    const float plain = getParameter().convertFrom0to1 (value());
    drawLabelText (g, faderValueText (plain, isBipolar()), { 0.0f, h - 18.0f, w, 16.0f }, 11.0f, bold, t.text,
                   juce::Justification::centred);
    paintFocusRing (g, t);
}
} // namespace orui
