/*
 * Exercises saving and restoring plug-in state, A/B slots with per-slot undo and redo, the small
 * settings files, and the refusal of hostile XML and files. Helpers save a processor into a blob,
 * build blobs from XML or raw text behind the same 8-byte header, and capture a Snapshot of
 * everything the state carries. Most state tests apply a blob with setStateInformation and compare
 * snapshots taken before and after. Session tests drive edit, toggleAB, undoLast and redoLast in a
 * fixed order, because each slot keeps its own history. File tests redirect the data folder, plant
 * symlinks, FIFOs or sparse files, and run the reads on another thread with a deadline so that a
 * hang shows up as a failure.
 */
#include "TestHelpers.h"
#include "state/Parameters.h"
#include "state/PluginState.h"
#include "state/PresetManager.h"
#include "state/SettingsFiles.h"
#include "state/StandaloneSettings.h"
#include "state/TextBytes.h"

#include <gtest/gtest.h>

#include <clocale>
#include <future>
#include <random>
#include <set>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace orvan;
using namespace orvan::test;

namespace
{
// Returns exactly what a host would store: getStateInformation fills the block with header and
// XML.
juce::MemoryBlock saveState (OrvanProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// copyXmlToBinary adds the binary header and trailing zero; the parse result is dereferenced, so
// the text passed here must be well-formed XML.
juce::MemoryBlock blobFromXml (const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);
    return block;
}

/** A blob around any text, bypassing the XML writer. */
juce::MemoryBlock blobFromText (const std::string& text)
{
    // Writes the same header that copyXmlToBinary writes, the magic int then the text length,
    // followed by the raw bytes, but without the trailing zero byte the writer appends, so
    // malformed text reaches the reader untouched.
    juce::MemoryOutputStream blob;
    // MemoryOutputStream::writeInt writes little-endian, matching how BlobLayout reads the header
    // back.
    blob.writeInt (0x21324356);
    blob.writeInt ((int) text.size());
    blob.write (text.data(), text.size());
    return blob.getMemoryBlock();
}

// Collects the normalised value of every parameter in host order, so comparing two vectors
// compares every parameter at once.
std::vector<float> allValues (OrvanProcessor& p)
{
    std::vector<float> v;
    for (auto* param : p.getParameters().processor.getParameters())
        v.push_back (param->getValue());
    return v;
}

/** Everything the state carries, to check that a bad blob changed nothing. */
struct Snapshot
{
    // Normalised parameter values, then the shown preset name, the stored text of slots A and B,
    // the active slot index and the UI scale.
    std::vector<float> values;
    juce::String preset, slotA, slotB;
    int ab;
    float ui;
    bool operator== (const Snapshot& o) const
    {
        // The UI scale is compared exactly; a restore copies it and does not recompute it, so
        // exact equality holds.
        return values == o.values && preset == o.preset && slotA == o.slotA && slotB == o.slotB && ab == o.ab && ui == o.ui;
    }
};

// Slot 0 is A and slot 1 is B; a broken blob that touched any of these would change the snapshot.
Snapshot snapshotOf (OrvanProcessor& p)
{
    return { allValues (p), p.getSession().getPresetManager().getCurrentPresetName(), p.getSession().getAbSlot (0),
             p.getSession().getAbSlot (1), p.getSession().getAbIndex(), p.getSession().getUiScale() };
}

/** A processor with non-default everything. */
std::unique_ptr<OrvanProcessor> customised()
{
    // The toggle sits between the edits so that A keeps drive 7.5 and shape 3, while B starts as a
    // copy of A and then gets ceiling -3; the two slots differ and slot B is active.
    auto p = std::make_unique<OrvanProcessor>();
    setParam (*p, ParamID::drive, 7.5f);
    setParam (*p, ParamID::shape, 3.0f);
    p->getSession().toggleAB();
    setParam (*p, ParamID::ceiling, -3.0f);
    p->getSession().getPresetManager().setCurrentPresetName ("Mi preset");
    p->getSession().setUiScale (1.15f);
    return p;
}
} // namespace

// Every part of the snapshot must survive a save into a fresh processor, not just the parameters.
TEST (State, RoundTrip)
{
    auto a = customised();
    const auto blob = saveState (*a);
    OrvanProcessor b;
    b.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (snapshotOf (b), snapshotOf (*a));
    EXPECT_EQ (b.getSession().getAbIndex(), 1);
    EXPECT_EQ (b.getSession().getPresetManager().getCurrentPresetName(), "Mi preset");
}

// The layout is a 4-byte magic, a 4-byte length, the XML text and a zero byte. The length excludes
// the 8 header bytes and the final zero, so a 1009-byte blob carries 1000.
TEST (State, BlobLayout)
{
    OrvanProcessor p;
    const auto blob = saveState (p);
    const auto* bytes = static_cast<const uint8_t*> (blob.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (uint32_t) blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "ORVANPARAMS");
    EXPECT_EQ (xml->getStringAttribute ("preset"), "Default");
    EXPECT_FALSE (xml->hasAttribute ("ui")); // uiScale 0 is not written
    // One PARAM child per parameter, written even when every value is at its default.
    EXPECT_EQ (xml->getNumChildElements(), numParameters);
}

// Each bad blob is applied in turn to the same processor; ASSERT stops at the first one that
// changes anything, so later blobs start from the same state.
TEST (State, ForeignOrBrokenBlobsChangeNothing)
{
    auto p = customised();
    const auto before = snapshotOf (*p);
    const auto good = saveState (*p);

    std::vector<juce::MemoryBlock> bad;
    // The header alone, with no text after it.
    bad.emplace_back (good.getData(), 8);
    // Shorter than the header itself.
    bad.emplace_back (good.getData(), 3);
    auto otherMagic = good;
    // A changed first byte of the magic.
    static_cast<char*> (otherMagic.getData())[0] = 'X';
    bad.push_back (otherMagic);
    auto zeroLength = good;
    // The length field set to zero while the text still follows.
    std::memset (static_cast<char*> (zeroLength.getData()) + 4, 0, 4);
    bad.push_back (zeroLength);
    auto topBit = good;
    // Byte 7 is the most significant byte of the little-endian length, so setting its top bit
    // makes the length negative as a signed int.
    static_cast<uint8_t*> (topBit.getData())[7] |= 0x80;
    bad.push_back (topBit);
    // Well-formed XML under a header that is correct but has another root tag.
    bad.push_back (blobFromXml ("<OTHERPLUGIN><PARAM id=\"drive\" value=\"3\"/></OTHERPLUGIN>"));
    // Broken UTF-8 (0xfc announces six bytes) and an overlong NUL inside an attribute.
    for (const std::string& text : { std::string ("<ORVANPARAMS preset=\"x\"><PARAM id=\"drive\" value=\"3\"/></ORVANPARAMS>\xfc"),
                                    std::string ("<ORVANPARAMS preset=\"a\xc0\x80" "b\"><PARAM id=\"drive\" value=\"3\"/></ORVANPARAMS>") })
        bad.push_back (blobFromText (text));
    // Found by fuzzing: a processing instruction inside an element, followed by text, made JUCE's
    // XML parser loop forever.
    bad.push_back (blobFromText ("<?xml version=\"1.0\"?> <ORVANPARAMS ab=\"1\"><PARAM id=\"drive\" value=\"3\"/><?7\"?> x</ORVANPARAMS>"));
    // Truncations: 9 keeps the header and one byte of text, and the last cut drops the closing
    // tags 30 bytes before the end.
    for (size_t cut : { (size_t) 9, (size_t) 40, good.getSize() / 2, good.getSize() - 30 })
        bad.emplace_back (good.getData(), cut);

    for (const auto& blob : bad)
    {
        p->setStateInformation (blob.getData(), (int) blob.getSize());
        ASSERT_EQ (snapshotOf (*p), before);
    }
    // A null pointer with size zero must be a no-op as well.
    p->setStateInformation (nullptr, 0);
    EXPECT_EQ (snapshotOf (*p), before);
}

