/*
 * Turns the parameter tree plus the preset name, the A/B slots and the UI scale into a binary
 * state blob and back, and keeps an undo and redo history for each A/B slot as XML snapshot
 * strings. writeStateBlob stores the extras as root attributes of a copy of the tree.
 * readStateBlob checks the header, the UTF-8 and the root tag, reads the extras, then strips them
 * so the tree holds parameters only. StateHistory takes snapshots with copyState and restores them
 * with replaceState. Snapshots leave the listening switches out, and a restore puts their live
 * values back, so undo and A/B never move them.
 */
#include "state/PluginState.h"

#include "state/TextBytes.h"

#include <cmath>

namespace orvan
{
namespace
{
    void stripExtras (juce::ValueTree& tree)
    {
        // Snapshots, slots and saved states would otherwise nest older copies of themselves.
        for (auto* name : { StateAttr::preset, StateAttr::slotA, StateAttr::slotB, StateAttr::abIndex, StateAttr::uiScale })
            tree.removeProperty (name, nullptr);
    }

    /** A damaged project can hold value="nan" or "inf": such a value is dropped, and the parameter
        then takes its default as if its PARAM had no value at all. */
    void dropNonFiniteValues (juce::ValueTree& tree)
    {
        static const juce::Identifier value ("value");
        // Only direct children are checked, which is where the PARAM children sit.
        for (auto child : tree)
            if (child.hasProperty (value) && ! std::isfinite ((double) child.getProperty (value)))
                child.removeProperty (value, nullptr);
    }

    constexpr uint32_t blobMagic = 0x21324356; // "VC2!"
    constexpr int blobHeaderSize = 8;
} // namespace

void writeStateBlob (juce::AudioProcessorValueTreeState& parameters, const StateExtras& extras,
                     juce::MemoryBlock& destination)
{
    // The extras go onto this copy, so the live state tree never carries them.
    auto tree = parameters.copyState();
    tree.setProperty (StateAttr::preset, extras.presetName, nullptr);
    tree.setProperty (StateAttr::slotA, extras.slotA, nullptr);
    tree.setProperty (StateAttr::slotB, extras.slotB, nullptr);
    tree.setProperty (StateAttr::abIndex, extras.abIndex, nullptr);
    // A scale of zero or below is not written; the reader then falls back to 0.
    if (extras.uiScale > 0.0f)
        tree.setProperty (StateAttr::uiScale, extras.uiScale, nullptr);

    // When createXml gives nothing, destination is left exactly as the caller passed it.
    if (auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
}

std::optional<RestoredState> readStateBlob (const void* data, int size, const juce::Identifier& rootType)
{
    // The header is two little-endian 32-bit words, a fixed tag and then the text length, so a
    // blob no longer than the header holds no text.
    if (data == nullptr || size <= blobHeaderSize)
        return std::nullopt;

    const auto* bytes = static_cast<const uint8_t*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != blobMagic)
        return std::nullopt;
    const uint32_t length = juce::ByteOrder::littleEndianInt (bytes + 4);
    // Refuses an empty text and any length that would be negative when read as a signed 32-bit
    // int.
    if (length == 0 || (length & 0x80000000u) != 0)
        return std::nullopt;

    // The text stops at whichever is shorter: the stated length or the bytes actually given. For
    // example, a length of 5000 with size 3008 reads 3000 bytes.
    const auto textLength = (int) std::min<int64_t> ((int64_t) length, (int64_t) size - blobHeaderSize);
    const auto* textStart = reinterpret_cast<const char*> (bytes + blobHeaderSize);
    // JUCE's strings trust their bytes; broken or overlong UTF-8 could make them run past the end.
    const auto text = decodeUtf8 (textStart, (size_t) textLength);
    if (! text)
        return std::nullopt;
    const auto xml = parseXmlText (*text);
    // Refuses a root of another type, with letter case ignored, so a tree that is not this
    // plugin's never reaches replaceState.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (rootType.toString()))
        return std::nullopt;

    RestoredState restored;
    restored.tree = juce::ValueTree::fromXml (*xml);
    if (! restored.tree.isValid())
        return std::nullopt;

    auto& e = restored.extras;
    // With no stored name, it falls back to the same name the first factory preset has.
    e.presetName = restored.tree.getProperty (StateAttr::preset, "Init (transparente)").toString();
    e.slotA = restored.tree.getProperty (StateAttr::slotA).toString();
    e.slotB = restored.tree.getProperty (StateAttr::slotB).toString();
    // Clamped, so a stored 7 gives 1 and -3 gives 0.
    e.abIndex = juce::jlimit (0, 1, (int) restored.tree.getProperty (StateAttr::abIndex, 0));
    const double ui = restored.tree.getProperty (StateAttr::uiScale, 0.0);
    // A NaN or infinite scale becomes 0, the same as having no stored scale.
    e.uiScale = std::isfinite (ui) ? (float) ui : 0.0f;
    // The extras must be read before this line, because it deletes them from the tree.
    stripExtras (restored.tree);
    dropNonFiniteValues (restored.tree);
    return restored;
}

// A parameter's value lives in a "PARAM" child with its ID in "id" and its plain value in "value",
// as the framework's value tree state keeps them.
void StateHistory::removeListeningSwitches (juce::ValueTree& tree) const
{
    // Walks the children backwards so that removeChild never shifts a child not yet visited, and
    // removes every duplicate of a switch.
    for (const auto& entry : parameterTable)
        if (isListeningSwitch (paramOf (entry)))
            for (int i = tree.getNumChildren(); --i >= 0;)
                if (tree.getChild (i).getProperty ("id").toString() == entry.id)
                    tree.removeChild (i, nullptr);
}

void StateHistory::addCurrentListeningSwitches (juce::ValueTree& tree) const
{
    // Removing first leaves exactly one child for each switch, even when the tree already held
    // some.
    removeListeningSwitches (tree);
    for (const auto& entry : parameterTable)
        if (isListeningSwitch (paramOf (entry)))
        {
            const auto id = juce::String (entry.id);
            juce::ValueTree param ("PARAM");
            param.setProperty ("id", id, nullptr);
            param.setProperty ("value", parameters.getRawParameterValue (id)->load(), nullptr);
            tree.appendChild (param, nullptr);
        }
}

juce::String StateHistory::makeSnapshot() const
{
    auto tree = parameters.copyState();
    // Without this, flipping a switch alone would change the snapshot and so count as an undo
    // step.
    removeListeningSwitches (tree);
    const auto xml = tree.createXml();
    if (xml == nullptr)
        return {};
    // The name is part of the text, so two snapshots that differ only in the preset name compare
    // unequal.
    xml->setAttribute (StateAttr::preset, presets.getCurrentPresetName());
    return xml->toString();
}

bool StateHistory::restoreSnapshot (const juce::String& snapshot)
{
    const auto xml = parseXmlText (snapshot); // slots can come from a restored, foreign blob
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType().toString()))
        return false;
    auto tree = juce::ValueTree::fromXml (*xml);
    // An older snapshot with no name leaves the current name as it is.
    if (tree.hasProperty (StateAttr::preset))
        presets.setCurrentPresetName (tree.getProperty (StateAttr::preset).toString());
    stripExtras (tree);
    dropNonFiniteValues (tree);
    addCurrentListeningSwitches (tree); // slots stored by older versions hold them too
    parameters.replaceState (tree);
    return true;
}

