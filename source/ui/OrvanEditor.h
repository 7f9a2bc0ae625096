#pragma once

#include "ui/Content.h"
#include "ui/LookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class OrvanProcessor;

/** The plug-in window. The content is laid out once at 1280 × 800 and scaled as a whole; the window
    keeps an aspect ratio of 1.6 and a scale between 0.5 and 1.3, remembered by the processor and in
    the window size file. A 33 ms timer feeds the displays. */
class OrvanEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    static constexpr int timerPeriodMs = 33;
    static constexpr int saveDelayTicks = 15;
    static constexpr int fullRepaintEveryTicks = 10;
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

private:
    void drainWaveform();
    void countDownSave();

    zel::zel_default::LookAndFeel lookAndFeel;
    std::unique_ptr<orui::Content> content;
    OrvanProcessor& processor;
    float scale = 0.9f;
    bool constructing = false;
    int saveCountdown = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvanEditor)
};
