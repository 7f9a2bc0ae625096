#include "ui/Symbols.h"

#include <cmath>

namespace orui
{
namespace
{
    enum Symbol : juce::juce_wchar
    {
        delta = 0x0394,
        check = 0x2713,
        cross = 0x2715,
        undoArrow = 0x21b6,
        redoArrow = 0x21b7,
        gear = 0x2699,
        leftTriangle = 0x25c2,
        rightTriangle = 0x25b8,
        downTriangle = 0x25be,
        upTriangle = 0x25b4,
        heavyLine = 0x2501,
        bar = 0x25ae,
        rightArrow = 0x2192,
        upArrow = 0x2191
    };

    constexpr float pi = juce::MathConstants<float>::pi;

    /** Where a symbol's ink sits and how far it advances, in 2048ths of the em of a common text font
        that has these glyphs (DejaVu Sans): x from the pen position, y up from the baseline. So each
        is drawn at the size a reader knows it at, whatever Poppins' own proportions are. */
    struct Box
    {
        float left, bottom, right, top, advance;
    };

    constexpr Box boxOf (juce::juce_wchar c) noexcept
    {
        switch (c)
        {
            case leftTriangle:
            case rightTriangle:
            case downTriangle:
            case upTriangle: return { 6, 22, 1022, 1042, 1028 };
            case undoArrow:
            case redoArrow: return { 45, 100, 1637, 1493, 1716 }; // as wide as the glyph, as tall as a capital
            case gear: return { 194, -35, 1642, 1488, 1836 };
            case cross: return { 259, 148, 1457, 1345, 1716 };
            case check: return { 307, 198, 1367, 1290, 1716 };
            case delta: return { 16, 0, 1384, 1493, 1401 };
            case rightArrow: return { 117, 204, 1616, 1080, 1716 };
            case upArrow: return { 419, 0, 1295, 1500, 1716 };
            case heavyLine: return { 0, 532, 1233, 876, 1233 };
            case bar: return { 186, -250, 941, 1314, 1127 };
            default: return { 0, 0, 0, 0, 0 };
        }
    }

    /** That font's em for a font of this height (its ascent plus descent is 2384/2048 em). */
    float emOf (const juce::Font& font) { return font.getHeight() * (2048.0f / 2384.0f); }

    /** Pixels per unit of the boxes above. */
    float unitOf (const juce::Font& font) { return emOf (font) / 2048.0f; }

    float strokeWidth (const juce::Font& font)
    {
        const auto style = font.getTypefaceStyle();
        const float em = emOf (font);
        if (style.containsIgnoreCase ("bold"))
            return em * 0.11f;
        return style.containsIgnoreCase ("medium") ? em * 0.09f : em * 0.075f;
    }

    juce::Path stroked (const juce::Path& centreLine, float width)
    {
        juce::Path outline;
        juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded)
            .createStrokedPath (outline, centreLine);
        return outline;
    }

    juce::Path triangle (juce::Point<float> a, juce::Point<float> b, juce::Point<float> c)
    {
        juce::Path p;
        p.addTriangle (a, b, c);
        return p;
    }

    juce::Path gearPath (juce::Rectangle<float> ink)
    {
        constexpr int teeth = 8;
        const float outer = 0.5f * std::min (ink.getWidth(), ink.getHeight());
        const float root = 0.74f * outer, hole = 0.32f * outer;
        const auto centre = ink.getCentre();
        juce::Path p;
        for (int i = 0; i < teeth * 4; ++i)
        {
            // Each tooth: two points on the outer circle, two on the root circle.
            const float angle = (float) i * 2.0f * pi / (float) (teeth * 4);
            const float radius = (i % 4 == 1 || i % 4 == 2) ? outer : root;
            const auto point = centre.getPointOnCircumference (radius, angle);
            if (i == 0)
                p.startNewSubPath (point);
            else
                p.lineTo (point);
        }
        p.closeSubPath();
        p.addEllipse (centre.x - hole, centre.y - hole, 2.0f * hole, 2.0f * hole);
        p.setUsingNonZeroWinding (false);
        return p;
    }

