/*
 * Hosts the fixed 1280 × 800 content component and scales it as a whole to the window, with a 1.6
 * aspect ratio and a scale clamped to the orvan limits. The starting scale comes from the session,
 * or else from the settings file, and is then lowered to the largest menu size that fits the
 * screen's work area. Drag resizes and menu choices update the session and, after a countdown of
 * timer ticks, the settings file. The timer moves waveform columns from the processor into the
 * content's history, ticks the displays and repaints only the regions and controls the content
 * reports as changed.
 */
#include "ui/OrvanEditor.h"

#include "plugin/OrvanProcessor.h"
#include "state/SettingsFiles.h"
#include "ui/Header.h"
#include "ui/Layout.h"
#include "ui/TextFormats.h"

#include <cmath>

namespace
{
constexpr float aspectRatio = 1.6f;
const juce::Colour emptyWindow { 0xff070605 };
// Room a host or the standalone window needs around the editor: a title bar and a bar of buttons.
constexpr int frameWidth = 20, frameHeight = 80;

float limitScale (float s)
{
    return juce::jlimit (orvan::minWindowScale, orvan::maxWindowScale, s);
}
} // namespace

OrvanEditor::OrvanEditor (OrvanProcessor& p) : juce::AudioProcessorEditor (p), processor (p)
{
    // A session scale above zero wins; otherwise the value stored in the settings file is used.
    const float stored = processor.getSession().getUiScale() > 0.0f ? processor.getSession().getUiScale() : orvan::readWindowScale();
    chosenScale = limitScale (stored);
    // chosenScale is what the user asked for; scale is what is shown, possibly smaller so that it
    // fits this screen.
    scale = scaleThatFits (chosenScale, screenWorkArea());

    // What waited in the waveform queue while no editor was open is old audio: start empty.
    processor.drainWaveform ([] (const orvan::WaveformColumn&) {});

    // While set, resized() ignores the size changes made below, so they are not taken for a user
    // resize.
    constructing = true;
    content = std::make_unique<orui::Content> (processor);
    content->onWindowPercent = [this] (int percent) { applyMenuScale (percent); };
    content->windowSizes = [this] {
        const auto area = screenWorkArea();
        // Reports the shown size as a percentage (0.9 gives 90), plus a test telling whether a
        // percent fits unshrunk on the work area captured now.
        return orui::WindowSizes { juce::roundToInt (scale * 100.0f), [area] (int percent) {
                                      const float s = (float) percent / 100.0f;
                                      return scaleThatFits (s, area) == s;
                                  } };
    };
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

float OrvanEditor::scaleThatFits (float chosen, juce::Rectangle<int> workArea)
{
    // An empty work area (no display found) keeps the choice unchanged.
    if (workArea.isEmpty())
        return chosen;
    const auto fits = [workArea] (float s) {
        const auto size = windowSizeFor (s);
        // The frame margins count too: scale 1.3 gives 1664 × 1040, which needs a 1684 × 1120 work
        // area.
        return size.getWidth() + frameWidth <= workArea.getWidth() && size.getHeight() + frameHeight <= workArea.getHeight();
    };
    if (fits (chosen))
        return chosen;
    const auto& percents = orui::settingsMenu::windowPercents;
    // Steps down the menu sizes, largest first, taking the first one below the choice that fits.
    // For example, 1.3 on a 1440 × 900 area rejects 1.15 (1472 + 20 > 1440) and takes 1.0 (1300 ×
    // 880).
    for (auto it = std::rbegin (percents); it != std::rend (percents); ++it)
    {
        const float s = (float) *it / 100.0f;
        if (s < chosen && fits (s))
            return s;
    }
    return orvan::minWindowScale;
}

juce::Rectangle<int> OrvanEditor::screenWorkArea() const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    // Once the editor is on screen, the display under it is used; before that, the primary
    // display.
    const auto* display = isOnDesktop() || getPeer() != nullptr ? displays.getDisplayForRect (getScreenBounds())
                                                                : displays.getPrimaryDisplay();
    return display != nullptr ? display->userArea : juce::Rectangle<int>();
}

void OrvanEditor::paint (juce::Graphics& g)
{
    g.fillAll (emptyWindow);
}

void OrvanEditor::resized()
{
    if (content == nullptr)
        return;

    // The scale is read from the height alone; the fixed aspect ratio keeps the width matching.
    const float s = (float) getHeight() / (float) orui::layout::baseHeight;
    content->setBounds (0, 0, orui::layout::baseWidth, orui::layout::baseHeight);
    content->setTransform (juce::AffineTransform::scale (s));

    // Differences within the threshold, and sizes set during construction, are not stored as a
    // user choice.
    if (constructing || std::abs (s - scale) <= userResizeThreshold)
        return;
    scale = chosenScale = limitScale (s);
    processor.getSession().setUiScale (scale);
    saveCountdown = saveDelayTicks;
}

void OrvanEditor::applyMenuScale (int percent)
{
    if (percent < 1)
        return;
    chosenScale = limitScale ((float) percent / 100.0f);
    scale = scaleThatFits (chosenScale, screenWorkArea()); // what is shown; the choice is what is kept
    const auto size = windowSizeFor (scale);
    // scale is updated before setBounds, so the resized() that follows compares against the new
    // value. The window keeps its position.
    setBounds (getX(), getY(), size.getWidth(), size.getHeight());
    // The unshrunk choice is stored, so a larger screen later gets the full size back.
    processor.getSession().setUiScale (chosenScale);
    saveCountdown = saveDelayTicks;
}

void OrvanEditor::timerCallback()
{
    if (content != nullptr)
    {
        // Draining comes first so that takeChanges receives the number of new columns.
        const int newColumns = drainWaveform();
        content->tickDisplays();
        content->countTick();
        repaintChanges (newColumns);
    }
    countDownSave();
}

int OrvanEditor::drainWaveform()
{
    auto& history = content->getWaveformHistory();
    return processor.drainWaveform ([&history] (const orvan::WaveformColumn& column) { history.push (column); });
}

void OrvanEditor::repaintChanges (int newColumns)
{
    const auto changes = content->takeChanges (newColumns);
    // A change covering everything repaints the whole content and returns, so nothing is repainted
    // twice.
    if (changes.regions.containsRectangle (orui::repaintArea::everything))
    {
        content->repaintAll(); // the controls show parameters too
        return;
    }
    for (const auto& region : changes.regions)
        content->repaint (region);
    // Controls are repainted separately for each changed parameter; IDs without a matching control
    // are skipped.
    for (const auto& id : changes.parameterIds)
        if (auto* control = content->findControl (id))
            control->repaint();
}

void OrvanEditor::countDownSave()
{
    if (saveCountdown <= 0)
        return;
    // Each scale change restarts the countdown, so a drag writes the file once, after it settles.
    if (--saveCountdown == 0)
        orvan::writeWindowScale (chosenScale); // a failed write keeps the old file; the state has the scale
}