// The fixed seed makes the 300 damaged blobs the same on every run; a blob may still parse or be
// refused, but either way the values must stay normalised and the slot index within 0..1.
TEST (State, BitFlippedBlobsNeverCrashOrLeaveTheRanges)
{
    auto p = customised();
    const auto good = saveState (*p);
    std::mt19937 rng (3);
    for (int trial = 0; trial < 300; ++trial)
    {
        auto blob = good;
        auto* bytes = static_cast<uint8_t*> (blob.getData());
        // Flips one to four bits: trial 6 gives 1 + 6 % 4 = 3 flips, each of a random bit in a
        // random byte.
        for (int flips = 0; flips < 1 + trial % 4; ++flips)
            bytes[rng() % blob.getSize()] ^= (uint8_t) (1u << (rng() % 8));
        p->setStateInformation (blob.getData(), (int) blob.getSize());
        for (auto* param : p->getParameters().processor.getParameters())
        {
            ASSERT_GE (param->getValue(), 0.0f);
            ASSERT_LE (param->getValue(), 1.0f);
        }
        ASSERT_GE (p->getSession().getAbIndex(), 0);
        ASSERT_LE (p->getSession().getAbIndex(), 1);
    }
}

// The ab attribute is clamped, so 7 reads as 1 and -3 as 0, and a missing one reads as 0. A
// missing ui attribute resets the scale to 0 even though 1.2 was set before the restore.
TEST (State, MissingAndOutOfRangeAttributes)
{
    const std::pair<const char*, int> cases[] = { { " ab=\"7\"", 1 }, { " ab=\"-3\"", 0 }, { "", 0 } };
    for (const auto& [attribute, expected] : cases)
    {
        OrvanProcessor p;
        p.getSession().setUiScale (1.2f);
        const auto blob = blobFromXml (juce::String ("<ORVANPARAMS") + attribute + "><PARAM id=\"drive\" value=\"3\"/></ORVANPARAMS>");
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (p.getSession().getAbIndex(), expected) << attribute;
        EXPECT_EQ (p.getSession().getUiScale(), 0.0f);
        // With no preset attribute, the restored name is this one and not the previous name.
        EXPECT_EQ (p.getSession().getPresetManager().getCurrentPresetName(), "Init (transparente)");
        EXPECT_FLOAT_EQ (getParam (p, ParamID::drive), 3.0f);
        EXPECT_NEAR (getParam (p, ParamID::ceiling), -0.1f, 1e-5f); // missing PARAM: default
    }
}

// The escaped abB text unescapes to a document with a processing instruction followed by text, the
// same pattern the broken-blob test refuses.
TEST (AB, ASlotThatIsNotOursIsIgnored)
{
    OrvanProcessor p;
    const auto blob = blobFromXml ("<ORVANPARAMS abB=\"&lt;ORVANPARAMS&gt;&lt;?x?&gt; y&lt;/ORVANPARAMS&gt;\" ab=\"0\">"
                                   "<PARAM id=\"drive\" value=\"3\"/></ORVANPARAMS>");
    p.setStateInformation (blob.getData(), (int) blob.getSize());
    p.getSession().toggleAB(); // recalls slot B, which does not parse as ours: nothing changes
    EXPECT_FLOAT_EQ (getParam (p, ParamID::drive), 3.0f);
    // The press still moves to B even though B's content is refused.
    EXPECT_EQ (p.getSession().getAbIndex(), 1);
}

// On the first press B is empty, so A is copied into it and nothing audible changes. Later presses
// swap the live parameters with the stored slot.
TEST (AB, FirstPressCopiesAndThenSwaps)
{
    OrvanProcessor p;
    setParam (p, ParamID::drive, 2.0f);
    const auto values = allValues (p);
    p.getSession().toggleAB();
    EXPECT_EQ (allValues (p), values);
    EXPECT_EQ (p.getSession().getAbIndex(), 1);
    EXPECT_EQ (p.getSession().getAbSlot (0), p.getSession().getAbSlot (1));

    setParam (p, ParamID::drive, 9.0f); // edit B
    p.getSession().toggleAB();
    EXPECT_FLOAT_EQ (getParam (p, ParamID::drive), 2.0f);
    EXPECT_EQ (p.getSession().getAbIndex(), 0);
    p.getSession().toggleAB();
    EXPECT_FLOAT_EQ (getParam (p, ParamID::drive), 9.0f);
    // setParam outside edit() records no step, and the swaps themselves record none either.
    EXPECT_EQ (p.getSession().getUndoDepth(), 0);
    EXPECT_EQ (p.getSession().getPresetManager().getCurrentPresetName(), "Default");
}

// The reference is taken after one press, so both slots are already filled. After 100 edited
// presses and 20 save, restore and press rounds, the blob must stay within 200 bytes, showing that
// slots do not grow with use.
TEST (AB, SavedStateStaysBoundedAcrossPressesAndRestores)
{
    OrvanProcessor p;
    p.getSession().toggleAB();
    const size_t reference = saveState (p).getSize();
    for (int i = 0; i < 100; ++i)
    {
        setParam (p, ParamID::drive, (float) (i % 24));
        p.getSession().toggleAB();
    }
    for (int i = 0; i < 20; ++i)
    {
        const auto blob = saveState (p);
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        p.getSession().toggleAB();
    }
    EXPECT_LT (saveState (p).getSize(), reference + 200);
}