    juce::Path undoPath (juce::Rectangle<float> ink, float stroke)
    {
        // An arc over the top from the right side round to the left, then down into a filled
        // arrowhead pointing down.
        const float half = 0.5f * stroke;
        const float head = std::max (0.5f * ink.getHeight(), 2.5f * stroke);
        const float headBase = ink.getBottom() - 0.8f * head;
        const float radius = 0.5f * (ink.getWidth() - 0.5f * head - half);
        const juce::Point<float> centre { ink.getRight() - half - radius, ink.getY() + half + radius };
        juce::Path line;
        line.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, pi * 0.7f, -pi * 0.5f, true);
        const float tipX = centre.x - radius;
        line.lineTo (tipX, std::max (centre.y, headBase));
        auto arrow = stroked (line, stroke);
        arrow.addPath (triangle ({ tipX, ink.getBottom() }, { tipX - 0.5f * head, headBase }, { tipX + 0.5f * head, headBase }));
        return arrow;
    }

    /** The symbol drawn into its ink box (y downward, as paths are drawn). */
    juce::Path inkPath (juce::juce_wchar c, juce::Rectangle<float> ink, float stroke)
    {
        const float l = ink.getX(), r = ink.getRight(), t = ink.getY(), b = ink.getBottom();
        const float midX = ink.getCentreX(), midY = ink.getCentreY();
        const float half = 0.5f * stroke; // strokes stay inside the box
        juce::Path line;
        switch (c)
        {
            case cross:
                line.startNewSubPath (l + half, t + half);
                line.lineTo (r - half, b - half);
                line.startNewSubPath (r - half, t + half);
                line.lineTo (l + half, b - half);
                return stroked (line, stroke);
            case check:
                line.startNewSubPath (l + half, midY);
                line.lineTo (l + 0.36f * ink.getWidth(), b - half);
                line.lineTo (r - half, t + half);
                return stroked (line, stroke);
            case delta:
                line.startNewSubPath (midX, t + half);
                line.lineTo (r - half, b - half);
                line.lineTo (l + half, b - half);
                line.closeSubPath();
                return stroked (line, stroke);
            case undoArrow: return undoPath (ink, stroke);
            case redoArrow: // the undo arrow seen in a mirror
            {
                auto mirrored = undoPath (ink, stroke);
                mirrored.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f, midX, midY));
                return mirrored;
            }
            case gear: return gearPath (ink);
            case leftTriangle: return triangle ({ l, midY }, { r, t }, { r, b });
            case rightTriangle: return triangle ({ r, midY }, { l, t }, { l, b });
            case downTriangle: return triangle ({ l, t }, { r, t }, { midX, b });
            case upTriangle: return triangle ({ l, b }, { r, b }, { midX, t });
            case heavyLine:
            case bar:
            {
                juce::Path p;
                p.addRectangle (ink);
                return p;
            }
            case rightArrow:
                line.startNewSubPath (l + half, midY);
                line.lineTo (r - half, midY);
                line.startNewSubPath (r - half - 0.5f * ink.getHeight(), t + half);
                line.lineTo (r - half, midY);
                line.lineTo (r - half - 0.5f * ink.getHeight(), b - half);
                return stroked (line, stroke);
            case upArrow:
                line.startNewSubPath (midX, b);
                line.lineTo (midX, t + half);
                line.startNewSubPath (l + half, t + half + 0.5f * ink.getWidth());
                line.lineTo (midX, t + half);
                line.lineTo (r - half, t + half + 0.5f * ink.getWidth());
                return stroked (line, stroke);
            default: return {};
        }
    }
} // namespace

bool isDrawnSymbol (juce::juce_wchar c) noexcept
{
    return boxOf (c).advance > 0.0f; // every drawn symbol advances; every other character has no box
}

juce::Rectangle<float> symbolInkBox (juce::juce_wchar c, const juce::Font& font)
{
    const auto box = boxOf (c);
    const float unit = unitOf (font);
    return juce::Rectangle<float>::leftTopRightBottom (box.left * unit, -box.top * unit, box.right * unit, -box.bottom * unit);
}

juce::Path symbolPath (juce::juce_wchar c, const juce::Font& font)
{
    return inkPath (c, symbolInkBox (c, font), strokeWidth (font));
}

float symbolAdvance (juce::juce_wchar c, const juce::Font& font)
{
    return boxOf (c).advance * unitOf (font);
}

TextLine::TextLine (const juce::String& text, const juce::Font& f, float spacing) : font (f)
{
    const float kerning = font.getExtraKerningFactor() * font.getHeight();
    float x = 0.0f;
    int index = 0;
    auto p = text.getCharPointer();
    while (! p.isEmpty())
    {
        if (isDrawnSymbol (*p))
        {
            symbols.push_back ({ *p, x + (float) index * spacing });
            x += symbolAdvance (*p, font) + kerning;
            ++index;
            ++p;
            continue;
        }

        const auto runStart = p;
        while (! p.isEmpty() && ! isDrawnSymbol (*p))
            ++p;
        const juce::String run (runStart, p);
        const int first = glyphs.getNumGlyphs();
        glyphs.addLineOfText (font, run, x, 0.0f);
        for (int g = first; g < glyphs.getNumGlyphs(); ++g)
            glyphs.moveRangeOfGlyphs (g, 1, (float) (index + g - first) * spacing, 0.0f);
        x += font.getStringWidthFloat (run);
        index += run.length();
    }
    width = x + (float) std::max (0, index - 1) * spacing;
}

void TextLine::draw (juce::Graphics& g, float x, float baseline) const
{
    // The renderer rounds a glyph's baseline to a whole pixel half to even, after moving it into the
    // area being repainted: a baseline that falls half way would land one pixel apart in a full paint
    // and in a repaint of an area at an odd offset. On a whole device pixel it lands the same in both.
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (pixelScale > 0.0f)
        baseline = std::floor (baseline * pixelScale + 0.5f) / pixelScale;
    glyphs.draw (g, juce::AffineTransform::translation (x, baseline));
    for (const auto& s : symbols)
        g.fillPath (symbolPath (s.character, font), juce::AffineTransform::translation (x + s.x, baseline));
}

float TextLine::centredBaseline (juce::Rectangle<float> area, const juce::Font& font)
{
    return area.getY() + area.getHeight() * 0.5f + (font.getAscent() - font.getDescent()) * 0.5f;
}
} // namespace orui
