#pragma once

#include "ui/Layout.h"

/** The footer's buttons and the texts they show. */
namespace orui
{
namespace footer
{
    inline const juce::Rectangle<float> linkValue { 138.0f, 734.0f, 60.0f, 32.0f };
    /** Where a double-click opens the typed entry for the link amount. */
    inline const juce::Rectangle<float> linkEntry { 118.0f, 736.0f, 100.0f, 28.0f };
    inline const juce::Rectangle<float> midSideZone { 214.0f, 730.0f, 120.0f, 40.0f };
    inline juce::Rectangle<float> oversamplingButton (int index) { return { 494.0f + 68.0f * (float) index, 732.0f, 62.0f, 36.0f }; }
    inline const juce::Rectangle<float> matchButton { 800.0f, 722.0f, 156.0f, 52.0f };
    inline const juce::Rectangle<float> deltaButton { 964.0f, 722.0f, 144.0f, 52.0f };
    inline const juce::Rectangle<float> resetButton = layout::resetButton;
    inline const juce::Rectangle<float> bypassButton { 1188.0f, 722.0f, 68.0f, 52.0f };

    /** How long RESET shows its confirmation. */
    inline constexpr juce::uint32 resetConfirmationMs = 900;
} // namespace footer

/** The link amount as the footer shows it: "100 %", "38 %". */
juce::String linkText (float link);

/** True during the confirmation time after a meter reset (millisecond counter values). */
bool showsResetConfirmation (juce::uint32 now, juce::uint32 resetTime);

class RegionContext;
/** True while RESET shows "LISTO ✓". */
bool showsResetConfirmation (const RegionContext& content);

/** A double-click on the link value opens its typed entry; false when the point is elsewhere. */
bool footerDoubleClicked (RegionContext& content, juce::Point<float> position);
} // namespace orui
