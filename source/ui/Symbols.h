#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace orui
{
/** True for the characters the editor uses that Poppins has no glyph for (Δ ✓ ✕ ↶ ⚙ ◂ ▸ ▾ ▴ ━ ▮ → ↑).
    Without font fallback they would draw as nothing, so the text routines draw them as paths. */
bool isDrawnSymbol (juce::juce_wchar c) noexcept;

/** A drawn symbol's outline for a font, with its origin at the left end of the baseline. It fills
    the ink box the symbol has in a common text font of the same height, so it reads at its usual size. */
juce::Path symbolPath (juce::juce_wchar c, const juce::Font& font);

/** The box a drawn symbol's ink fills, relative to the pen position on the baseline. */
juce::Rectangle<float> symbolInkBox (juce::juce_wchar c, const juce::Font& font);

/** How far a drawn symbol advances the line (the font's extra kerning not included). */
float symbolAdvance (juce::juce_wchar c, const juce::Font& font);

/** One line of text laid out from x = 0 with its baseline at y = 0: runs of Poppins glyphs and the
    symbols Poppins lacks as paths. Character j is moved right by j × spacing. */
class TextLine
{
public:
    TextLine (const juce::String& text, const juce::Font& font, float spacing = 0.0f);

    /** The advance of the whole line, spacing included (W + (n - 1) × spacing for n characters). */
    float getWidth() const noexcept { return width; }

    void draw (juce::Graphics& g, float x, float baseline) const;

    /** Baseline that centres the font's ascent and descent in an area. */
    static float centredBaseline (juce::Rectangle<float> area, const juce::Font& font);

private:
    struct Symbol
    {
        juce::juce_wchar character;
        float x;
    };

    juce::Font font;
    juce::GlyphArrangement glyphs;
    std::vector<Symbol> symbols;
    float width = 0.0f;
};
} // namespace orui
