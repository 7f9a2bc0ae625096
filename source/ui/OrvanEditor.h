#pragma once

#include "ui/Content.h"
#include "ui/LookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class OrvanProcessor;

/** The plug-in window. The content is laid out once at 1280 × 800 and scaled as a whole; the window
    keeps an aspect ratio of 1.6 and a scale between 0.5 and 1.3, remembered by the processor and in
    the window size file. A 33 ms timer feeds the displays and repaints only what they show differently,
    so a window with nothing moving costs next to nothing. */
class OrvanEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    static constexpr int timerPeriodMs = 33;
    static constexpr int saveDelayTicks = 15;
    /** A scale change larger than this counts as the user's own resize. */
    static constexpr float userResizeThreshold = 0.005f;

    explicit OrvanEditor (OrvanProcessor& processor);
    ~OrvanEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    /** A size from the settings menu, in percent: window and scale change at once. */
    void applyMenuScale (int percent);

    float getScale() const noexcept { return scale; }
    orui::Content* getContent() const noexcept { return content.get(); }

    /** Window size for a scale: the base size times the scale, rounded. */
    static juce::Rectangle<int> windowSizeFor (float scale);

    /** The scale to show a chosen scale at on a screen whose work area this is: the chosen one if its
        window fits (with room for the host's frame), otherwise the largest size of the settings menu
        that does, and the smallest when none does. */
    static float scaleThatFits (float chosenScale, juce::Rectangle<int> workArea);

private:
    /** Copies the waiting waveform columns into the content's history; returns how many came. */
    int drainWaveform();
    void repaintChanges (int newColumns);
    void countDownSave();
    /** The work area of the screen the window is on (or opens on); empty when there is no screen. */
    juce::Rectangle<int> screenWorkArea() const;

    zel::zel_default::LookAndFeel lookAndFeel;
    std::unique_ptr<orui::Content> content;
    OrvanProcessor& processor;
    float scale = 0.9f; ///< the content's scale as shown
    float chosenScale = 0.9f; ///< the scale the user chose, saved even when a smaller one is shown
    bool constructing = false;
    int saveCountdown = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvanEditor)
};
