#pragma once

#include "ui/DrawingKit.h"
#include "ui/HitZones.h"
#include "ui/Theme.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class OrvanProcessor;

namespace orui
{
class WaveformHistory;
class WaveformImage;

/** What the settings menu's window sizes show: the size in use is ticked, one that does not fit the
    screen is greyed and says so. */
struct WindowSizes
{
    int currentPercent = 0;
    std::function<bool (int percent)> fits;
};

/** What the regions of the panel draw with and act on. The panel itself implements it; each region's
    file sees only this, never the panel. */
class RegionContext
{
public:
    virtual ~RegionContext() = default;

    virtual const Theme& theme() const = 0;
    DrawingKit draw() const { return DrawingKit (theme()); }

    /** Makes area clickable until the next paint; call only while painting. */
    virtual void hitZone (juce::Rectangle<float> area, HitZones::Action action) = 0;
    /** A zone that switches a setting from the state it was drawn in (one undo step), then repaints
        all (a section switch also dims its panel's controls). */
    void toggleZone (juce::Rectangle<float> area, const char* parameterId, bool drawnOn);
    /** A captioned row with a switch that toggles a parameter; the whole row is clickable. */
    void toggleRow (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& caption, const char* parameterId);
    /** While the mouse stays down after a press on a zone: each move reports its y, the release ends it. */
    virtual void followDrag (std::function<void (float y)> moved, std::function<void()> ended) = 0;

    // Parameter values as the regions read them.
    virtual float plain (const char* parameterId) const = 0;
    bool isOn (const char* parameterId) const;

    virtual OrvanProcessor& getProcessor() noexcept = 0;
    virtual const OrvanProcessor& getProcessor() const noexcept = 0;
    /** An edit the undo button can take back: one undo step and one change gesture when it moves the
        value (nothing when the value is already there), then a repaint. */
    virtual void setParameterFromEditor (const juce::String& parameterId, float plainValue) = 0;
    /** Opens the typed entry for a parameter over area (panel coordinates). */
    virtual void openValueEntry (const juce::RangedAudioParameter& parameter, juce::Rectangle<float> area) = 0;
    /** Repaints every control and the whole panel. */
    virtual void repaintAll() = 0;
    /** Clears the meters at once (the audio thread follows at its next block); no undo step. */
    virtual void resetMeters() = 0;
    /** Opens the folder in the file browser. */
    virtual void revealFolder (const juce::File& folder) = 0;
    /** Shows a menu under area; chosen (never 0) is called only while the panel still exists. */
    virtual void showMenuAt (juce::PopupMenu menu, juce::Rectangle<float> area, std::function<void (int)> chosen) = 0;
    virtual void openSaveDialog() = 0;

    virtual int getOpenPanel() const noexcept = 0;
    /** Opens a section panel (or closes it with noPanel) and repaints all. */
    virtual void setOpenPanel (int panel) = 0;
    /** Panel controls fade while their section is off; they stay usable. */
    virtual void dimControls (std::initializer_list<const char*> parameterIds, bool sectionOn) = 0;

    /** A short message in place of the preset name for a while (a preset that cannot be read). */
    virtual void showPresetNotice (const juce::String& text) = 0;
    /** That message while it shows, otherwise an empty string. */
    virtual juce::String presetNotice() const = 0;

    /** Milliseconds for timed displays; tests replace the clock. */
    virtual juce::uint32 now() const = 0;

    virtual const juce::Image& getEmblem() const noexcept = 0;
    virtual const juce::Image& getWordmark() const noexcept = 0;
    virtual WaveformHistory& getWaveformHistory() noexcept = 0;
    virtual WaveformImage& getWaveformImage() noexcept = 0;
    /** The MASTER LIMPIO columns' display hold (low, mid, high, limiter, in dB). */
    virtual const std::array<float, 4>& getHeldReductions() const noexcept = 0;

    /** The settings menu's window sizes, in percent; the editor resizes. */
    std::function<void (int)> onWindowPercent;
    /** The size in use and the sizes that fit the screen, for the settings menu; the editor knows. */
    std::function<WindowSizes()> windowSizes;
};
} // namespace orui
