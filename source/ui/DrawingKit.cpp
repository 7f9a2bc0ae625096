/*
 * Draws the panel's shared pieces in one theme's colours. Each piece first asks reaches whether
 * its area, grown by how far its strokes, shadows or glyphs can spill, meets the clip region, and
 * it returns early when it does not. Composite pieces such as buttonBox, switchRow and helpLines
 * build on text and pillSwitch, so their labels pass through the same check. Outlines are stroked
 * on rectangles pulled in by half a pixel by outlineOf, so a 1-pixel line stays inside the filled
 * shape.
 */
#include "ui/DrawingKit.h"

#include "ui/Layout.h"

namespace orui
{
namespace
{
    constexpr float cardRadius = 16.0f, insetRadius = 10.0f, buttonRadius = 10.0f, rowRadius = 9.0f;

    // How far beyond its area a drawing can reach: a line of text (a little past its box, and by
    // up to its height below for descenders), a card's drop shadow.
    constexpr float textReach = 16.0f, shadowReach = 40.0f;

    // Example: {10, 10, 100, 40} becomes {10.5, 10.5, 99, 39}, which puts the centred stroke on
    // the outermost pixel row; sizes under 1 clamp to 0.
    juce::Rectangle<float> outlineOf (juce::Rectangle<float> r)
    {
        return { r.getX() + 0.5f, r.getY() + 0.5f, std::max (r.getWidth() - 1.0f, 0.0f), std::max (r.getHeight() - 1.0f, 0.0f) };
    }

