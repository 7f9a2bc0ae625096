#include "ui/OrvanEditor.h"

#include "engine/OrvanProcessor.h"
#include "state/SettingsFiles.h"
#include "ui/Layout.h"
#include "ui/TextFormats.h"

#include <cmath>

namespace
{
constexpr float aspectRatio = 1.6f;
const juce::Colour emptyWindow { 0xff070605 };

float limitScale (float s)
{
    return juce::jlimit (orvan::minWindowScale, orvan::maxWindowScale, s);
}
} // namespace

OrvanEditor::OrvanEditor (OrvanProcessor& p) : juce::AudioProcessorEditor (p), processor (p)
{
    const float stored = processor.getUiScale() > 0.0f ? processor.getUiScale() : orvan::readWindowScale();
    scale = limitScale (stored);

    // What waited in the waveform queue while no editor was open is old audio: start empty.
    processor.drainWaveform ([] (const orvan::WaveformColumn&) {});

    constructing = true;
    content = std::make_unique<orui::Content> (processor);
    content->onWindowPercent = [this] (int percent) { applyMenuScale (percent); };
    lookAndFeel.applyColours();
    setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (*content);

    setResizable (true, true);
    const auto smallest = windowSizeFor (orvan::minWindowScale), largest = windowSizeFor (orvan::maxWindowScale);
    setResizeLimits (smallest.getWidth(), smallest.getHeight(), largest.getWidth(), largest.getHeight());
    getConstrainer()->setFixedAspectRatio (aspectRatio);
    const auto size = windowSizeFor (scale);
    setSize (size.getWidth(), size.getHeight());
    constructing = false;
    startTimer (timerPeriodMs);
}

OrvanEditor::~OrvanEditor()
{
    stopTimer();
    content.reset();
    setLookAndFeel (nullptr);
}

juce::Rectangle<int> OrvanEditor::windowSizeFor (float s)
{
    return { orui::roundHalfEven ((float) orui::layout::baseWidth * s), orui::roundHalfEven ((float) orui::layout::baseHeight * s) };
}

void OrvanEditor::paint (juce::Graphics& g)
{
    g.fillAll (emptyWindow);
}

void OrvanEditor::resized()
{
    if (content == nullptr)
        return;

    const float s = (float) getHeight() / (float) orui::layout::baseHeight;
    content->setBounds (0, 0, orui::layout::baseWidth, orui::layout::baseHeight);
    content->setTransform (juce::AffineTransform::scale (s));

    if (constructing || std::abs (s - scale) <= userResizeThreshold)
        return;
    scale = limitScale (s);
    processor.setUiScale (scale);
    saveCountdown = saveDelayTicks;
}

void OrvanEditor::applyMenuScale (int percent)
{
    if (percent < 1)
        return;
    scale = limitScale ((float) percent / 100.0f);
    const auto size = windowSizeFor (scale);
    setBounds (getX(), getY(), size.getWidth(), size.getHeight());
    processor.setUiScale (scale);
    saveCountdown = saveDelayTicks;
}

void OrvanEditor::timerCallback()
{
    if (content != nullptr)
    {
        drainWaveform();
        content->tickDisplays();
        for (const auto& region : { orui::layout::displaysRepaint, orui::layout::outputRepaint, orui::layout::resetRepaint })
            content->repaint (region);
        if (content->countTick() % fullRepaintEveryTicks == 0)
            content->repaintAll();
    }
    countDownSave();
}

void OrvanEditor::drainWaveform()
{
    auto& history = content->getWaveformHistory();
    processor.drainWaveform ([&history] (const orvan::WaveformColumn& column) { history.push (column); });
}

void OrvanEditor::countDownSave()
{
    if (saveCountdown <= 0)
        return;
    if (--saveCountdown == 0)
        orvan::writeWindowScale (scale); // a failed write keeps the old file; the state has the scale
}