// Sixty edits each record a step but only fifty are kept. Edit i sets output to -(i+1)*0.1, so
// edit 59 leaves -6.0.
TEST (Undo, KeepsFiftyAndRestoresNewestFirst)
{
    OrvanProcessor p;
    for (int i = 0; i < 60; ++i)
        p.getSession().edit ([&p, i] { setParam (p, ParamID::output, (float) -(i + 1) * 0.1f); });
    EXPECT_EQ (p.getSession().getUndoDepth(), 50);
    p.getSession().toggleAB();
    // Slot B has its own history, and A's fifty steps survive the round trip away and back.
    EXPECT_EQ (p.getSession().getUndoDepth(), 0); // B's own history
    p.getSession().toggleAB();
    const auto slotA = p.getSession().getAbSlot (0);
    // Renamed outside edit(), so no step holds this name.
    p.getSession().getPresetManager().setCurrentPresetName ("X");

    // Each undo restores the value from before edit i, which is -i*0.1. The first undo gives -5.9
    // and the fiftieth gives -1.0, the value edit 9 set; edits 0 to 8 were dropped.
    for (int i = 59; i >= 10; --i)
    {
        p.getSession().undoLast();
        ASSERT_NEAR (getParam (p, ParamID::output), -i * 0.1f, 1e-4f);
    }
    EXPECT_EQ (p.getSession().getUndoDepth(), 0);
    setParam (p, ParamID::output, 5.0f);
    p.getSession().undoLast(); // the 51st does nothing
    EXPECT_FLOAT_EQ (getParam (p, ParamID::output), 5.0f);
    // Undo changes only the live parameters; the stored text of slot A taken on the last press
    // stays the same.
    EXPECT_EQ (p.getSession().getAbSlot (0), slotA);
    EXPECT_EQ (p.getSession().getPresetManager().getCurrentPresetName(), "Default"); // the name every step was taken with
}

TEST (AB, EachSlotAndUndoStepShowsThePresetItWasTakenWith)
{
    auto p = makeProcessor();
    auto& presets = p->getSession().getPresetManager();
    // Applies the named factory preset inside edit(), so each pick is one undoable step; the names
    // used are expected to be present in factoryPresets().
    const auto pick = [&] (const char* name) {
        const auto& all = factoryPresets();
        const auto it = std::find_if (all.begin(), all.end(), [name] (const FactoryPreset& f) { return juce::String (f.name) == name; });
        p->getSession().edit ([&] { presets.applyFactoryPreset ((int) (it - all.begin())); });
    };
    // A: Master Fuerte. B, copied from A, then gets Loudness Maximo, and the second press returns
    // to A with drive 5.5.
    pick ("Master Fuerte");
    p->getSession().toggleAB(); // B
    pick ("Loudness Maximo");
    p->getSession().toggleAB(); // A
    EXPECT_EQ (presets.getCurrentPresetName(), "Master Fuerte");
    EXPECT_FLOAT_EQ (getParam (*p, ParamID::drive), 5.5f);

    // The slots travel in the saved state and keep their names there.
    const auto blob = saveState (*p);
    auto q = makeProcessor();
    // A fresh processor shows A's name, and one press shows B's name with B's drive of 9.
    q->setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (q->getSession().getPresetManager().getCurrentPresetName(), "Master Fuerte");
    q->getSession().toggleAB();
    EXPECT_EQ (q->getSession().getPresetManager().getCurrentPresetName(), "Loudness Maximo");
    EXPECT_FLOAT_EQ (getParam (*q, ParamID::drive), 9.0f);

    // Undo brings back the settings and the name they had: Loudness Maximo was picked over Master
    // Fuerte (on B, copied from A), and Master Fuerte over the defaults (on A).
    p->getSession().toggleAB(); // B: Loudness Maximo
    // B's only step goes back to what B was copied from: Master Fuerte, drive 5.5.
    p->getSession().undoLast();
    EXPECT_EQ (presets.getCurrentPresetName(), "Master Fuerte");
    EXPECT_FLOAT_EQ (getParam (*p, ParamID::drive), 5.5f);
    p->getSession().undoLast(); // B holds no older step
    EXPECT_EQ (presets.getCurrentPresetName(), "Master Fuerte");
    p->getSession().toggleAB(); // A
    // A's step goes back to the defaults and their name.
    p->getSession().undoLast();
    EXPECT_EQ (presets.getCurrentPresetName(), "Default");
    EXPECT_FLOAT_EQ (getParam (*p, ParamID::drive), 0.0f);

    // A slot stored before slots carried a name keeps the name shown.
    auto old = makeProcessor();
    // Slot B is stored as bare parameter XML without a preset attribute; after a press, the
    // top-level name stays on display.
    auto xml = old->getParameters().copyState().createXml();
    xml->setAttribute ("preset", "Mi mezcla");
    xml->setAttribute ("abB", old->getParameters().copyState().createXml()->toString());
    const auto oldBlob = blobFromXml (xml->toString());
    old->setStateInformation (oldBlob.getData(), (int) oldBlob.getSize());
    old->getSession().toggleAB();
    EXPECT_EQ (old->getSession().getPresetManager().getCurrentPresetName(), "Mi mezcla");
}

// A holds one step (Master Suave). B starts as a copy of A and holds two steps (Master Fuerte,
// then Drill - Duro). Undo and redo act only on the active slot's history.
TEST (Undo, EachSlotKeepsItsOwnHistoryWithRedo)
{
    auto p = makeProcessor();
    auto& session = p->getSession();
    const auto pick = [&] (const char* name) {
        const auto& all = factoryPresets();
        const auto it = std::find_if (all.begin(), all.end(), [name] (const FactoryPreset& f) { return juce::String (f.name) == name; });
        session.edit ([&] { session.getPresetManager().applyFactoryPreset ((int) (it - all.begin())); });
    };
    const auto shown = [&] { return session.getPresetManager().getCurrentPresetName(); };

    pick ("Master Suave");
    session.toggleAB(); // B, a copy of A
    pick ("Master Fuerte");
    pick ("Drill - Duro");
    session.toggleAB(); // A
    ASSERT_EQ (shown(), "Master Suave");
    session.undoLast(); // only what A itself held
    EXPECT_EQ (shown(), "Default");
    EXPECT_EQ (session.getUndoDepth(), 0);
    // An empty history makes undo a no-op.
    session.undoLast();
    EXPECT_EQ (shown(), "Default");
    session.redoLast();
    EXPECT_EQ (shown(), "Master Suave");
    EXPECT_EQ (session.getRedoDepth(), 0);

    session.toggleAB(); // B, where its two steps wait
    EXPECT_EQ (shown(), "Drill - Duro");
    EXPECT_EQ (session.getUndoDepth(), 2);
    // Two undos on B reach the copy of A that B started from.
    session.undoLast();
    session.undoLast();
    EXPECT_EQ (shown(), "Master Suave");
    session.redoLast();
    EXPECT_EQ (shown(), "Master Fuerte");
    // Any new step clears the redo list, so the redo that follows does nothing.
    pick ("Loudness Maximo"); // a new edit forgets what was undone
    EXPECT_EQ (session.getRedoDepth(), 0);
    session.redoLast();
    EXPECT_EQ (shown(), "Loudness Maximo");
}

