#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zel::zel_default
{
/** The look of the framework's own widgets inside the editor (popup menus, dialogs, text fields,
    buttons): a fixed dark palette with a cyan accent, in Poppins whatever the theme. */
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    static constexpr juce::uint32 neonCyan = 0xff24c9ff;
    static constexpr juce::uint32 paletteText = 0xffe9eef8;
    static constexpr juce::uint32 paletteSecondaryText = 0xff7c879a;
    static constexpr juce::uint32 paletteOutline = 0xff1c2432;
    static constexpr juce::uint32 fieldFill = 0xff0b1018;

    LookAndFeel();

    /** Sets the framework colour IDs (called when built and again when the editor installs it). */
    void applyColours();

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isMouseOverButton, bool isButtonDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOverButton, bool isButtonDown) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    /** Menus keep their own size: scaled with a small window their text would be too small to read. */
    bool shouldPopupMenuScaleWithTargetComponent (const juce::PopupMenu::Options&) override { return false; }
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& name) override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

private:
    JUCE_DECLARE_NON_COPYABLE (LookAndFeel)
};
} // namespace zel::zel_default
