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

    /** Symbol sizes follow Poppins' capital height, about two thirds of its ascent. */
    float capHeight (const juce::Font& font) { return font.getAscent() * 0.66f; }

    float sideBearing (const juce::Font& font) { return capHeight (font) * 0.12f; }

    float strokeWidth (const juce::Font& font)
    {
        const auto style = font.getTypefaceStyle();
        const float c = capHeight (font);
        if (style.containsIgnoreCase ("bold"))
            return c * 0.16f;
        return style.containsIgnoreCase ("medium") ? c * 0.13f : c * 0.11f;
    }

    /** Width of the symbol's ink, without side bearings; 0 for a character that is not drawn here. */
    float inkWidth (juce::juce_wchar c, float cap) noexcept
    {
        switch (c)
        {
            case cross: return 0.78f * cap;
            case check: return 0.95f * cap;
            case delta: return 0.92f * cap;
            case undoArrow: return 0.98f * cap;
            case gear: return 1.1f * cap;
            case leftTriangle:
            case rightTriangle: return 0.46f * cap;
            case downTriangle:
            case upTriangle: return 0.6f * cap;
            case heavyLine: return 1.1f * cap;
            case bar: return 0.48f * cap;
            case rightArrow: return 0.95f * cap;
            case upArrow: return 0.7f * cap;
            default: return 0.0f;
        }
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

    juce::Path gearPath (float cap)
    {
        constexpr int teeth = 8;
        const float outer = 0.55f * cap, root = 0.40f * cap, hole = 0.17f * cap;
        const juce::Point<float> centre { outer, -0.5f * cap };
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

    juce::Path inkPath (juce::juce_wchar c, float cap, float stroke)
    {
        const float w = inkWidth (c, cap);
        const float mid = -0.5f * cap;
        juce::Path line;
        switch (c)
        {
            case cross:
                line.startNewSubPath (0.0f, mid - w * 0.5f);
                line.lineTo (w, mid + w * 0.5f);
                line.startNewSubPath (w, mid - w * 0.5f);
                line.lineTo (0.0f, mid + w * 0.5f);
                return stroked (line, stroke);
            case check:
                line.startNewSubPath (0.0f, -0.45f * cap);
                line.lineTo (0.36f * cap, -0.08f * cap);
                line.lineTo (w, -0.9f * cap);
                return stroked (line, stroke);
            case delta:
            {
                const float inset = stroke * 0.5f;
                line.startNewSubPath (w * 0.5f, -cap + inset);
                line.lineTo (w - inset, -inset);
                line.lineTo (inset, -inset);
                line.closeSubPath();
                return stroked (line, stroke);
            }
            case undoArrow:
            {
                const float radius = 0.36f * cap;
                const juce::Point<float> centre { w * 0.5f + 0.05f * cap, -0.42f * cap };
                line.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, pi * 0.55f, -pi * 0.5f, true);
                auto arrow = stroked (line, stroke);
                const float tipX = centre.x - radius;
                arrow.addPath (triangle ({ tipX, centre.y + 0.32f * cap }, { tipX - 0.22f * cap, centre.y - 0.04f * cap },
                                         { tipX + 0.22f * cap, centre.y - 0.04f * cap }));
                return arrow;
            }
            case gear: return gearPath (cap);
            case leftTriangle: return triangle ({ 0.0f, mid }, { w, mid - 0.3f * cap }, { w, mid + 0.3f * cap });
            case rightTriangle: return triangle ({ w, mid }, { 0.0f, mid - 0.3f * cap }, { 0.0f, mid + 0.3f * cap });
            case downTriangle: return triangle ({ 0.0f, mid - 0.23f * cap }, { w, mid - 0.23f * cap }, { w * 0.5f, mid + 0.27f * cap });
            case upTriangle: return triangle ({ 0.0f, mid + 0.23f * cap }, { w, mid + 0.23f * cap }, { w * 0.5f, mid - 0.27f * cap });
            case heavyLine:
            {
                juce::Path p;
                p.addRectangle (0.0f, -0.5f * cap, w, 0.2f * cap);
                return p;
            }
            case bar:
            {
                juce::Path p;
                p.addRectangle (0.0f, -0.92f * cap, w, 0.92f * cap);
                return p;
            }
            case rightArrow:
                line.startNewSubPath (0.0f, mid);
                line.lineTo (w, mid);
                line.startNewSubPath (w - 0.32f * cap, mid - 0.3f * cap);
                line.lineTo (w, mid);
                line.lineTo (w - 0.32f * cap, mid + 0.3f * cap);
                return stroked (line, stroke);
            case upArrow:
                line.startNewSubPath (w * 0.5f, 0.0f);
                line.lineTo (w * 0.5f, -cap);
                line.startNewSubPath (w * 0.5f - 0.3f * cap, -cap + 0.32f * cap);
                line.lineTo (w * 0.5f, -cap);
                line.lineTo (w * 0.5f + 0.3f * cap, -cap + 0.32f * cap);
                return stroked (line, stroke);
            default: return {};
        }
    }
} // namespace

bool isDrawnSymbol (juce::juce_wchar c) noexcept
{
    return inkWidth (c, 1.0f) > 0.0f; // every drawn symbol has a width; every other character has none
}

juce::Path symbolPath (juce::juce_wchar c, const juce::Font& font)
{
    auto path = inkPath (c, capHeight (font), strokeWidth (font));
    path.applyTransform (juce::AffineTransform::translation (sideBearing (font), 0.0f));
    return path;
}

float symbolAdvance (juce::juce_wchar c, const juce::Font& font)
{
    return inkWidth (c, capHeight (font)) + 2.0f * sideBearing (font);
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
    glyphs.draw (g, juce::AffineTransform::translation (x, baseline));
    for (const auto& s : symbols)
        g.fillPath (symbolPath (s.character, font), juce::AffineTransform::translation (x + s.x, baseline));
}

float TextLine::centredBaseline (juce::Rectangle<float> area, const juce::Font& font)
{
    return area.getY() + area.getHeight() * 0.5f + (font.getAscent() - font.getDescent()) * 0.5f;
}
} // namespace orui
