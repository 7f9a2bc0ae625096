#pragma once

#include "ui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

namespace orui
{
/** The panel's drawing vocabulary in one theme, in base coordinates: texts, cards, wells, buttons,
    switches. Each skips its work when it cannot touch the pixels being repainted: the editor's timer
    repaints small parts of the window, and laying out text or stroking a shape that the clip then
    throws away is most of what a small repaint would cost. */
class DrawingKit
{
public:
    explicit DrawingKit (const Theme& theme) : t (theme) {}

    const Theme& theme() const noexcept { return t; }

    /** One line of text, never shortened; spacing is extra pixels per character. */
    void text (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float size, int weight,
               juce::Colour colour, juce::Justification justification, float spacing = 0.0f) const;
    /** The same for text a user controls (a preset name): shortened with an ellipsis to the area. */
    void fittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float size, int weight,
                     juce::Colour colour, juce::Justification justification, float spacing = 0.0f) const;
    /** The standard panel: drop shadow, vertical gradient, outline, radius 16. */
    void card (juce::Graphics& g, juce::Rectangle<float> area) const;
    /** The section panel's frame over the displays: a deeper shadow and an accent outline. */
    void overlayFrame (juce::Graphics& g, juce::Rectangle<float> area) const;
    /** A recessed well for plots and meters. */
    void inset (juce::Graphics& g, juce::Rectangle<float> area) const;
    /** A button face with its text; selected buttons glow in the accent. */
    void buttonBox (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, bool selected,
                    float size) const;
    /** An accent dot and a spaced caption. */
    void sectionTitle (juce::Graphics& g, float x, float y, const juce::String& text) const;
    /** One mark of a meter's dB scale: a 1-pixel tick of `tickWidth` at height y in the border
        colour, and its number in secondary text, left of the tick (right-aligned) or right of it. */
    void scaleMark (juce::Graphics& g, float y, float tickX, float tickWidth, const juce::String& number,
                    bool numberOnTheLeft) const;
    /** A pill switch. */
    void pillSwitch (juce::Graphics& g, juce::Rectangle<float> area, bool on) const;
    /** A captioned row with a switch, lit while on. */
    void switchRow (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& caption, bool on) const;
    /** Lines of help text, 17 pixels apart; an empty line leaves a gap. */
    void helpLines (juce::Graphics& g, juce::Rectangle<float> area, std::initializer_list<const char*> lines) const;

    /** Whether drawing into area, with what may reach reachBeyond past it, can touch the pixels being
        repainted. */
    static bool reaches (const juce::Graphics& g, juce::Rectangle<float> area, float reachBeyond);

private:
    const Theme& t;
};
} // namespace orui
