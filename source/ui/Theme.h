#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace orui
{
/** The editor's colours by role; one record per theme. */
struct Theme
{
    const char* name; ///< UTF-8, shown in the theme menu
    juce::Colour bgCentre, bgEdge; ///< the window's radial background
    juce::Colour panelTop, panelBottom; ///< card and button fill gradient
    juce::Colour border; ///< outlines, inactive ticks
    juce::Colour text, textDim; ///< main and secondary text
    juce::Colour accent, accentHi; ///< active values and the bright accent
    juce::Colour danger; ///< over the ceiling, clipping
    juce::Colour good; ///< low end of the level meters
    juce::Colour well; ///< recessed areas: meters, plots, tracks
    juce::Colour accentGlow; ///< the accent at low opacity: grids and glows
    juce::Colour knobTop, knobBottom; ///< knob body gradient (dark in every theme)
    bool isLight; ///< lighter shadows and darker hatching

    juce::String getName() const { return juce::String::fromUTF8 (name); }
};

/** Colour c with its alpha byte replaced (0..255). */
inline juce::Colour withAlpha (juce::Colour c, int alpha)
{
    return c.withAlpha ((juce::uint8) alpha);
}

/** A UTF-8 literal as a JUCE string (plain char pointers are read as ASCII). */
inline juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

constexpr int numThemes = 6;

/** The theme for an index, clamped to 0..5. */
const Theme& getTheme (int index);

/** The contrast ratio of two opaque colours as WCAG 2 defines it: 1 (the same) to 21 (black on white). */
double contrastRatio (juce::Colour a, juce::Colour b);

/** Font weights of the shared typefaces. */
enum FontWeight
{
    regular = 0,
    medium = 1,
    bold = 2
};

/** A Poppins font of the given height (pixels) and weight; kerning is the extra spacing factor
    (extra pixels per character divided by the height). */
juce::Font makeFont (float height, int weight, float kerning = 0.0f);

/** Draws one line of text with `spacing` extra pixels between characters, centred vertically;
    only the horizontal part of the justification counts. Returns the line's total width. */
float drawSpacedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                      const juce::Font& font, float spacing, juce::Justification justification);

/** The editor's everyday text: one line, never shortened, with `tracking` pixels of letter spacing. */
void drawLabelText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height,
                    int weight, juce::Colour colour, juce::Justification justification, float tracking = 0.0f);

/** A 1-pixel dashed line in the current colour: `on` pixels drawn, `off` left out. */
void dashedLine (juce::Graphics& g, juce::Line<float> line, float on, float off);

/** A polyline through the points, in order. */
juce::Path pathThrough (const std::vector<juce::Point<float>>& points);

/** The plots' curve stroke: a 6-pixel glow in colour at alpha 76, then the line itself. */
void strokeWithGlow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float lineWidth);

/** Width of the text drawLabelText would draw. */
float labelTextWidth (const juce::String& text, float height, int weight, float tracking = 0.0f);

/** The text as it fits into maxWidth when drawn by drawLabelText: whole when it fits, otherwise
    cut at a character and ended with an ellipsis, for text a user can make as long as they like. */
juce::String fitLabelText (const juce::String& text, float maxWidth, float height, int weight, float tracking = 0.0f);
} // namespace orui
