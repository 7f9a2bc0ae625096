#pragma once

#include "state/PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>

namespace orvan
{
/** What a saved state blob carries besides the parameters. */
struct StateExtras
{
    juce::String presetName;
    juce::String slotA, slotB;
    int abIndex = 0;
    float uiScale = 0.0f;
};

/** The state tree's type, the root of every stored state. */
inline const juce::Identifier stateType { "ORVANPARAMS" };

/** Attribute names of the state root. */
namespace StateAttr
{
    inline constexpr const char* preset = "preset";
    inline constexpr const char* slotA = "abA";
    inline constexpr const char* slotB = "abB";
    inline constexpr const char* abIndex = "ab";
    inline constexpr const char* uiScale = "ui";
} // namespace StateAttr

/** The binary state blob: the parameter tree with the extras as root attributes. */
void writeStateBlob (juce::AudioProcessorValueTreeState& parameters, const StateExtras& extras,
                     juce::MemoryBlock& destination);

/** A parsed blob: the parameter tree (extras stripped) and the extras, or nothing when the blob is
    not one of ours. */
struct RestoredState
{
    juce::ValueTree tree;
    StateExtras extras;
};
std::optional<RestoredState> readStateBlob (const void* data, int sizeInBytes, const juce::Identifier& rootType);

/** A/B comparison slots, each with its own undo and redo history. Message thread only. A snapshot
    carries the name of the preset it was taken with, so a slot or an undo step that comes back
    brings its name along. Snapshots leave out the listening switches: undo and A/B never change
    what the listener hears the sound through. */
class StateHistory
{
public:
    static constexpr int maxUndoSteps = 50;

    StateHistory (juce::AudioProcessorValueTreeState& state, PresetManager& presetNames)
        : parameters (state), presets (presetNames)
    {
    }

    /** The parameter state as XML text, with the current preset name, without the listening switches. */
    juce::String makeSnapshot() const;

    /** Replaces the parameter state from a snapshot, and the preset name when the snapshot has one
        (older ones do not); the listening switches keep their values. False when the text is not one. */
    bool restoreSnapshot (const juce::String& snapshot);

    /** Keeps `before` (a snapshot taken before an edit) as the newest undo step of the active slot
        when the state has changed since, and forgets that slot's redo steps; an empty `before`
        keeps nothing. */
    void keepStepIfChanged (const juce::String& before);

    /** Stores the active slot and recalls the other one (the first press copies A into B); the undo
        and redo steps switch with it. */
    void toggleAB();

    /** Steps the active slot back (undo) or forward again (redo); nothing when there is no step. */
    void undoLast();
    void redoLast();
    int undoDepth() const noexcept { return histories[abIndex].undo.size(); }
    int redoDepth() const noexcept { return histories[abIndex].redo.size(); }

    int getAbIndex() const noexcept { return abIndex; }
    const juce::String& getSlot (int index) const noexcept { return abSlots[index & 1]; }
    void setSlots (const juce::String& a, const juce::String& b, int activeIndex);

private:
    struct Steps
    {
        juce::StringArray undo, redo;
    };

    /** Leaves the listening switches out of a tree, or puts their current values in. */
    void removeListeningSwitches (juce::ValueTree& tree) const;
    void addCurrentListeningSwitches (juce::ValueTree& tree) const;
    /** Restores the newest of `from`, keeping the state it replaces as the newest of `to`. */
    void step (juce::StringArray& from, juce::StringArray& to);

    juce::AudioProcessorValueTreeState& parameters;
    PresetManager& presets;
    juce::String abSlots[2];
    int abIndex = 0;
    Steps histories[2];
};
} // namespace orvan