// The listening switches are how the listener hears A and B, not part of either.
TEST (Undo, ListeningSwitchesAreNoStepAndStayThroughUndoAndAB)
{
    // Only the mix edit becomes a step; the nine switch edits leave the depth at 1. Undo restores
    // mix to its default 1.0 but leaves the switches on.
    auto p = makeProcessor();
    auto& session = p->getSession();
    session.edit ([&] { setParam (*p, ParamID::mix, 0.5f); });
    for (const auto* id : { ParamID::bypass, ParamID::delta, ParamID::match })
    {
        session.edit ([&] { setParam (*p, id, 1.0f); });
        session.edit ([&] { setParam (*p, id, 0.0f); });
        session.edit ([&] { setParam (*p, id, 1.0f); });
    }
    EXPECT_EQ (session.getUndoDepth(), 1);
    session.undoLast();
    EXPECT_FLOAT_EQ (getParam (*p, ParamID::mix), 1.0f);
    // Delta is cleared while B is active; after returning to A it stays cleared, because the
    // switches travel with neither slot.
    session.toggleAB();
    session.edit ([&] { setParam (*p, ParamID::delta, 0.0f); });
    session.toggleAB();
    session.redoLast();
    EXPECT_FLOAT_EQ (getParam (*p, ParamID::mix), 0.5f);
    EXPECT_FLOAT_EQ (getParam (*p, ParamID::delta), 0.0f); // as set in B
    EXPECT_FLOAT_EQ (getParam (*p, ParamID::bypass), 1.0f);
    EXPECT_FLOAT_EQ (getParam (*p, ParamID::match), 1.0f);

    // A slot saved with its switches by an older version leaves the current ones alone too.
    auto xml = p->getParameters().copyState().createXml();
    auto* bypass = xml->getChildByAttribute ("id", ParamID::bypass);
    ASSERT_NE (bypass, nullptr);
    bypass->setAttribute ("value", 0.0);
    xml->setAttribute ("abB", xml->toString());
    const auto blob = blobFromXml (xml->toString());
    auto q = makeProcessor();
    q->setStateInformation (blob.getData(), (int) blob.getSize());
    q->getSession().edit ([&] { setParam (*q, ParamID::bypass, 1.0f); });
    q->getSession().toggleAB();
    EXPECT_FLOAT_EQ (getParam (*q, ParamID::bypass), 1.0f);
}

// edit() compares the state before and after, the name included, so re-applying the loaded preset
// or doing nothing records no step.
TEST (Undo, AnEditThatChangesNothingLeavesNoStep)
{
    auto p = makeProcessor();
    auto& presets = p->getSession().getPresetManager();
    p->getSession().edit ([&] { presets.applyFactoryPreset (3); });
    EXPECT_EQ (p->getSession().getUndoDepth(), 1);
    p->getSession().edit ([&] { presets.applyFactoryPreset (3); }); // the preset already loaded
    p->getSession().edit ([] {});
    EXPECT_EQ (p->getSession().getUndoDepth(), 1);
    // The same settings under another name are a change: the header shows it.
    p->getSession().edit ([&] { presets.setCurrentPresetName ("Copia"); });
    EXPECT_EQ (p->getSession().getUndoDepth(), 2);
}

// One thread processes a fixed noise block in a loop while this thread runs 200 rounds of save,
// restore, press, edit, undo, preset load and meter reset; only channel 0 is checked for
// non-finite samples.
TEST (State, AudioKeepsRunningWhileTheMessageThreadSavesAndRestores)
{
    auto p = makeProcessor (48000.0, 256);
    std::atomic<bool> stop { false };
    std::atomic<bool> allFinite { true };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        const auto x = noise (256, 0.9f, 1);
        // The atomic flag lets the loop see the stop request written by the other thread.
        while (! stop.load())
        {
            buffer.copyFrom (0, 0, x.data(), 256);
            buffer.copyFrom (1, 0, x.data(), 256);
            p->processBlock (buffer, midi);
            for (int i = 0; i < 256; ++i)
                if (! std::isfinite (buffer.getSample (0, i)))
                    allFinite = false;
        }
    });
    for (int i = 0; i < 200; ++i)
    {
        const auto blob = saveState (*p);
        p->setStateInformation (blob.getData(), (int) blob.getSize());
        p->getSession().toggleAB();
        p->getSession().edit ([&p, i] { setParam (*p, ParamID::drive, (float) (i % 12)); });
        p->getSession().undoLast();
        p->getSession().getPresetManager().applyFactoryPreset (i % 16);
        p->resetMeters();
    }
    stop = true;
    // join must follow the stop flag, or the loop never ends.
    audio.join();
    EXPECT_TRUE (allFinite.load());
}

// Runs each test with the data folder redirected to a temporary one for the fixture's lifetime.
class SettingsFiles : public ::testing::Test
{
protected:
    test::ScopedDataFolder data;
    // Declared after data so that it binds to an already constructed folder; swapping the two
    // members would bind it too early.
    const juce::File& folder = data.get();
};

TEST_F (SettingsFiles, ThemeIndexParsing)
{
    // Whitespace is trimmed and trailing text after leading digits is ignored ("3xyz" gives 3).
    // Values above the range clamp to 5, even ones too large for an int, and negative, empty or
    // non-numeric text gives 0.
    const std::pair<const char*, int> cases[] = { { " 4\n", 4 }, { "9", 5 }, { "-2", 0 }, { "abc", 0 },
                                                  { "3xyz", 3 }, { "", 0 }, { "99999999999999999999", 5 } };
    for (const auto& [text, expected] : cases)
    {
        ASSERT_TRUE (themeFile().replaceWithText (text));
        EXPECT_EQ (readThemeIndex(), expected) << "'" << text << "'";
    }
    themeFile().deleteFile();
    EXPECT_EQ (readThemeIndex(), 0);
    // A directory where the file should be reads like a missing file.
    themeFile().createDirectory();
    EXPECT_EQ (readThemeIndex(), 0);
}

TEST_F (SettingsFiles, BrokenUtf8ReadsAsNoNumber)
{
    // Found by fuzzing: a broken sequence, and an overlong NUL that JUCE's strings miscount.
    const std::vector<uint8_t> cases[] = { { 0xfc, 0x39 }, { 0x20, 0xf0, 0x9e, 0x8e, 0x9e, 0x76, 0xc0, 0x8d, 0xc0, 0x80, 0x2d, 0x20 },
                                           { 0xef, 0xbb, 0xbf } };
    // Every sequence is written to both files; neither reads as a number, so each falls back to
    // its default.
    for (const auto& bytes : cases)
    {
        ASSERT_TRUE (themeFile().replaceWithData (bytes.data(), bytes.size()));
        ASSERT_TRUE (windowScaleFile().replaceWithData (bytes.data(), bytes.size()));
        EXPECT_EQ (readThemeIndex(), 0);
        EXPECT_FLOAT_EQ (readWindowScale(), 0.9f);
    }
}

TEST (TextBytes, StrictUtf8)
{
    const std::pair<std::string, bool> cases[] = {
        { "plain", true },         { "Tama\xc3\xb1o", true },      { "\xe2\x82\xac", true }, { "\xf0\x9f\x8e\xb5", true },
        { "\xc0\x80", false },     { "\xc1\xbf", false },          { "\xe0\x80\x80", false }, { "\xf0\x80\x80\x80", false },
        { "\xed\xa0\x80", false }, { "\xf4\x90\x80\x80", false },  { "\xfc\x39", false },    { "\xc3", false },
        { "\xe2\x82", false },     { "\x80", false },
    };
    // On a mismatch the bytes are printed in hex.
    for (const auto& [bytes, valid] : cases)
        EXPECT_EQ (isStrictUtf8 (bytes.data(), bytes.size()), valid) << juce::String::toHexString (bytes.data(), (int) bytes.size());
    // decodeUtf8 takes an explicit length. Here six bytes give just the three letters, and an
    // invalid sequence gives no value rather than part of a string.
    EXPECT_EQ (decodeUtf8 ("\xef\xbb\xbf" "abc", 6), juce::String ("abc"));
    EXPECT_FALSE (decodeUtf8 ("a\xc0\x80" "b", 4).has_value());
}