void StateHistory::keepStepIfChanged (const juce::String& before)
{
    // An empty before is an unbegun gesture. The comparison is of whole snapshot texts.
    if (before.isEmpty() || makeSnapshot() == before)
        return;
    auto& steps = histories[abIndex];
    steps.undo.add (before);
    // Drops the oldest steps first: at 51 steps, the first is removed, leaving 50.
    while (steps.undo.size() > maxUndoSteps)
        steps.undo.remove (0);
    // A fresh edit leaves the redo steps pointing at states off the new path.
    steps.redo.clear();
}

void StateHistory::toggleAB()
{
    const int stored = abIndex;
    // First press from A with B empty: A's snapshot goes to slot 0, the index becomes 1, and B
    // gets a copy of A, so the sound does not change.
    abSlots[stored] = makeSnapshot();
    abIndex = 1 - abIndex;
    // The undo and redo steps switch with the slot only because histories is indexed by abIndex.
    if (abSlots[abIndex].isNotEmpty())
        restoreSnapshot (abSlots[abIndex]);
    else
        abSlots[abIndex] = abSlots[stored];
}

void StateHistory::step (juce::StringArray& from, juce::StringArray& to)
{
    if (from.isEmpty())
        return;
    // The current state is pushed first, so the opposite step can bring it back; the newest entry
    // is the last one.
    to.add (makeSnapshot());
    restoreSnapshot (from[from.size() - 1]);
    from.remove (from.size() - 1);
}

void StateHistory::undoLast()
{
    step (histories[abIndex].undo, histories[abIndex].redo);
}

void StateHistory::redoLast()
{
    step (histories[abIndex].redo, histories[abIndex].undo);
}

void StateHistory::setSlots (const juce::String& a, const juce::String& b, int activeIndex)
{
    abSlots[0] = a;
    abSlots[1] = b;
    // Clamped like the blob's index: anything but 0 or 1 becomes the nearer of the two.
    abIndex = juce::jlimit (0, 1, activeIndex);
}
} // namespace orvan
