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

    /** The value entry: reads typed text for a float parameter and sets it, clamped, as an edit.
        Returns why the text gives no value (nothing changed), or nothing when it was applied. */
    juce::String applyTypedValue (const juce::String& paramId, const juce::String& text);

    /** A wheel notch or a key press on a control: nudges of one control, each within nudgePauseMs
        of the last and with no other edit between them, make one undo step. */
    void nudgeEdit (const juce::String& paramId, juce::uint32 nowMs, const std::function<void()>& change);
    static constexpr juce::uint32 nudgePauseMs = 700;

    void toggleAB();
    void undoLast();
    void redoLast();
    int getUndoDepth() const;
    int getRedoDepth() const;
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
    juce::String nudgedParameter; // the control whose nudges still join one step, if any
    juce::uint32 lastNudgeMs = 0;
    float uiScale = 0.0f;
    int themeIndex = 0;
    juce::CriticalSection lock;
};
} // namespace orvan
