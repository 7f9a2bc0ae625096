/*
 * Gives the framework's own widgets (popup menus, text fields, alert windows, text buttons and
 * labels) one fixed dark palette and the editor's typefaces, whatever theme the content uses. The
 * constructor fills the framework colour IDs through applyColours, and the drawing overrides read
 * either those IDs or the palette constants directly. Every font is made through orui::makeFont,
 * and sizes that follow a widget's height are clamped to a range. getTypefaceForFont sends fonts
 * to the shared regular or bold typeface while SharedGfx has an instance, and to the V4 default
 * otherwise.
 */
#include "ui/LookAndFeel.h"

#include "ui/SharedGfx.h"
#include "ui/Theme.h"

namespace zel::zel_default
{
namespace
{
    using juce::Colour;

    // Radius shared by the button fill and its outline, so the two edges stay together.
    constexpr float buttonCorner = 10.0f;
    // Letter spacing handed to drawSpacedText for button captions.
    constexpr float buttonTextSpacing = 2.2f;
} // namespace

LookAndFeel::LookAndFeel()
{
    applyColours();
}

void LookAndFeel::applyColours()
{
    const Colour cyan (neonCyan), text (paletteText), field (fieldFill);
    setColour (juce::PopupMenu::backgroundColourId, field);
    setColour (juce::PopupMenu::textColourId, text);
    // Highlighted items keep the same text colour and differ only by an accent-tinted background
    // over the field fill.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, cyan.withAlpha ((juce::uint8) 56));
    setColour (juce::PopupMenu::highlightedTextColourId, text);
    setColour (juce::PopupMenu::headerTextColourId, Colour (paletteSecondaryText));
    setColour (juce::Label::textColourId, text);
    setColour (juce::TextEditor::textColourId, text);
    setColour (juce::TextEditor::backgroundColourId, field);
    setColour (juce::TextEditor::outlineColourId, Colour (paletteOutline));
    setColour (juce::TextEditor::focusedOutlineColourId, cyan);
    setColour (juce::TextEditor::highlightColourId, cyan.withAlpha ((juce::uint8) 0x59));
    setColour (juce::CaretComponent::caretColourId, cyan);
    setColour (juce::TextButton::textColourOffId, text);
    setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    setColour (juce::AlertWindow::backgroundColourId, field);
    setColour (juce::AlertWindow::textColourId, text);
    setColour (juce::AlertWindow::outlineColourId, cyan);
}

juce::Typeface::Ptr LookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Bold fonts get the bold typeface and every other weight gets the regular one; with no
    // SharedGfx instance the V4 lookup decides.
    if (auto* gfx = SharedGfx::getInstance())
        return font.isBold() ? gfx->bold : gfx->regular;
    return LookAndFeel_V4::getTypefaceForFont (font);
}

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool isMouseOverButton, bool)
{
    // Inset by one pixel so the 1 px outline stays inside the bounds; std::max keeps the size from
    // going negative on a button under 2 px. An 80 × 30 button gives the area (1, 1, 78, 28).
    const auto area = juce::Rectangle<float> (1.0f, 1.0f, (float) std::max (0, button.getWidth() - 2),
                                              (float) std::max (0, button.getHeight() - 2));
    const Colour fill (fieldFill);
    // The background colour argument is ignored: every button is filled with fieldFill, and
    // hovering tints it 8 % toward cyan and gives it a cyan outline.
    g.setColour (isMouseOverButton ? fill.interpolatedWith (Colour (neonCyan), 0.08f) : fill);
    g.fillRoundedRectangle (area, buttonCorner);
    g.setColour (isMouseOverButton ? Colour (neonCyan).withAlpha ((juce::uint8) 153) : Colour (paletteOutline));
    g.drawRoundedRectangle (area, buttonCorner, 1.0f);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Height is 32 % of the button, clamped to 10–13: a 30 px button gives 9.6, raised to 10, and
    // a 50 px one gives 16, lowered to 13.
    return orui::makeFont (juce::jlimit (10.0f, 13.0f, (float) buttonHeight * 0.32f), orui::bold);
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // The colour is the same whether the button is on, hovered or pressed; the state flags are not
    // read.
    g.setColour (Colour (paletteText));
    orui::drawSpacedText (g, button.getButtonText(), button.getLocalBounds().toFloat(),
                          getTextButtonFont (button, button.getHeight()), buttonTextSpacing,
                          juce::Justification::centred);
}

juce::Font LookAndFeel::getLabelFont (juce::Label& label)
{
    // Height is 60 % of the label, clamped to 10–14, so a 20 px label gets 12.
    return orui::makeFont (juce::jlimit (10.0f, 14.0f, (float) label.getHeight() * 0.6f), orui::medium);
}

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (Colour (neonCyan).withAlpha ((juce::uint8) 0x80));
    // Draws a 1 px accent border along the menu's edge over the fill.
    g.drawRect (0, 0, width, height, 1);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return orui::makeFont (14.0f, orui::regular);
}

void LookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& name)
{
    // The framework's version boldens the menu font, which drops our typeface for a system one of
    // the same name; glyphs cached for the real Poppins Bold then get mixed into it.
    g.setFont (orui::makeFont (getPopupMenuFont().getHeight(), orui::bold));
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    // The text is inset 12 px on the left and 4 px on the right. It fills the top 80 % of the row
    // with bottom-left justification, so it sits above the row's lower edge, on a single line.
    g.drawFittedText (name, area.getX() + 12, area.getY(), area.getWidth() - 16, (int) ((float) area.getHeight() * 0.8f),
                      juce::Justification::bottomLeft, 1);
}

juce::Font LookAndFeel::getAlertWindowTitleFont()
{
    return orui::makeFont (17.0f, orui::bold);
}

juce::Font LookAndFeel::getAlertWindowMessageFont()
{
    return orui::makeFont (14.0f, orui::regular);
}

juce::Font LookAndFeel::getAlertWindowFont()
{
    return orui::makeFont (13.0f, orui::regular);
}
} // namespace zel::zel_default
