#pragma once

#include "ui/HitZones.h"
#include "ui/Theme.h"
#include "ui/ValueEntry.h"
#include "ui/WaveformHistory.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class OrvanProcessor;

namespace orui
{
/** The main panel: always 1280 × 800 in its own coordinates (the editor scales it). It draws nearly
    everything itself, region by region, and every click goes to a hit zone that the last paint
    registered, so what is drawn and what is clicked always agree. Only the knobs, the faders and
    the value entry are child components. */
class Content : public juce::Component
{
public:
    using Clock = std::function<juce::uint32()>;

    static constexpr int noPanel = -1, masterPanel = 0, tonePanel = 1, drumsPanel = 2;

    explicit Content (OrvanProcessor& processor);
    ~Content() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;

    // Drawing operations for the region painters (base coordinates).
    const Theme& theme() const;
    /** One line of text, never shortened; spacing is extra pixels per character. */
    void text (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float size, int weight,
               juce::Colour colour, juce::Justification justification, float spacing = 0.0f) const;
    /** The standard panel: drop shadow, vertical gradient, outline, radius 16. */
    void card (juce::Graphics& g, juce::Rectangle<float> area) const;
    /** A recessed well for plots and meters. */
    void inset (juce::Graphics& g, juce::Rectangle<float> area) const;
    /** A button face with its text; selected buttons glow in the accent. */
    void buttonBox (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, bool selected,
                    float size) const;
    /** An accent dot and a spaced caption. */
    void sectionTitle (juce::Graphics& g, float x, float y, const juce::String& text) const;
    /** A pill switch. */
    void pillSwitch (juce::Graphics& g, juce::Rectangle<float> area, bool on) const;
    /** Makes area clickable until the next paint; call only while painting. */
    void hitZone (juce::Rectangle<float> area, HitZones::Action action);

    // Actions shared by the regions.
    OrvanProcessor& getProcessor() noexcept { return processor; }
    /** An edit the undo button can take back: one snapshot, one change gesture, then a repaint. */
    void setParameterFromEditor (const juce::String& parameterId, float plainValue);
    /** Repaints every control and the whole panel. */
    void repaintAll();
    /** Shows a menu under area; chosen (never 0) is called only while this content still exists. */
    void showMenuAt (juce::PopupMenu menu, juce::Rectangle<float> area, std::function<void (int)> chosen);

    int getOpenPanel() const noexcept { return openPanel; }
    /** Opens a section panel (or closes it with noPanel) and repaints all. */
    void setOpenPanel (int panel);

    /** Opens the typed entry for a parameter over area (content coordinates). */
    void openValueEntry (const juce::RangedAudioParameter& parameter, juce::Rectangle<float> area);
    ValueEntry& getValueEntry() noexcept { return valueEntry; }

    WaveformHistory& getWaveformHistory() noexcept { return waveform; }
    const HitZones& getHitZones() const noexcept { return zones; }
    const juce::Image& getEmblem() const noexcept { return emblem; }
    const juce::Image& getWordmark() const noexcept { return wordmark; }

    /** Counts the editor's timer ticks; returns the new count. */
    int countTick() noexcept { return ++tickCounter; }

    /** Milliseconds for timed displays (the value entry's focus grace); tests replace the clock. */
    juce::uint32 now() const { return clock(); }
    void setClock (Clock newClock) { clock = std::move (newClock); }

private:
    void paintBackdrop (juce::Graphics& g);
    juce::Image renderBackdrop (juce::Rectangle<int> size) const;
    void paintPanelOverlay (juce::Graphics& g);

    HitZones zones;
    WaveformHistory waveform;
    int openPanel = noPanel;
    OrvanProcessor& processor;
    juce::Image emblem, wordmark;
    juce::Image backdrop; ///< background, hatching and the fixed cards, at the window's pixel size
    int backdropTheme = -1;
    int tickCounter = 0;
    Clock clock;
    ValueEntry valueEntry;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
};
} // namespace orui
