/*
 * Holds the editor's colour themes and the text and stroke helpers its painters share. Fonts come
 * from the shared typeface singleton when it exists, in one of three weights. Text goes through
 * TextLine, so a width measured by labelTextWidth matches what drawLabelText paints; fitLabelText
 * relies on that when it shortens text. The drawing helpers draw in whatever colour the caller has
 * set, except strokeWithGlow and drawLabelText, which set their own.
 */
#include "ui/Theme.h"

#include "ui/SharedGfx.h"
#include "ui/Symbols.h"

#include <array>
#include <cmath>

namespace orui
{
namespace
{
    using C = juce::Colour;

    // The table is a function-local static, built once on first use. Its row order is the index
    // that getTheme selects, so reordering rows changes which theme each index shows.
    const std::array<Theme, numThemes>& themes()
    {
        // Each row lists the name, then fifteen colours in the member order of Theme, then
        // isLight. Only the second row is light.
        static const std::array<Theme, numThemes> table { {
            { "OBSIDIANA", C (0xff16130d), C (0xff070605), C (0xff1b1812), C (0xff110f0b), C (0xff3a3122), C (0xfff3ead7),
              C (0xff9a8d72), C (0xffe8b84a), C (0xffffd77a), C (0xffff5a3c), C (0xff7fd18b), C (0xff0b0a07), C (0x14e8b84a),
              C (0xff2a2620), C (0xff0d0c0a), false },
            { "MARFIL", C (0xfff4efe4), C (0xffd9d1c0), C (0xfffbf8f1), C (0xffefe8da), C (0xffd2c5a8), C (0xff221c12),
              C (0xff635742), C (0xff73541a), C (0xffd9a440), C (0xffa1321f), C (0xff3f9a52), C (0xfffffdf8), C (0x1a785a1e),
              C (0xff3a342b), C (0xff15130f), true },
            { "RUB\xc3\x8d", C (0xff1d0c10), C (0xff080305), C (0xff1f1014), C (0xff14090c), C (0xff45222a), C (0xfff7e4e6),
              C (0xffa87f86), C (0xffff4d6d), C (0xffffb3a7), C (0xffffb02e), C (0xff7fd18b), C (0xff0c0507), C (0x14ff4d6d),
              C (0xff2c1a1e), C (0xff0e0709), false },
            { "ZAFIRO", C (0xff0b1424), C (0xff03060c), C (0xff111b2c), C (0xff0a111d), C (0xff243650), C (0xffe3ecfa),
              C (0xff7f93b3), C (0xff4da3ff), C (0xffb9dcff), C (0xffff5a6a), C (0xff5fe0b0), C (0xff050a12), C (0x144da3ff),
              C (0xff1c2638), C (0xff080c14), false },
            { "ESMERALDA", C (0xff0a1a14), C (0xff030806), C (0xff102019), C (0xff0a1510), C (0xff22402f), C (0xffe2f5ea),
              C (0xff7fa891), C (0xff2fe08a), C (0xffc4ffdf), C (0xffff6a4d), C (0xff2fe08a), C (0xff040b08), C (0x142fe08a),
              C (0xff1a2a22), C (0xff07100c), false },
            { "AMATISTA", C (0xff160c22), C (0xff06030b), C (0xff1a1028), C (0xff110a1b), C (0xff3a2756), C (0xffefe6fb),
              C (0xff9a86b8), C (0xffb56bff), C (0xfff0a8ff), C (0xffff5a8a), C (0xff7fd1c8), C (0xff08050e), C (0x17b56bff),
              C (0xff261a36), C (0xff0c0812), false },
        } };
        return table;
    }

    /** The font of drawLabelText: tracking in pixels becomes the kerning factor of its height. */
    juce::Font labelFont (float height, int weight, float tracking)
    {
        // TextLine multiplies the factor back by the height, so tracking 2 at height 11.5 becomes
        // a factor of about 0.174 and again adds 2 pixels per character.
        return makeFont (height, weight, tracking != 0.0f ? tracking / height : 0.0f);
    }

