// Themes, fonts, the text routines and the symbols Poppins has no glyphs for.
#include "ui/LookAndFeel.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

using namespace orui;

namespace
{
// Only pixels with alpha above 64 count, so faint antialiased fringes alone do not pass as ink.
int inkPixels (const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt (x, y).getAlpha() > 64 ? 1 : 0;
    return count;
}

// The text is drawn white and centred at 24 px into a transparent 80×40 image, so every opaque
// pixel comes from the text.
juce::Image drawn (const juce::String& text, int weight)
{
    juce::Image image (juce::Image::ARGB, 80, 40, true);
    juce::Graphics g (image);
    drawLabelText (g, text, { 0, 0, 80, 40 }, 24.0f, weight, juce::Colours::white, juce::Justification::centred);
    return image;
}
} // namespace

// Out-of-range indexes are clamped: -1 gives the first theme and 9 the last. The loop checks that
// index 1 is the only light theme.
TEST (Theme, IndexIsClampedToTheSixThemes)
{
    EXPECT_EQ (getTheme (-1).getName(), "OBSIDIANA");
    EXPECT_EQ (getTheme (9).getName(), "AMATISTA");
    EXPECT_EQ (getTheme (2).getName(), juce::String (juce::CharPointer_UTF8 ("RUB\xc3\x8d")));
    EXPECT_TRUE (getTheme (1).isLight);
    for (int i = 0; i < numThemes; ++i)
        EXPECT_EQ (getTheme (i).isLight, i == 1) << i;
    EXPECT_EQ (getTheme (1).knobTop, juce::Colour (0xff3a342b)); // the knobs stay dark in the light theme
    EXPECT_EQ (getTheme (2).danger, juce::Colour (0xffffb02e)); // amber where the accent is red
}

// Every colour text is drawn in reads against everything it is drawn on, in every theme (WCAG AA: 4.5:1).
TEST (Theme, EveryTextColourHasContrastOnEverySurface)
{
    // Black on white is the largest possible ratio, 21. The grey lands at 4.48, just under the 4.5
    // threshold used below, so a colour that grey would fail.
    EXPECT_NEAR (contrastRatio (juce::Colours::black, juce::Colours::white), 21.0, 1e-9);
    EXPECT_NEAR (contrastRatio (juce::Colour (0xff777777), juce::Colours::white), 4.48, 0.01); // the usual check value
    for (int index = 0; index < numThemes; ++index)
    {
        const auto& t = getTheme (index);
        // Four text roles against five surfaces make 20 checks per theme, each message naming the
        // theme and the pair.
        const std::pair<const char*, juce::Colour> texts[] = { { "text", t.text }, { "textDim", t.textDim }, { "accent", t.accent },
                                                                { "danger", t.danger } };
        const std::pair<const char*, juce::Colour> surfaces[] = { { "panelTop", t.panelTop }, { "panelBottom", t.panelBottom },
                                                                   { "well", t.well },         { "bgCentre", t.bgCentre },
                                                                   { "bgEdge", t.bgEdge } };
        for (const auto& [textRole, text] : texts)
            for (const auto& [surfaceRole, surface] : surfaces)
                EXPECT_GE (contrastRatio (text, surface), 4.5) << t.getName() << ": " << textRole << " on " << surfaceRole;
    }
}

TEST (Theme, FontsArePoppinsInThreeWeights)
{
    // Each of the three weights gives Poppins at the requested height. A raw 3 also selects Bold,
    // and the third argument sets the extra kerning factor.
    for (int weight : { regular, medium, bold })
    {
        const auto font = makeFont (14.0f, weight);
        EXPECT_EQ (font.getTypefaceName(), "Poppins") << weight;
        EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
    }
    EXPECT_EQ (makeFont (14.0f, regular).getTypefaceStyle(), "Regular");
    EXPECT_EQ (makeFont (14.0f, medium).getTypefaceStyle(), "Medium");
    EXPECT_EQ (makeFont (14.0f, 3).getTypefaceStyle(), "Bold");
    EXPECT_FLOAT_EQ (makeFont (10.0f, bold, 0.25f).getExtraKerningFactor(), 0.25f);
}

