/*
 * Turns the editor's parameter changes into undo steps and serialises the session for the host,
 * under one lock. Each edit takes a snapshot, runs the change and lets StateHistory keep a step
 * only when the snapshot differs. Gestures split this across beginGesture and endGesture, and
 * nudgeEdit merges repeated notches on one parameter into one step. Edits, gestures, A/B, undo and
 * redo clear nudgedParameter, so the next notch starts a new step.
 */
#include "state/Session.h"

#include "state/Parameters.h"
#include "state/SettingsFiles.h"

namespace orvan
{
// history is handed presets, so presets must be declared before history for this initialiser order
// to hold.
Session::Session (juce::AudioProcessorValueTreeState& state)
    : parameters (state),
      presets (parameters),
      history (parameters, presets),
      themeIndex (readThemeIndex())
{
}

void Session::edit (const std::function<void()>& change)
{
    const juce::ScopedLock scoped (lock);
    nudgedParameter.clear();
    const auto before = history.makeSnapshot();
    change();
    history.keepStepIfChanged (before);
}

void Session::nudgeEdit (const juce::String& paramId, juce::uint32 nowMs, const std::function<void()>& change)
{
    const juce::ScopedLock scoped (lock);
    // A notch on the same parameter within nudgePauseMs of the last one joins that step without a
    // new snapshot.
    const bool sameStep = paramId == nudgedParameter && nowMs - lastNudgeMs <= nudgePauseMs;
    // Updated on every notch, so a steady run of notches with short gaps stays one step however
    // long it lasts.
    lastNudgeMs = nowMs;
    if (sameStep)
    {
        change();
        return;
    }
    const auto before = history.makeSnapshot();
    change();
    // A notch that moved nothing (at the end of the range) starts no step for the next to join.
    const bool moved = history.makeSnapshot() != before;
    history.keepStepIfChanged (before);
    nudgedParameter = moved ? paramId : juce::String();
}

void Session::beginGesture()
{
    const juce::ScopedLock scoped (lock);
    nudgedParameter.clear();
    // Held until endGesture; an endGesture with no begin passes an empty string and keeps no step.
    gestureStart = history.makeSnapshot();
}

void Session::endGesture()
{
    const juce::ScopedLock scoped (lock);
    history.keepStepIfChanged (gestureStart);
    gestureStart = {};
}

juce::String Session::applyTypedValue (const juce::String& paramId, const juce::String& text)
{
    auto* parameter = parameters.getParameter (paramId);
    if (parameter == nullptr)
        return "no such control";
    const auto value = parseTypedValue (paramId, text, parameter->getNormalisableRange());
    // An empty return means success; on failure, readValueText supplies the problem text.
    if (! value)
        return readValueText (paramId, text).problem;
    if (wouldChange (*parameter, *value)) // no gesture for a value that is already there
        edit ([parameter, &value] { setParameterPlain (*parameter, *value); });
    return {};
}

void Session::toggleAB()
{
    const juce::ScopedLock scoped (lock);
    nudgedParameter.clear();
    history.toggleAB();
}

void Session::undoLast()
{
    const juce::ScopedLock scoped (lock);
    nudgedParameter.clear();
    history.undoLast();
}

void Session::redoLast()
{
    const juce::ScopedLock scoped (lock);
    nudgedParameter.clear();
    history.redoLast();
}

int Session::getUndoDepth() const
{
    const juce::ScopedLock scoped (lock);
    return history.undoDepth();
}

int Session::getRedoDepth() const
{
    const juce::ScopedLock scoped (lock);
    return history.redoDepth();
}

juce::String Session::getAbSlot (int index) const
{
    const juce::ScopedLock scoped (lock);
    return history.getSlot (index);
}

int Session::getAbIndex() const
{
    const juce::ScopedLock scoped (lock);
    return history.getAbIndex();
}

float Session::getUiScale() const
{
    const juce::ScopedLock scoped (lock);
    return uiScale;
}

void Session::setUiScale (float scale)
{
    const juce::ScopedLock scoped (lock);
    uiScale = scale;
}

void Session::setThemeIndex (int index)
{
    // Clamped to the theme count, then written to the settings file; unlike the other setters,
    // this runs without the lock.
    themeIndex = juce::jlimit (0, numThemes - 1, index);
    writeThemeIndex (themeIndex);
}

void Session::writeState (juce::MemoryBlock& destination)
{
    const juce::ScopedLock scoped (lock);
    StateExtras extras { presets.getCurrentPresetName(), history.getSlot (0), history.getSlot (1), history.getAbIndex(),
                         uiScale };
    writeStateBlob (parameters, extras, destination);
}

bool Session::restoreState (const void* data, int sizeInBytes)
{
    // The tree's type as the parameters were made with it: the tree itself may be replaced under
    // the lock meanwhile.
    auto restored = readStateBlob (data, sizeInBytes, stateType);
    if (! restored)
        return false;

    const auto& e = restored->extras;
    // The name, the slots, the scale and the tree change under one lock, so no edit or snapshot
    // sees a mix of old and new.
    const juce::ScopedLock scoped (lock);
    presets.setCurrentPresetName (e.presetName);
    history.setSlots (e.slotA, e.slotB, e.abIndex);
    uiScale = e.uiScale;
    parameters.replaceState (restored->tree);
    return true;
}
} // namespace orvan
