#pragma once

#include "ui/Layout.h"

/** The footer's buttons and the texts they show. */
namespace orui
{
namespace footer
{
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