TEST_F (SettingsFiles, WindowScaleParsing)
{
    // Zero and negative scales are refused in favour of the 0.9 default, while small positive ones
    // such as 0.2 are kept; surrounding whitespace is trimmed.
    const std::pair<const char*, float> cases[] = { { "1.500", 1.5f }, { "0.2", 0.2f }, { "0", 0.9f },
                                                    { "letters", 0.9f }, { "-1", 0.9f }, { " 1.100\n", 1.1f } };
    for (const auto& [text, expected] : cases)
    {
        ASSERT_TRUE (windowScaleFile().replaceWithText (text));
        EXPECT_FLOAT_EQ (readWindowScale(), expected) << "'" << text << "'";
    }
    windowScaleFile().deleteFile();
    EXPECT_FLOAT_EQ (readWindowScale(), 0.9f);
    windowScaleFile().createDirectory();
    EXPECT_FLOAT_EQ (readWindowScale(), 0.9f);
}

// Scale is written with three decimals and the theme as a bare integer. Afterwards the folder
// holds exactly the two files, so nothing used during the write is left behind.
TEST_F (SettingsFiles, WritesReplaceWholeAndLeaveNoTemporaryFile)
{
    EXPECT_TRUE (writeWindowScale (0.9f));
    EXPECT_EQ (windowScaleFile().loadFileAsString(), "0.900");
    EXPECT_TRUE (writeThemeIndex (3));
    EXPECT_EQ (themeFile().loadFileAsString(), "3");
    const auto files = folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no);
    juce::StringArray names;
    for (const auto& f : files)
        names.add (f.getFileName());
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ({ "tema.txt", "ventana_v2.txt" }));
}

TEST_F (SettingsFiles, ThreadsWritingSideBySideGetTheirOwnTemporaryNames)
{
    // A batch render writes its outputs and pictures from several threads into one folder.
    constexpr int threads = 8, namesEach = 200;
    std::vector<std::vector<juce::String>> names (threads);
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back ([&, t] {
            // Each thread appends only to its own vector, so the vectors themselves need no lock.
            for (int i = 0; i < namesEach; ++i)
                names[(size_t) t].push_back (temporarySiblingOf (folder.getChildFile ("out.wav")).getFileName());
        });
    for (auto& w : writers)
        w.join();
    std::set<juce::String> distinct;
    for (const auto& each : names)
        distinct.insert (each.begin(), each.end());
    EXPECT_EQ (distinct.size(), (size_t) (threads * namesEach));
}

