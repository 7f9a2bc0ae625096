#pragma once

#include "ui/RegionContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The header's menus, built and answered apart from showing them, so the tests can check both. */
namespace orui
{
class RegionContext;

namespace presetMenu
{
    inline constexpr int firstFactory = 1, firstUser = 1000, save = 5000, showFolder = 5001;
}
/** User presets beyond this are left out of the menu, so their IDs never reach the commands'. */
inline constexpr int maxUserPresetsInMenu = presetMenu::save - presetMenu::firstUser;

namespace settingsMenu
{
    inline constexpr int resetMeters = 2, about = 3;
    /** A window size's ID is its percentage plus this. */
    inline constexpr int sizeOffset = 100;
    inline constexpr int windowPercents[] = { 60, 75, 90, 100, 115, 130 };
}

/** How long a notice shows in place of the preset name. */
inline constexpr juce::uint32 presetNoticeMs = 4000;
/** The notice for a preset file that cannot be loaded. */
juce::String unreadablePresetText (const juce::String& presetName);

/** "A / b" while slot A is active, "a / B" while B is. */
juce::String abText (int abIndex);

/** The user presets the menu lists (sorted, at most maxUserPresetsInMenu). */
juce::Array<juce::File> presetMenuFiles();
juce::PopupMenu buildPresetMenu (const juce::String& currentName, const juce::Array<juce::File>& userFiles);
/** Answers the preset menu; shownFiles is the list the menu was built from. */
void choosePreset (RegionContext& content, int id, const juce::Array<juce::File>& shownFiles);
void showPresetMenu (RegionContext& content);

juce::PopupMenu buildThemeMenu (int currentTheme);
void chooseTheme (RegionContext& content, int id);

juce::PopupMenu buildSettingsMenu (const WindowSizes& sizes);
void chooseSetting (RegionContext& content, int id);
} // namespace orui
