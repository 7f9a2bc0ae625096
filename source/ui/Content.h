#pragma once

#include "ui/Controls.h"
#include "ui/HitZones.h"
#include "ui/Layout.h"
#include "ui/RegionContext.h"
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
/** The main panel: always 1280 × 800 in its own coordinates (the editor scales it). Its regions draw
    nearly everything, and every click goes to a hit zone that the last paint registered, so what is
    drawn and what is clicked always agree. Only the knobs, the faders and the value entry are child
    components. */
class Content : public juce::Component,
                public RegionContext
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
    /** The wheel over the stereo link value steps it as the knobs step theirs. */
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    /** Undo (Ctrl+Z) and redo (Ctrl+Shift+Z, Ctrl+Y) anywhere in the window. */
    bool keyPressed (const juce::KeyPress& key) override;

    // What the regions draw with and act on.
    const Theme& theme() const override;
    void hitZone (juce::Rectangle<float> area, HitZones::Action action) override;
    void followDrag (std::function<void (float y)> moved, std::function<void()> ended) override;
    float plain (const char* parameterId) const override;
    OrvanProcessor& getProcessor() noexcept override { return processor; }
    const OrvanProcessor& getProcessor() const noexcept override { return processor; }
    void setParameterFromEditor (const juce::String& parameterId, float plainValue) override;
    void openValueEntry (const juce::RangedAudioParameter& parameter, juce::Rectangle<float> area) override;
    void repaintAll() override;
    void resetMeters() override;
    void revealFolder (const juce::File& folder) override;
    void showMenuAt (juce::PopupMenu menu, juce::Rectangle<float> area, std::function<void (int)> chosen) override;
    void openSaveDialog() override;
    int getOpenPanel() const noexcept override { return openPanel; }
    void setOpenPanel (int panel) override;
    void dimControls (std::initializer_list<const char*> parameterIds, bool sectionOn) override;
    void showPresetNotice (const juce::String& text) override;
    juce::String presetNotice() const override;
    juce::uint32 now() const override { return clock(); }
    const juce::Image& getEmblem() const noexcept override { return emblem; }
    const juce::Image& getWordmark() const noexcept override { return wordmark; }
    WaveformHistory& getWaveformHistory() noexcept override { return waveform; }
    WaveformImage& getWaveformImage() noexcept override { return waveformImage; }
    const std::array<float, 4>& getHeldReductions() const noexcept override { return heldReductions; }

    void setFolderOpener (FolderOpener opener) { folderOpener = std::move (opener); }
    void setClock (Clock newClock) { clock = std::move (newClock); }

    /** Shows the panel controls of the open panel and hides the others. */
    void updateVisibility();
    /** The knob or fader bound to a parameter, or nullptr. */
    ParameterControl* findControl (const juce::String& parameterId) const;

    /** Once per timer tick: the reduction hold follows the meters while its panel is open. */
    void tickDisplays();
    /** Once per timer tick, after newColumns waveform columns arrived: what changed since the last
        call, to repaint. */
    Changes takeChanges (int newColumns);
    /** Counts the editor's timer ticks; returns the new count. */
    int countTick() noexcept { return ++tickCounter; }

    ValueEntry& getValueEntry() noexcept { return valueEntry; }
    const HitZones& getHitZones() const noexcept { return zones; }
    /** The preset save dialog, while it is open. */
    SaveDialog* getSaveDialog() const noexcept { return saveDialog.get(); }
    /** True while a press is being dragged (the stereo link value). */
    bool isDragging() const noexcept { return drag.moved != nullptr; }

private:
    void paintBackdrop (juce::Graphics& g);
    juce::Image renderBackdrop (juce::Rectangle<int> size) const;
    void paintPanelOverlay (juce::Graphics& g);
    void createControls();
    void addControl (std::unique_ptr<ParameterControl> control);
    void endDrag();
    void saveDialogClosed (int result, const juce::String& name);

    struct Drag
    {
        std::function<void (float y)> moved;
        std::function<void()> ended;
    };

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
    Drag drag;
    FolderOpener folderOpener;
    std::unique_ptr<SaveDialog> saveDialog;
    ValueEntry valueEntry;
    juce::String notice;
    juce::uint32 noticeTime = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
};
} // namespace orui