    // Only the horizontal flags count: centred wins over right, and anything else starts at the
    // left edge.
    float horizontalStart (juce::Rectangle<float> area, float width, juce::Justification justification)
    {
        if (justification.testFlags (juce::Justification::horizontallyCentred))
            return area.getX() + (area.getWidth() - width) * 0.5f;
        if (justification.testFlags (juce::Justification::right))
            return area.getRight() - width;
        return area.getX();
    }
} // namespace

const Theme& getTheme (int index)
{
    // The index is clamped, so -1 gives the first theme and 9 gives the last.
    return themes()[(size_t) juce::jlimit (0, numThemes - 1, index)];
}

juce::Font makeFont (float height, int weight, float kerning)
{
    auto* gfx = zel::SharedGfx::getInstance();
    // Without the singleton, the default typeface is used at the same height and kerning, so text
    // still draws and measures.
    if (gfx == nullptr)
        return juce::Font (height).withExtraKerningFactor (kerning);
    // Any weight up to regular, negatives included, picks regular; exactly medium picks medium;
    // anything else picks bold.
    const auto& typeface = weight <= regular ? gfx->regular : (weight == medium ? gfx->medium : gfx->bold);
    return juce::Font (typeface).withHeight (height).withExtraKerningFactor (kerning);
}

float drawSpacedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font,
                      float spacing, juce::Justification justification)
{
    // The line is laid out once, and its width serves both the horizontal placement and the return
    // value.
    const TextLine line (text, font, spacing);
    line.draw (g, horizontalStart (area, line.getWidth(), justification), TextLine::centredBaseline (area, font));
    return line.getWidth();
}

void drawLabelText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height, int weight,
                    juce::Colour colour, juce::Justification justification, float tracking)
{
    g.setColour (colour);
    // Spacing is zero here because the tracking is already in the font's kerning factor.
    drawSpacedText (g, text, area, labelFont (height, weight, tracking), 0.0f, justification);
}

void dashedLine (juce::Graphics& g, juce::Line<float> line, float on, float off)
{
    juce::Path path, dashed;
    path.startNewSubPath (line.getStart());
    path.lineTo (line.getEnd());
    const float dashes[] = { on, off };
    // A two-entry pattern alternates on and off along the whole line, with a stroke 1 pixel wide.
    juce::PathStrokeType (1.0f).createDashedStroke (dashed, path, dashes, 2);
    g.fillPath (dashed);
}

juce::Path pathThrough (const std::vector<juce::Point<float>>& points)
{
    juce::Path path;
    for (size_t i = 0; i < points.size(); ++i)
        i == 0 ? path.startNewSubPath (points[i]) : path.lineTo (points[i]);
    return path;
}

void strokeWithGlow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float lineWidth)
{
    const auto stroke = [] (float width) {
        return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    };
    // The glow is painted first so the line sits on top of it. Its width stays at 6 pixels
    // whatever lineWidth is.
    g.setColour (withAlpha (colour, 76));
    g.strokePath (path, stroke (6.0f));
    g.setColour (colour);
    g.strokePath (path, stroke (lineWidth));
}

float labelTextWidth (const juce::String& text, float height, int weight, float tracking)
{
    return TextLine (text, labelFont (height, weight, tracking)).getWidth();
}

juce::String fitLabelText (const juce::String& text, float maxWidth, float height, int weight, float tracking)
{
    // Text that fits is returned unchanged, without a search.
    if (labelTextWidth (text, height, weight, tracking) <= maxWidth)
        return text;
    const auto ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
    const auto shortened = [&] (int length) { return text.substring (0, length).trimEnd() + ellipsis; };
    // The longest start that fits with the ellipsis (width grows with length).
    int fits = 0, tooLong = text.length();
    // This is a binary search: fits always holds a length whose shortened text fits, or zero, and
    // tooLong one that does not, or the full length. For example, length 10 with room for 6
    // characters goes 5 (fits), 7 (too long), 6 (fits), and the search stops at 6.
    while (tooLong - fits > 1)
    {
        const int middle = (fits + tooLong) / 2;
        (labelTextWidth (shortened (middle), height, weight, tracking) <= maxWidth ? fits : tooLong) = middle;
    }
    // When not even one character and the ellipsis fit, the result is empty rather than a lone
    // ellipsis.
    return fits > 0 ? shortened (fits) : juce::String();
}

double contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto luminance = [] (juce::Colour c) {
        const auto linear = [] (juce::uint8 v) {
            const double x = v / 255.0;
            // Each channel is converted from sRGB to linear light before it is weighted into the
            // relative luminance.
            return x <= 0.03928 ? x / 12.92 : std::pow ((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
    };
    const double la = luminance (a), lb = luminance (b);
    // Adding 0.05 to both luminances keeps the ratio finite for black: white on black gives 1.05 /
    // 0.05 = 21.
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}
} // namespace orui
