#pragma once

#include "ui/Controls.h"
#include "ui/Header.h"
#include "ui/HitZones.h"
#include "ui/Layout.h"
#include "ui/SaveDialog.h"
#include "ui/ShownValues.h"
#include "ui/Theme.h"
#include "ui/ValueEntry.h"
#include "ui/WaveformHistory.h"
#include "ui/WaveformImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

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

    static constexpr int noPanel = orui::noPanel, masterPanel = orui::masterPanel, tonePanel = orui::tonePanel,
                         drumsPanel = orui::drumsPanel;
    /** Shows a folder in the system's file browser; tests replace it. */
    using FolderOpener = std::function<bool (const juce::File&)>;

    explicit Content (OrvanProcessor& processor);
    ~Content() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;

    // Drawing operations for the region painters (base coordinates).
    const Theme& theme() const;
    /** One line of text, never shortened; spacing is extra pixels per character. */
    void text (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float size, int weight,
               juce::Colour colour, juce::Justification justification, float spacing = 0.0f) const;
    /** The same for text a user controls (a preset name): shortened with an ellipsis to the area. */
    void fittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float size, int weight,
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
    /** A zone that switches a setting from the state it was drawn in (one undo snapshot), then
        repaints all (a section switch also dims its panel's controls). */
    void toggleZone (juce::Rectangle<float> area, const char* parameterId, bool drawnOn);
    /** A captioned row with a switch that toggles a parameter; the whole row is clickable. */
    void toggleRow (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& caption, const char* parameterId);
    /** Lines of help text, 17 pixels apart; an empty line leaves a gap. */
    void helpLines (juce::Graphics& g, juce::Rectangle<float> area, std::initializer_list<const char*> lines) const;

    // Parameter values as the regions read them.
    float plain (const char* parameterId) const;
    bool isOn (const char* parameterId) const;

    // Actions shared by the regions.
    OrvanProcessor& getProcessor() noexcept { return processor; }
    const OrvanProcessor& getProcessor() const noexcept { return processor; }
    /** An edit the undo button can take back: one snapshot and one change gesture when it moves the
        value (nothing when the value is already there), then a repaint. */
    void setParameterFromEditor (const juce::String& parameterId, float plainValue);
    /** Repaints every control and the whole panel. */
    void repaintAll();
    /** Clears the meters at once (the audio thread follows at its next block); no undo snapshot. */
    void resetMeters();
    /** Opens the folder in the file browser through the replaceable opener. */
    void revealFolder (const juce::File& folder);
    void setFolderOpener (FolderOpener opener) { folderOpener = std::move (opener); }
    /** Shows a menu under area; chosen (never 0) is called only while this content still exists. */
    void showMenuAt (juce::PopupMenu menu, juce::Rectangle<float> area, std::function<void (int)> chosen);

    int getOpenPanel() const noexcept { return openPanel; }
    /** Opens a section panel (or closes it with noPanel) and repaints all. */
    void setOpenPanel (int panel);

    /** Shows the panel controls of the open panel and hides the others. */
    void updateVisibility();
    /** The knob or fader bound to a parameter, or nullptr. */
    ParameterControl* findControl (const juce::String& parameterId) const;
    /** Panel controls fade to 0.4 while their section is off; they stay usable. */
    void dimControls (std::initializer_list<const char*> parameterIds, bool sectionOn);

    /** The MASTER LIMPIO columns' display hold (low, mid, high, limiter, in dB); decays per timer tick. */
    const std::array<float, 4>& getHeldReductions() const noexcept { return heldReductions; }
    /** Once per timer tick: the reduction hold follows the meters while its panel is open. */
    void tickDisplays();

    /** Opens the typed entry for a parameter over area (content coordinates). */
    void openValueEntry (const juce::RangedAudioParameter& parameter, juce::Rectangle<float> area);
    ValueEntry& getValueEntry() noexcept { return valueEntry; }

    WaveformHistory& getWaveformHistory() noexcept { return waveform; }
    WaveformImage& getWaveformImage() noexcept { return waveformImage; }

    /** Once per timer tick, after newColumns waveform columns arrived: what changed since the last
        call, to repaint. */
    Changes takeChanges (int newColumns);
    const HitZones& getHitZones() const noexcept { return zones; }
    const juce::Image& getEmblem() const noexcept { return emblem; }
    const juce::Image& getWordmark() const noexcept { return wordmark; }

    /** The settings menu's window sizes, in percent; the editor resizes. */
    std::function<void (int)> onWindowPercent;
    /** The size in use and the sizes that fit the screen, for the settings menu; the editor knows. */
    std::function<WindowSizes()> windowSizes;

    /** Shows a short message in place of the preset name for a while (a preset that cannot be read). */
    void showPresetNotice (const juce::String& text);
    /** That message while it shows, otherwise an empty string. */
    juce::String presetNotice() const;

    /** The preset save dialog, while it is open. */
    SaveDialog* getSaveDialog() const noexcept { return saveDialog.get(); }
    void openSaveDialog();

    /** True while a press on the stereo link value is being dragged. */
    bool isDraggingLink() const noexcept { return linkDrag.active; }
    /** Called by the link value's zone: the press at y starts a drag, with one undo snapshot and one
        change gesture until the release. */
    void beginLinkDrag (float y);

    /** Counts the editor's timer ticks; returns the new count. */
    int countTick() noexcept { return ++tickCounter; }

    /** Milliseconds for timed displays (the value entry's focus grace); tests replace the clock. */
    juce::uint32 now() const { return clock(); }
    void setClock (Clock newClock) { clock = std::move (newClock); }

private:
    void paintBackdrop (juce::Graphics& g);
    juce::Image renderBackdrop (juce::Rectangle<int> size) const;
    void paintPanelOverlay (juce::Graphics& g);
    void createControls();
    void addControl (std::unique_ptr<ParameterControl> control);
    void endLinkDrag();
    void saveDialogClosed (int result, const juce::String& name);

    struct LinkDrag
    {
        bool active = false;
        float startValue = 0.0f, startY = 0.0f;
    };

    /** The state before a press on a control or the link value, kept as an undo step only if the
        press changes something. */

    HitZones zones;
    WaveformHistory waveform;
    WaveformImage waveformImage;
    ShownValues shown; ///< what the last requested repaints show
    int openPanel = noPanel;
    OrvanProcessor& processor;
    juce::Image emblem, wordmark;
    juce::Image backdrop; ///< background, hatching and the fixed cards, at the window's pixel size
    int backdropTheme = -1;
    int tickCounter = 0;
    Clock clock;
    std::vector<std::unique_ptr<ParameterControl>> controls; ///< knobs in table order, then faders
    std::array<float, 4> heldReductions {};
    LinkDrag linkDrag;
    FolderOpener folderOpener;
    std::unique_ptr<SaveDialog> saveDialog;
    ValueEntry valueEntry;
    juce::String notice;
    juce::uint32 noticeTime = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
};
} // namespace orui