TEST (Theme, SpacedTextWidthAddsTheSpacingBetweenCharacters)
{
    juce::Image image (juce::Image::ARGB, 200, 40, true);
    juce::Graphics g (image);
    const auto font = makeFont (13.0f, bold);
    const juce::Rectangle<float> area { 0, 0, 200, 40 };
    // The returned width is the font's width plus the spacing once per gap. "A" has no gap, "AB"
    // has one, and the seven letters of "GUARDAR" have six.
    EXPECT_FLOAT_EQ (drawSpacedText (g, "A", area, font, 2.2f, juce::Justification::centred), font.getStringWidthFloat ("A"));
    EXPECT_FLOAT_EQ (drawSpacedText (g, "AB", area, font, 2.2f, juce::Justification::centred),
                     font.getStringWidthFloat ("AB") + 2.2f);
    EXPECT_FLOAT_EQ (drawSpacedText (g, "GUARDAR", area, font, 2.2f, juce::Justification::left),
                     font.getStringWidthFloat ("GUARDAR") + 6 * 2.2f);

    // With a drawn symbol: W is the line without spacing, n counts the symbol too.
    const auto delta = utf8 ("\xce\x94 SOLO");
    // w is measured with no spacing. The symbol counts as one character like the rest, so the six
    // characters have five gaps and spacing 1.5 adds 7.5.
    const float w = drawSpacedText (g, delta, area, font, 0.0f, juce::Justification::left);
    EXPECT_FLOAT_EQ (drawSpacedText (g, delta, area, font, 1.5f, juce::Justification::left), w + 5 * 1.5f);
}

TEST (Theme, EverySpecialCharacterOfTheEditorDrawsVisiblePixels)
{
    // Those Poppins lacks are drawn as paths; the accented letters and the rest come from the font.
    const char* const characters[] = { "\xce\x94", "\xe2\x9c\x93", "\xe2\x9c\x95", "\xe2\x86\xb6", "\xe2\x9a\x99",
                                       "\xe2\x97\x82", "\xe2\x96\xb8", "\xe2\x96\xbe", "\xe2\x96\xb4", "\xe2\x94\x81",
                                       "\xe2\x96\xae", "\xe2\x86\x92", "\xe2\x86\x91", "\xe2\x89\x88", "\xc2\xb7",
                                       "\xc3\x93", "\xc3\x89", "\xc3\xad", "\xc3\xb3", "\xc3\xa1" };
    // Each character, in both regular and bold, must leave more than two ink pixels, so an empty
    // glyph or path fails.
    for (const auto* c : characters)
        for (int weight : { regular, bold })
            EXPECT_GT (inkPixels (drawn (utf8 (c), weight)), 2) << c << " weight " << weight;
}

TEST (Theme, DrawnSymbolsKeepTheirPlaceInTheLine)
{
    // "ABRIR ▸" centred: the triangle sits right of the word, inside the line's width.
    const auto font = makeFont (20.0f, bold);
    const TextLine line (utf8 ("ABRIR \xe2\x96\xb8"), font);
    // The symbol's width in the line is its own symbolAdvance, not the font's measure, added after
    // the measured "ABRIR ".
    EXPECT_FLOAT_EQ (line.getWidth(), font.getStringWidthFloat ("ABRIR ") + symbolAdvance (0x25b8, font));
    const auto bounds = symbolPath (0x25b8, font).getBounds();
    EXPECT_GT (bounds.getWidth(), 2.0f);
    // Path y grows downward from the baseline at 0, so a negative bottom means the whole shape is
    // above it.
    EXPECT_LT (bounds.getBottom(), 0.0f); // above the baseline
    // isDrawnSymbol is true for code points drawn as paths and false for an ordinary letter.
    EXPECT_TRUE (isDrawnSymbol (0x2715));
    EXPECT_FALSE (isDrawnSymbol ('A'));
}

TEST (LookAndFeel, FrameworkWidgetsUsePoppinsAndTheDarkPalette)
{
    zel::zel_default::LookAndFeel lookAndFeel;
    const auto menuFont = lookAndFeel.getPopupMenuFont();
    EXPECT_EQ (menuFont.getTypefaceName(), "Poppins");
    EXPECT_EQ (menuFont.getTypefaceStyle(), "Regular");
    EXPECT_FLOAT_EQ (menuFont.getHeight(), 14.0f);
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xff0b1018));
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0x3824c9ff));
    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::focusedOutlineColourId), juce::Colour (0xff24c9ff));

    juce::TextButton button ("GUARDAR");
    button.setSize (100, 50);
    // For a 20-pixel button, 0.32 × 20 = 6.4 is raised to 10, so the button font stays between 10
    // and 13.
    EXPECT_FLOAT_EQ (lookAndFeel.getTextButtonFont (button, 50).getHeight(), 13.0f); // 0.32 × 50 clamped
    EXPECT_FLOAT_EQ (lookAndFeel.getTextButtonFont (button, 20).getHeight(), 10.0f);
    // A font flagged bold resolves to the Bold Poppins face.
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font (12.0f, juce::Font::bold))->getStyle(), "Bold");
}
