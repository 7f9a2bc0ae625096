#pragma once

#include "ui/Theme.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace orui
{
/** What knobs and faders share: one bound parameter, vertical drag with Shift for fine steps,
    Ctrl- or Alt-click to reset, the wheel, and a double-click that asks for typed entry. Every press
    is one change gesture (a reset press a complete one of its own), announced by onGestureStart and
    closed by onGestureEnd, which says whether the press moved the value (an undo step is kept only
    then). The wheel and, on a focused control, the keys nudge the value: arrows (fine with Shift),
    Page Up/Down, Home/End for the ends, Delete for the default; each nudge is one gesture, handed
    to onNudge, which decides the undo step. */
class ParameterControl : public juce::Component
{
public:
    using ThemeSource = std::function<const Theme&()>;
    using EditRequest = std::function<void (ParameterControl&, juce::RangedAudioParameter&, juce::Rectangle<float>)>;

    static constexpr float wheelStep = 0.04f;
    static constexpr float arrowStep = 0.01f, fineArrowStep = 0.001f, pageStep = 0.1f;

    ParameterControl (juce::RangedAudioParameter& parameter, juce::String name, bool bipolar);
    ~ParameterControl() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }

    juce::RangedAudioParameter& getParameter() const noexcept { return parameter; }
    const juce::String& getName() const noexcept { return name; }
    bool isBipolar() const noexcept { return bipolar; }

    /** Value change per pixel of vertical drag. */
    virtual float dragPerPixel (bool fine) const = 0;
    /** Where the value text sits, in the control's coordinates; typed entry opens over it. */
    virtual juce::Rectangle<float> valueTextArea() const = 0;

    ThemeSource themeSource;
    std::function<void()> onGestureStart;
    std::function<void (bool changed)> onGestureEnd;
    /** Runs a nudge's change (as one undo step, or joined to the nudges before it). */
    std::function<void (const std::function<void()>& change)> onNudge;
    EditRequest onEditRequest;

protected:
    const Theme& currentTheme() const;
    float value() const { return parameter.getValue(); }
    /** Moves what the control draws by under half a pixel, so that its origin falls on a whole pixel
        of the window: a window scaled by a fraction would otherwise round its text and edges
        differently in a full paint and in a repaint of part of the window. */
    void alignToPixels (juce::Graphics& g) const;

    /** A thin ring in the accent colour while the control has the keyboard focus. */
    void paintFocusRing (juce::Graphics& g, const Theme& theme) const;

private:
    void endGesture();
    void pressEnded();
    /** Moves the value to a normalised target as one gesture, through onNudge. */
    void nudgeTo (float target);

    juce::RangedAudioParameter& parameter;
    const juce::String name;
    const bool bipolar;
    float dragStartValue = 0.0f, dragStartY = 0.0f;
    float pressValue = 0.0f;
    bool resetMode = false;
    bool gestureOpen = false;
};

/** A rotary control: 270° of travel from 7:30 to 4:30, with ticks, a value arc and the value below. */
class Knob : public ParameterControl
{
public:
    static constexpr float dragPerPixelNormal = 0.005f, dragPerPixelLarge = 0.0035f, dragPerPixelFine = 0.001f;

    Knob (juce::RangedAudioParameter& parameter, juce::String name, int size, bool large, bool bipolar);

    /** Bounds for a knob of this diameter centred on centreX with its top at top. */
    static juce::Rectangle<int> boundsFor (int centreX, int top, int size, bool large);

    void paint (juce::Graphics& g) override;
    float dragPerPixel (bool fine) const override;
    juce::Rectangle<float> valueTextArea() const override;

    int getSize() const noexcept { return size; }
    bool isLarge() const noexcept { return large; }

private:
    float centreY() const;
    void paintTicks (juce::Graphics& g, const Theme& t, juce::Point<float> centre, float angle) const;
    void paintBody (juce::Graphics& g, const Theme& t, juce::Point<float> centre) const;
    void paintArcAndPointer (juce::Graphics& g, const Theme& t, juce::Point<float> centre, float angle) const;

    const int size;
    const bool large;
};

/** A vertical slider; a bipolar fader grows from the middle and shows a signed value. */
class Fader : public ParameterControl
{
public:
    /** The track is the height less the caption above and the value below. */
    static constexpr int trackMargin = 44;
    static constexpr float fineFactor = 0.2f;

    Fader (juce::RangedAudioParameter& parameter, juce::String name, bool bipolar);

    void paint (juce::Graphics& g) override;
    float dragPerPixel (bool fine) const override;
    juce::Rectangle<float> valueTextArea() const override;

private:
    float trackLength() const { return (float) (getHeight() - trackMargin); }
};
} // namespace orui