TEST_F (SettingsFiles, AFailedWriteLeavesTheOldFile)
{
    // Gives the file a known old content to check against.
    ASSERT_TRUE (writeWindowScale (0.9f));
    // A file-size limit makes the write fail even for root; the old file must survive whole.
    signal (SIGXFSZ, SIG_IGN);
    rlimit old {};
    getrlimit (RLIMIT_FSIZE, &old);
    rlimit tiny = old;
    // A 2-byte limit is smaller than the five characters "1.250" needs. Ignoring SIGXFSZ above
    // turns the overrun into a failed write instead of killing the process.
    tiny.rlim_cur = 2;
    setrlimit (RLIMIT_FSIZE, &tiny);
    const bool written = writeWindowScale (1.25f);
    // The limit is restored before any assertion, so a failure here cannot leave later tests
    // unable to write.
    setrlimit (RLIMIT_FSIZE, &old);
    EXPECT_FALSE (written);
    EXPECT_EQ (windowScaleFile().loadFileAsString(), "0.900");
    // Exactly one file: the failed write left no partial temporary behind.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}

namespace
{
// The three things makeHostile can plant where a small regular file is expected.
enum class Hostile
{
    linkToEndlessDevice,
    pipeWithoutWriter,
    hugeFile
};

/** Makes path one of the things a careless archive or a hostile user can leave where a small file
    is expected. */
void makeHostile (const juce::File& f, Hostile kind)
{
    // Clears whatever is at the path first, since symlink and mkfifo both fail on an existing
    // path.
    f.deleteRecursively();
    const auto path = f.getFullPathName().toRawUTF8();
    if (kind == Hostile::linkToEndlessDevice)
        ASSERT_EQ (::symlink ("/dev/zero", path), 0);
    else if (kind == Hostile::pipeWithoutWriter)
        ASSERT_EQ (::mkfifo (path, 0600), 0);
    else
    {
        ASSERT_TRUE (f.create().wasOk());
        // 256 << 20 is 268,435,456 bytes (256 MiB) of length with no data written.
        ASSERT_EQ (::truncate (path, 256 << 20), 0); // sparse: no disk used
    }
}

// ru_maxrss is the peak resident size in kilobytes, so a difference between two readings shows
// only growth above the earlier peak.
long maxResidentKilobytes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
} // namespace

// Each kind is planted at the theme file, the window scale file and a preset. A processor is then
// built and the preset loaded on another thread, so a blocked open cannot hang the test.
TEST_F (SettingsFiles, HostileFilesNeverBlockNorGrowAndTakeTheirDefaults)
{
    const auto preset = PresetManager::presetsFolder().getChildFile ("pack.zelp");
    ASSERT_TRUE (preset.getParentDirectory().createDirectory());
    for (auto kind : { Hostile::linkToEndlessDevice, Hostile::pipeWithoutWriter, Hostile::hugeFile })
    {
        SCOPED_TRACE ((int) kind);
        for (const auto& f : { themeFile(), windowScaleFile(), preset })
            makeHostile (f, kind);

        const long before = maxResidentKilobytes();
        // Reading these used to block forever (a pipe) or grow until the process died (a device),
        // so the reads run aside and a generous deadline turns a hang into a failure.
        auto reads = std::async (std::launch::async, [&] {
            OrvanProcessor p;
            // Constructing the processor reads the theme; loadPresetFile then tries the planted
            // preset.
            const bool loaded = p.getSession().getPresetManager().loadPresetFile (preset);
            return std::make_tuple (p.getSession().getThemeIndex(), readWindowScale(), loaded, p.getSession().getPresetManager().getCurrentPresetName());
        });
        // On timeout, opening each path for writing gives a reader blocked on a FIFO a writer, so
        // its open can return and the thread can end.
        if (reads.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
        {
            for (const auto& f : { themeFile(), windowScaleFile(), preset }) // let a blocked open go
                juce::FileOutputStream (f).writeText ("x", false, false, nullptr);
            FAIL() << "a read blocked";
        }
        const auto [theme, scale, loaded, name] = reads.get();
        EXPECT_EQ (theme, 0);
        EXPECT_FLOAT_EQ (scale, defaultWindowScale);
        EXPECT_FALSE (loaded);
        EXPECT_EQ (name, "Default");
        // 64 * 1024 kilobytes is a 64 MiB ceiling, a quarter of the planted sparse file.
        EXPECT_LT (maxResidentKilobytes() - before, 64 * 1024);
        // Only regular files are presets; an oversized one is listed and refuses to load.
        EXPECT_EQ (PresetManager::userPresetFiles().size(), kind == Hostile::hugeFile ? 1 : 0);
    }
    for (const auto& f : { themeFile(), windowScaleFile(), preset })
        f.deleteRecursively();
}

namespace
{
/** Points HOME at a fresh folder (and clears XDG_DOCUMENTS_DIR) while it lives. */
struct ScopedHome
{
    // Saves HOME, makes a fresh home with a .config folder, points HOME at it and clears
    // XDG_DOCUMENTS_DIR, so the lookup depends only on what each test writes.
    ScopedHome() : previousHome (juce::SystemStats::getEnvironmentVariable ("HOME", {}))
    {
        home.createDirectory();
        home.getChildFile (".config").createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("XDG_DOCUMENTS_DIR");
    }
    // Puts HOME back and deletes the temporary home; XDG_DOCUMENTS_DIR is not restored here, so
    // the tests unset it themselves.
    ~ScopedHome()
    {
        ::setenv ("HOME", previousHome.toRawUTF8(), 1);
        home.deleteRecursively();
    }
    // Where the desktop's user-dirs file lives under the temporary home.
    juce::File userDirs() const { return home.getChildFile (".config/user-dirs.dirs"); }

    const juce::String previousHome;
    // createTempFile only picks an unused name; the constructor creates the directory at that
    // path.
    const juce::File home { juce::File::createTempFile ("orvan-home") };
};
} // namespace

TEST (DocumentsFolder, FollowsTheDesktopsUserDirsAndFallsBackToDocuments)
{
    // Comments, other keys and leading spaces are skipped, $HOME becomes the given home, an
    // unquoted absolute path is taken as is, and a text without the documents key gives an empty
    // string.
    EXPECT_EQ (documentsDirFromUserDirs ("# comment\nXDG_MUSIC_DIR=\"$HOME/M\"\n  XDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n", "/h"),
               "/h/Documentos");
    EXPECT_EQ (documentsDirFromUserDirs ("XDG_DOCUMENTS_DIR=/abs/docs", "/h"), "/abs/docs");
    EXPECT_EQ (documentsDirFromUserDirs ("XDG_DESKTOP_DIR=\"$HOME\"", "/h"), "");

    const ScopedHome scoped;
    const auto& home = scoped.home;
    // With no user-dirs file, the lookup falls back to Documents under HOME.
    EXPECT_EQ (documentsFolder(), home.getChildFile ("Documents")); // no file
    ASSERT_TRUE (home.getChildFile ("Documentos").createDirectory());
    ASSERT_TRUE (scoped.userDirs().replaceWithText ("XDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n"));
    EXPECT_EQ (documentsFolder(), home.getChildFile ("Documentos"));
    ASSERT_TRUE (scoped.userDirs().replaceWithText ("XDG_DOCUMENTS_DIR=\"$HOME/gone\"\n"));
    // A configured folder that does not exist is ignored in favour of the fallback.
    EXPECT_EQ (documentsFolder(), home.getChildFile ("Documents")); // a folder that is not there
    ::setenv ("XDG_DOCUMENTS_DIR", home.getChildFile ("Documentos").getFullPathName().toRawUTF8(), 1);
    ASSERT_TRUE (scoped.userDirs().deleteFile());
    // With the file gone, the environment variable alone decides the folder.
    EXPECT_EQ (documentsFolder(), home.getChildFile ("Documentos"));
    ::unsetenv ("XDG_DOCUMENTS_DIR");
}

TEST (DocumentsFolder, AHostileUserDirsFileNeverBlocksNorGrows)
{
    const ScopedHome scoped;
    // The override is cleared so that the real lookup runs under the temporary home, and it is put
    // back at the end.
    const auto previousOverride = getDataFolderOverride();
    setDataFolderOverride ({}); // the real lookup, under the temporary home
    for (auto kind : { Hostile::linkToEndlessDevice, Hostile::pipeWithoutWriter, Hostile::hugeFile })
    {
        SCOPED_TRACE ((int) kind);
        // The user-dirs file is the planted path, and constructing a processor reads through the
        // data folder lookup.
        makeHostile (scoped.userDirs(), kind);
        const long before = maxResidentKilobytes();
        auto lookup = std::async (std::launch::async, [] {
            OrvanProcessor p; // constructing reads the theme from the data folder
            return dataFolder();
        });
        if (lookup.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
        {
            juce::FileOutputStream (scoped.userDirs()).writeText ("x", false, false, nullptr); // let a blocked open go
            FAIL() << "the lookup blocked";
        }
        // Every hostile kind falls back to the Documents folder plus two fixed subfolders.
        EXPECT_EQ (lookup.get(), scoped.home.getChildFile ("Documents/QUILLMOOR/ORVAN"));
        EXPECT_LT (maxResidentKilobytes() - before, 64 * 1024);
    }
    setDataFolderOverride (previousOverride);
}

TEST_F (SettingsFiles, TheStandalonesOwnSettingsAreReadOnlyWhenTheFrameworkCanReadThemSafely)
{
    // A file as the framework writes it: the audio set-up as XML, the last state, the window.
    const auto file = folder.getChildFile ("ORVAN.settings");
    {
        // Writes the settings file through the framework's own PropertiesFile, with an XML audio
        // setup, a saved state and a window position.
        juce::PropertiesFile::Options options;
        juce::PropertiesFile written (file, options);
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "ALSA");
        written.setValue ("audioSetup", &setup);
        written.setValue ("filterState", saveState (*customised()).toBase64Encoding());
        written.setValue ("windowX", 120);
        ASSERT_TRUE (written.saveIfNeeded());
    }
    EXPECT_TRUE (isSafeStandaloneSettings (file));
    // An empty File means nothing was set aside, and the original stays in place.
    EXPECT_EQ (setAsideUnsafeStandaloneSettings (file), juce::File());
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_TRUE (isSafeStandaloneSettings (folder.getChildFile ("missing.settings")));

    // Forty levels of real nesting, and an audioSetup value that unescapes to forty-one nested
    // tags, both deeper than the settings reader accepts.
    juce::String deep = "<PROPERTIES>", deepValue = "&lt;a&gt;";
    for (int i = 0; i < 40; ++i)
        deep << "<a>";
    for (int i = 0; i < 40; ++i)
        deep << "</a>";
    for (int i = 0; i < 40; ++i)
        deepValue << "&lt;b&gt;";
    const juce::String cases[] = { deep + "</PROPERTIES>", "<PROPERTIES><VALUE name=\"audioSetup\" val=\"" + deepValue + "\"/></PROPERTIES>",
                                   "not XML", "<!DOCTYPE x [<!ENTITY a \"b\">]><PROPERTIES/>" };
    for (const auto& text : cases)
    {
        ASSERT_TRUE (file.replaceWithText (text));
        EXPECT_FALSE (isSafeStandaloneSettings (file)) << text.substring (0, 60);
        // An unsafe file is moved out of the way whole: the path is left empty and the moved file
        // keeps the exact text.
        const auto aside = setAsideUnsafeStandaloneSettings (file);
        EXPECT_FALSE (file.exists());
        EXPECT_EQ (aside.loadFileAsString(), text);
        aside.deleteFile();
    }
    for (auto kind : { Hostile::linkToEndlessDevice, Hostile::pipeWithoutWriter, Hostile::hugeFile })
    {
        makeHostile (file, kind);
        const auto aside = setAsideUnsafeStandaloneSettings (file);
        EXPECT_NE (aside, juce::File()) << (int) kind;
        // After setting the file aside, the path is empty, and a missing file counts as safe.
        EXPECT_TRUE (isSafeStandaloneSettings (file)) << (int) kind; // nothing there now
        aside.deleteFile();
    }
}

// The processor reads the theme on construction and writes it back when it is set.
TEST_F (SettingsFiles, ProcessorReadsAndWritesTheTheme)
{
    ASSERT_TRUE (writeThemeIndex (4));
    OrvanProcessor p;
    EXPECT_EQ (p.getSession().getThemeIndex(), 4);
    p.getSession().setThemeIndex (2);
    EXPECT_EQ (readThemeIndex(), 2);
}

namespace
{
/** A state whose every PARAM holds the value given, as a damaged project file could. */
juce::String stateWithValues (OrvanProcessor& p, const juce::String& value)
{
    auto xml = p.getParameters().copyState().createXml();
    for (auto* param : xml->getChildIterator())
        param->setAttribute ("value", value);
    return xml->toString();
}

bool everyValueFinite (OrvanProcessor& p)
{
    for (auto* param : p.getParameters().processor.getParameters())
        if (! std::isfinite (param->getValue()))
            return false;
    return true;
}

// Two noise channels of 2048 samples are processed in blocks of 512; any non-finite output sample
// fails.
bool outputIsFinite (OrvanProcessor& p)
{
    const auto out = processSignal (p, { noise (2048, 0.8f, 1), noise (2048, 0.8f, 2) }, 512);
    for (const auto& channel : out)
        for (float v : channel)
            if (! std::isfinite (v))
                return false;
    return true;
}
} // namespace

// "1e999" overflows to infinity when read, so all four texts are non-finite. Each is tried through
// three paths: a full restore, an A/B slot brought by a restore, and an undo snapshot.
TEST (State, NonFiniteValuesNeverReachAParameter)
{
    for (const char* value : { "nan", "inf", "-inf", "1e999" })
    {
        SCOPED_TRACE (value);
        // The whole state.
        auto p = makeProcessor();
        setParam (*p, ParamID::drive, 6.0f);
        const auto poisoned = blobFromXml (stateWithValues (*p, value));
        p->setStateInformation (poisoned.getData(), (int) poisoned.getSize());
        EXPECT_TRUE (everyValueFinite (*p));
        // Drive was 6 before the restore, and it reads 0 afterwards: a non-finite value counts as
        // missing and takes the default, not the previous value.
        EXPECT_EQ (getParam (*p, ParamID::drive), 0.0f); // treated as missing: the default
        EXPECT_TRUE (outputIsFinite (*p));

        // An A/B slot that a restored state brought.
        auto q = makeProcessor();
        auto xml = q->getParameters().copyState().createXml();
        xml->setAttribute ("abB", stateWithValues (*q, value));
        const auto withSlot = blobFromXml (xml->toString());
        q->setStateInformation (withSlot.getData(), (int) withSlot.getSize());
        q->getSession().toggleAB();
        EXPECT_TRUE (everyValueFinite (*q));
        EXPECT_TRUE (outputIsFinite (*q));

        // A snapshot, as undo restores it.
        auto r = makeProcessor();
        StateHistory history (r->getParameters(), r->getSession().getPresetManager());
        // The snapshot is accepted (true), yet no non-finite value gets through to a parameter.
        EXPECT_TRUE (history.restoreSnapshot (stateWithValues (*r, value)));
        EXPECT_TRUE (everyValueFinite (*r));
    }
}

namespace
{
/** Documents built to get past a scanner of tags and into a recursive parser: nesting hidden in a
    comment, CDATA, an attribute or a processing instruction ahead of real nesting, endless nesting
    itself, entity and DOCTYPE declarations, and the processing instruction that JUCE 7's parser
    loops on forever. Each is given with the root element of the reader it is meant for. */
std::vector<std::pair<juce::String, juce::String>> hostileXml (const juce::String& root, int n = 30000)
{
    // Builds the repetition in a std::string and converts once, keeping 30000 copies linear in
    // cost.
    auto repeat = [] (const juce::String& s, int n) {
        const std::string piece = s.toStdString();
        std::string r;
        for (int i = 0; i < n; ++i)
            r += piece; // a juce::String appended to measures itself each time
        return juce::String (r);
    };
    // Each pair is a label for the trace and the document text. n sets the depth of the deep
    // cases, while "plain nesting" stays at 100 levels.
    const auto open = "<" + root + ">", close = "</" + root + ">", nested = repeat ("<a>", n);
    return {
        { "closings in a comment, then nesting", open + "<!--" + repeat ("</", n) + "-->" + nested },
        { "closings in a comment, then nesting that closes", open + "<!--" + repeat ("</a>", n) + "-->" + nested + repeat ("</a>", n) + close },
        { "closings in CDATA, then nesting", open + "<![CDATA[" + repeat ("</a>", n) + "]]>" + nested + repeat ("</a>", n) + close },
        { "closings in an attribute, then nesting", "<" + root + " x=\"" + repeat ("&lt;/a&gt;</a>", n) + "\">" + nested + close },
        { "closings in a processing instruction", open + "<?p " + repeat ("</a>", n) + "?>" + nested + close },
        { "plain nesting", open + repeat ("<a>", 100) + repeat ("</a>", 100) + close },
        { "entities", "<?xml version=\"1.0\"?><!DOCTYPE " + root + " [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
                          "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><" + root + " preset=\"&b;\"/>" },
        { "an entity declaration alone", open + "<!ENTITY x \"y\">" + close },
        { "an instruction followed by text", open + "<?x?> y" + close },
    };
}
} // namespace

// isSafeXml must still accept nesting hidden inside a comment and an escaped attribute, and an XML
// declaration, so that ordinary files keep loading.
TEST (State, HostileXmlIsRefusedBeforeParsing)
{
    // Every reader of XML, each given every hostile document: refused, nothing changed, no crash.
    EXPECT_TRUE (isSafeXml ("<a><b x=\"&lt;c&gt;\"/><!-- <d><d><d><d><d><d><d><d><d> --><c><d/></c></a>"));
    EXPECT_TRUE (isSafeXml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>"));

    auto p = customised();
    const auto before = snapshotOf (*p);
    StateHistory history (p->getParameters(), p->getSession().getPresetManager());
    const ScopedDataFolder folder;
    const auto file = folder.get().getChildFile ("hostile");
    // Every hostile document under each of three roots, fed to every reader: the state blob, an
    // undo snapshot, a preset file and the settings file.
    for (const auto& root : { "ORVANPARAMS", "ZELPRESET", "PROPERTIES" })
        for (const auto& [trick, text] : hostileXml (root))
        {
            SCOPED_TRACE (juce::String (root) + ": " + trick);
            EXPECT_FALSE (isSafeXml (text));
            EXPECT_EQ (parseXmlText (text), nullptr);

            // A host's state blob, and the same text in an A/B slot of a state otherwise fine.
            const auto blob = blobFromText (text.toStdString());
            p->setStateInformation (blob.getData(), (int) blob.getSize());
            // The blob is refused before parsing, so the customised snapshot stays whole across
            // every case.
            EXPECT_EQ (snapshotOf (*p), before);
            EXPECT_FALSE (history.restoreSnapshot (text));

            // A preset file, and the standalone's settings file.
            ASSERT_TRUE (file.replaceWithText (text));
            EXPECT_FALSE (readPresetFile (file).has_value());
            EXPECT_FALSE (isSafeStandaloneSettings (file));
        }
    // The settings as the audio set-up's value, which the framework parses again (shorter: parsing
    // the settings file that carries it, escaped, is the slow part, and depth is refused at 9 levels).
    for (const auto& [trick, text] : hostileXml ("DEVICESETUP", 300))
    {
        SCOPED_TRACE (juce::String ("audio set-up: ") + trick);
        // XmlElement escapes the hostile text when written, so it reaches the check only as the
        // audioSetup value.
        juce::XmlElement settings ("PROPERTIES");
        auto* setup = settings.createNewChildElement ("VALUE");
        setup->setAttribute ("name", "audioSetup");
        setup->setAttribute ("val", text);
        ASSERT_TRUE (file.replaceWithText (settings.toString()));
        EXPECT_FALSE (isSafeStandaloneSettings (file));
    }
    // A last check that no case changed the processor along the way.
    EXPECT_EQ (snapshotOf (*p), before);
}

TEST (State, ARestoreAnnouncesEveryParameterToTheHost)
{
    // Plug-in wrappers tell their host about the parameters they hear of; after a restore the host
    // must hear of every one, also those the restore did not change (the LV2 wrapper relies on it).
    struct Listener : juce::AudioProcessorListener
    {
        // Records each parameter index the processor reports as changed while attached.
        std::set<int> announced;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { announced.insert (index); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    } listener;

    auto source = makeProcessor();
    setParam (*source, ParamID::drive, 5.0f);
    const auto blob = saveState (*source);
    auto p = makeProcessor();
    p->addListener (&listener);
    p->setStateInformation (blob.getData(), (int) blob.getSize());
    p->removeListener (&listener);
    // Only drive differs from the defaults, yet every parameter index must be announced.
    EXPECT_EQ ((int) listener.announced.size(), numParameters);
    EXPECT_EQ (getParam (*p, ParamID::drive), 5.0f);
}

TEST (State, SavingAndRestoringOnOneThreadWhileTheEditorUsesAbAndUndoOnAnother)
{
    // A host may call these from a thread other than the editor's; the state lock keeps the slots,
    // the history and the scale whole (the thread sanitizer build checks this for races).
    auto p = makeProcessor();
    // Starting at 0.8 makes every saved state carry one of the two scales the loop sets, so a
    // restore can never bring back the unwritten zero.
    p->getSession().setUiScale (0.8f); // every saved state then holds one of the two scales the editor sets
    std::atomic<bool> done { false };
    std::thread host ([&] {
        for (int i = 0; i < 100; ++i)
        {
            const auto blob = saveState (*p);
            p->setStateInformation (blob.getData(), (int) blob.getSize());
        }
        done = true;
    });
    int presses = 0;
    // Keeps pressing until the host thread is done and at least 20 presses have run, so the two
    // threads overlap even when one is fast.
    while (! done.load() || presses < 20)
    {
        p->getSession().toggleAB();
        p->getSession().edit ([&p, presses] { setParam (*p, ParamID::drive, (float) (presses % 12)); });
        p->getSession().setUiScale (presses % 2 == 0 ? 0.8f : 1.2f);
        p->getSession().undoLast();
        // The history never exceeds its limit, even while restores run alongside.
        EXPECT_LE (p->getSession().getUndoDepth(), StateHistory::maxUndoSteps);
        ++presses;
    }
    host.join();
    EXPECT_TRUE (p->getSession().getUiScale() == 0.8f || p->getSession().getUiScale() == 1.2f);
}

TEST_F (SettingsFiles, NumbersReadTheSameInADecimalCommaLocale)
{
    // The locale is built into the test tree (localedef), so the machine needs none of its own.
    setenv ("LOCPATH", ORVAN_TEST_LOCALE_DIR, 1);
    struct BackToC
    {
        // Restores the C numeric locale on scope exit, so later tests parse numbers as usual.
        ~BackToC() { std::setlocale (LC_NUMERIC, "C"); } // also when an assertion ends the test early
    } restore;
    ASSERT_NE (std::setlocale (LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    // strtod stops at the point in this locale, which proves the locale is active before the
    // parsers are checked.
    EXPECT_EQ (std::strtod ("1.100", nullptr), 1.0); // the C library now reads a comma as the point

    // The settings and value parsers read the point as a decimal point whatever the locale, and
    // typed values accept a comma as well ("3,5" gives 3.5).
    EXPECT_FLOAT_EQ (parseWindowScale ("1.100"), 1.1f);
    const auto range = juce::NormalisableRange<float> (-24.0f, 12.0f);
    EXPECT_FLOAT_EQ (*parseTypedValue (ParamID::output, "1.100", range), 1.1f);
    EXPECT_FLOAT_EQ (*parseTypedValue (ParamID::output, "3,5", range), 3.5f);
    // A trailing unit after the number is ignored.
    EXPECT_FLOAT_EQ (*readValueText (ParamID::output, "-2.25 dB").value, -2.25f);
    ASSERT_TRUE (windowScaleFile().replaceWithText ("1.100"));
    EXPECT_FLOAT_EQ (readWindowScale(), 1.1f);
}

TEST (TextBytes, LeadingNumbers)
{
    // Leading whitespace is skipped and trailing text ignored. One sign is allowed but two are
    // refused, and ".5", "7." and exponents are read; empty or non-numeric text gives no value.
    const std::pair<const char*, std::optional<double>> cases[] = {
        { "1.5", 1.5 },       { "  -2.25xyz", -2.25 }, { "+3", 3.0 },           { ".5", 0.5 },      { "7.", 7.0 },
        { "abc", std::nullopt }, { "", std::nullopt },    { "--1", std::nullopt }, { "+-1", std::nullopt },
        { "1e2", 100.0 },      { "\n0.900\n", 0.9 },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (readLeadingNumber (text), expected) << text;
}