    void fillVertical (juce::Graphics& g, juce::Rectangle<float> r, float radius, juce::Colour top, juce::Colour bottom)
    {
        g.setGradientFill (juce::ColourGradient::vertical (top, r.getY(), bottom, r.getBottom()));
        g.fillRoundedRectangle (r, radius);
    }
} // namespace

bool DrawingKit::reaches (const juce::Graphics& g, juce::Rectangle<float> area, float reachBeyond)
{
    // The grown area is rounded outward to whole pixels, so a fractional edge never makes the test
    // miss a touched pixel.
    return g.clipRegionIntersects (area.expanded (reachBeyond).getSmallestIntegerContainer());
}

void DrawingKit::text (juce::Graphics& g, const juce::String& s, juce::Rectangle<float> area, float size, int weight,
                       juce::Colour colour, juce::Justification justification, float spacing) const
{
    // The reach is at least the font size, since descenders can fall up to one text height below
    // the box.
    if (reaches (g, area, std::max (textReach, size)))
        drawLabelText (g, s, area, size, weight, colour, justification, spacing);
}

void DrawingKit::fittedText (juce::Graphics& g, const juce::String& s, juce::Rectangle<float> area, float size, int weight,
                             juce::Colour colour, juce::Justification justification, float spacing) const
{
    // The reach is tested before fitting so the shortening work is skipped off-clip; text then
    // checks again with its own, larger reach.
    if (reaches (g, area, textReach))
        text (g, fitLabelText (s, area.getWidth(), size, weight, spacing), area, size, weight, colour, justification, spacing);
}

void DrawingKit::card (juce::Graphics& g, juce::Rectangle<float> r) const
{
    // shadowReach 40 covers this shadow's radius of 28 plus its 12-pixel downward offset.
    if (! reaches (g, r, shadowReach))
        return;
    // The order is shadow, then gradient face, then outline: the face covers the part of the
    // shadow under the card itself.
    juce::DropShadow (withAlpha (juce::Colours::black, t.isLight ? 38 : 90), 28, { 0, 12 })
        .drawForRectangle (g, r.toNearestInt());
    fillVertical (g, r, cardRadius, t.panelTop, t.panelBottom);
    g.setColour (t.border);
    g.drawRoundedRectangle (outlineOf (r), cardRadius, 1.0f);
}

void DrawingKit::overlayFrame (juce::Graphics& g, juce::Rectangle<float> r) const
{
    // There is no reach test here, so the frame is always drawn; its shadow is darker and wider
    // than the card's.
    juce::DropShadow (withAlpha (juce::Colours::black, t.isLight ? 64 : 153), 40, { 0, 16 })
        .drawForRectangle (g, r.toNearestInt());
    fillVertical (g, r, cardRadius, t.panelTop, t.panelBottom);
    g.setColour (withAlpha (t.accent, 153));
    g.drawRoundedRectangle (outlineOf (r), cardRadius, 1.4f);
}

void DrawingKit::inset (juce::Graphics& g, juce::Rectangle<float> r) const
{
    g.setColour (t.well);
    g.fillRoundedRectangle (r, insetRadius);
    g.setColour (t.border);
    g.drawRoundedRectangle (outlineOf (r), insetRadius, 1.0f);
}

void DrawingKit::buttonBox (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& label, bool selected,
                            float size) const
{
    // The selected glow extends buttonGlow past the box, hence a reach of buttonGlow plus one.
    if (! reaches (g, r, layout::buttonGlow + 1.0f))
        return;
    if (selected)
    {
        g.setColour (withAlpha (t.accent, 46));
        // The glow goes down first, so the face drawn next covers all of it but its outer ring.
        g.fillRoundedRectangle (r.expanded (layout::buttonGlow), 12.0f);
    }
    fillVertical (g, r, buttonRadius, t.panelTop, t.panelBottom);
    if (selected)
    {
        g.setColour (withAlpha (t.accent, 20));
        g.fillRoundedRectangle (r, buttonRadius);
    }
    g.setColour (selected ? t.accent : t.border);
    g.drawRoundedRectangle (outlineOf (r), buttonRadius, selected ? 1.4f : 1.0f);
    text (g, label, r, size, bold, selected ? t.accent : t.text, juce::Justification::centred, 1.5f);
}

void DrawingKit::sectionTitle (juce::Graphics& g, float x, float y, const juce::String& label) const
{
    g.setColour (t.accent);
    g.fillEllipse (x, y + 5.0f, 5.0f, 5.0f);
    text (g, label, { x + 12.0f, y, 400.0f, 14.0f }, 10.0f, bold, t.textDim, juce::Justification::centredLeft, 3.0f);
}

void DrawingKit::scaleMark (juce::Graphics& g, float y, float tickX, float tickWidth, const juce::String& number,
                            bool numberOnTheLeft) const
{
    constexpr float gap = 2.0f, numberWidth = 30.0f;
    g.setColour (t.border);
    // Truncating y puts the 1-pixel tick on a whole pixel row instead of spreading it across two.
    g.fillRect (tickX, (float) (int) y, tickWidth, 1.0f);
    // The 12-pixel number box is centred on y and sits 2 pixels from the tick on the chosen side.
    const juce::Rectangle<float> area { numberOnTheLeft ? tickX - gap - numberWidth : tickX + tickWidth + gap, y - 6.0f,
                                        numberWidth, 12.0f };
    text (g, number, area, 8.0f, medium, t.textDim,
          numberOnTheLeft ? juce::Justification::centredRight : juce::Justification::centredLeft);
}

void DrawingKit::pillSwitch (juce::Graphics& g, juce::Rectangle<float> r, bool on) const
{
    if (! reaches (g, r, 1.0f))
        return;
    g.setColour (on ? t.accent : t.border);
    g.fillRoundedRectangle (r, r.getHeight() * 0.5f);
    // The knob is 4 pixels shorter than the track, leaving 2 on each side: a 40 by 20 switch gets
    // a 16-pixel knob at x right - 18 when on.
    const float d = r.getHeight() - 4.0f;
    const float x = on ? r.getRight() - d - 2.0f : r.getX() + 2.0f;
    g.setColour (on ? juce::Colour (0xff1a1408) : t.textDim);
    g.fillEllipse (x, r.getY() + 2.0f, d, d);
}

void DrawingKit::switchRow (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& caption, bool on) const
{
    g.setColour (on ? withAlpha (t.accent, 23) : t.panelBottom);
    g.fillRoundedRectangle (r, rowRadius);
    g.setColour (on ? t.accent : t.border);
    g.drawRoundedRectangle (outlineOf (r), rowRadius, 1.2f);
    text (g, caption, r.withTrimmedLeft (16.0f), 10.5f, bold, on ? t.accent : t.textDim, juce::Justification::centredLeft,
          2.0f);
    // The switch sits 14 pixels in from the row's right edge and is centred vertically.
    pillSwitch (g, { r.getRight() - 54.0f, r.getCentreY() - 10.0f, 40.0f, 20.0f }, on);
}

void DrawingKit::helpLines (juce::Graphics& g, juce::Rectangle<float> r, std::initializer_list<const char*> lines) const
{
    float y = r.getY();
    for (const auto* line : lines)
    {
        text (g, utf8 (line), { r.getX(), y, r.getWidth(), 15.0f }, 9.5f, medium, t.textDim,
              juce::Justification::centredLeft, 0.3f);
        // Lines advance 17 pixels even when empty, which is how a blank entry leaves a gap.
        y += 17.0f;
    }
}
} // namespace orui
