#pragma once

#include "state/PluginState.h"
#include "state/PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace orvan
{
/** What a user's session holds besides the parameter values: the preset name, A/B slots, undo, the
    editor's scale and theme. Every edit goes through edit() or a gesture, which take the undo step
    themselves. A host may save or restore the state on another thread while the editor uses these,
    so they take a lock (never taken by the audio thread). */
class Session
{
public:
    explicit Session (juce::AudioProcessorValueTreeState& parameters);

    PresetManager& getPresetManager() noexcept { return presets; }
    const PresetManager& getPresetManager() const noexcept { return presets; }
    juce::AudioProcessorValueTreeState& getParameters() noexcept { return parameters; }

    /** Runs an edit and keeps one undo step for it, only when it changes the parameters or the
        preset name. */
    void edit (const std::function<void()>& change);

    /** A drag or any edit spread over many calls: one undo step for all of it, kept at the end only
        when the state changed in between. */
    void beginGesture();
    void endGesture();

    /** The value entry: parses typed text for a float parameter and sets it as an edit. False
        (nothing changed) when the text holds no number. */
    bool applyTypedValue (const juce::String& paramId, const juce::String& text);

    void toggleAB();
    void undoLast();
    int getUndoDepth() const;
    juce::String getAbSlot (int index) const;
    int getAbIndex() const;

    float getUiScale() const;
    void setUiScale (float scale);
    int getThemeIndex() const noexcept { return themeIndex; }
    /** Sets the theme and remembers it in the settings folder. */
    void setThemeIndex (int index);

    /** The whole state as a host stores it. */
    void writeState (juce::MemoryBlock& destination);
    /** Restores a stored state; false (nothing changed) when the data is not one of ours. */
    bool restoreState (const void* data, int sizeInBytes);

private:
    juce::AudioProcessorValueTreeState& parameters;
    PresetManager presets;
    StateHistory history;
    juce::String gestureStart; // the state before the gesture under way
    float uiScale = 0.0f;
    int themeIndex = 0;
    juce::CriticalSection lock;
};
} // namespace orvan
