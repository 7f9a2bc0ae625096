/*
 * Tests how PresetManager applies, steps through, saves and loads presets, each on a fresh
 * OrvanProcessor with a data folder scoped to the test. The fixture creates the presets folder, as
 * a first save would, and reaches the manager through the processor's session. Factory presets
 * must set their listed values, return every other non-exempt parameter to its default inside
 * paired gestures, and leave exempt parameters untouched. User presets are .zelp XML files with a
 * ZELPRESET root and P elements carrying id and v. Stepping runs through the factory list and then
 * the sorted files. Saving cleans names so that no file lands outside the folder.
 */
#include "TestHelpers.h"
#include "state/Parameters.h"
#include "state/PresetManager.h"
#include "state/SettingsFiles.h"

#include <gtest/gtest.h>

#include <map>

using namespace orvan;
using namespace orvan::test;

namespace
{
class Presets : public ::testing::Test
{
protected:
    Presets() { PresetManager::presetsFolder().createDirectory(); } // a user's folder, as a first save leaves it

    PresetManager& presets() { return p.getSession().getPresetManager(); }
    // Maps a name straight to a file in the presets folder without cleaning it, so tests use it
    // only with names that need no cleaning.
    juce::File presetFile (const juce::String& name) { return PresetManager::presetsFolder().getChildFile (name + ".zelp"); }
    // ASSERT_TRUE inside a void helper ends only the helper on failure, not the calling test.
    void writeFile (const juce::String& name, const juce::String& xml) { ASSERT_TRUE (presetFile (name).replaceWithText (xml)); }

    // Declared before p, so it is constructed before the processor and destroyed after it.
    ScopedDataFolder data;
    // Bound to the folder that data holds; tests search this folder recursively for stray files.
    const juce::File& folder = data.get();
    OrvanProcessor p;
};

// Turns the parameter's normalised default back into its real range, so it compares with getParam
// values and the table below; id must name a parameter of p.
float defaultOf (OrvanProcessor& p, const juce::String& id)
{
    auto* param = p.getParameters().getParameter (id);
    return param->convertFrom0to1 (param->getDefaultValue());
}

// Counts gesture begins and ends per parameter index and ignores value changes; an index never
// touched reads as 0 through operator[].
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    std::map<int, int> begins, ends;
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int index, bool starting) override { ++(starting ? begins : ends)[index]; }
};
} // namespace

// For each factory preset, several parameters plus bypass and match are first moved away from the
// preset's values. The preset is then applied while gestures are counted. Each non-exempt
// parameter must end at its table value or its default, inside balanced gestures. Exempt
// parameters must get no gesture at all.
TEST_F (Presets, EveryFactoryPresetSetsItsValuesAndResetsTheRest)
{
    // The sixteen presets as the product defines them, written out here on their own.
    using Values = std::map<juce::String, float>;
    // Entries follow factoryPresets order; later tests rely on index 6 being the Reggaeton preset,
    // 10 Drill - Duro, 12 Drums - Snap Trap and 15 Loudness Maximo.
    const std::pair<const char*, Values> table[] = {
        { "Init (transparente)", { { "engine", 1 }, { "glue", 0 }, { "clipshare", 0.3f }, { "drive", 0 }, { "ceiling", -0.1f }, { "soft", 0.35f }, { "shape", 1 } } },
        { "Master Presencia", { { "engine", 1 }, { "drive", 4 }, { "glue", 0.4f }, { "clipshare", 3 }, { "ceiling", -0.5f }, { "soft", 0.5f }, { "shape", 1 }, { "os", 3 }, { "width", 0.6f }, { "air", 0.3f }, { "midg", 1 } } },
        { "Master Suave", { { "engine", 1 }, { "drive", 3 }, { "glue", 0.35f }, { "clipshare", 1.5f }, { "ceiling", -0.5f }, { "soft", 0.5f }, { "shape", 1 }, { "os", 3 }, { "width", 0.4f }, { "air", 0.15f } } },
        { "Master Fuerte", { { "engine", 1 }, { "drive", 5.5f }, { "glue", 0.45f }, { "clipshare", 3 }, { "ceiling", -0.3f }, { "soft", 0.5f }, { "shape", 1 }, { "os", 3 }, { "width", 0.5f }, { "air", 0.25f }, { "midg", 0.5f } } },
        { "Master Brillante", { { "engine", 1 }, { "drive", 5.5f }, { "glue", 0.45f }, { "clipshare", 3 }, { "ceiling", -0.3f }, { "soft", 0.5f }, { "shape", 1 }, { "os", 3 }, { "width", 0.6f }, { "air", 0.4f }, { "balance", -0.3f } } },
        { "Master Club (muy fuerte)", { { "engine", 1 }, { "drive", 7.5f }, { "glue", 0.55f }, { "clipshare", 4 }, { "ceiling", -0.2f }, { "soft", 0.5f }, { "shape", 1 }, { "os", 3 }, { "width", 0.5f }, { "air", 0.25f } } },
        { "Reggaeton - Master Fuerte", { { "engine", 1 }, { "drive", 5.5f }, { "glue", 0.45f }, { "clipshare", 3 }, { "ceiling", -0.3f }, { "soft", 0.5f }, { "shape", 1 }, { "os", 3 }, { "width", 0.5f }, { "air", 0.25f }, { "drum", 1 }, { "punch", 1.5f }, { "attack", 8 }, { "body", -0.5f }, { "release", 120 } } },
        { "Trap - Master 808", { { "engine", 1 }, { "drive", 5.5f }, { "glue", 0.5f }, { "clipshare", 3 }, { "ceiling", -0.3f }, { "soft", 0.7f }, { "shape", 2 }, { "os", 3 }, { "width", 0.4f }, { "air", 0.2f } } },
        { "Pop Brillante", { { "engine", 1 }, { "drive", 4.5f }, { "glue", 0.45f }, { "clipshare", 2.5f }, { "ceiling", -0.5f }, { "soft", 0.5f }, { "shape", 1 }, { "os", 3 }, { "width", 0.5f }, { "air", 0.5f }, { "balance", -0.2f }, { "highg", 1 } } },
        { "Trap - 808 Gordo", { { "engine", 0 }, { "drive", 6 }, { "ceiling", -0.1f }, { "soft", 0.45f }, { "shape", 2 } } },
        { "Drill - Duro", { { "engine", 0 }, { "drive", 4 }, { "ceiling", -0.1f }, { "soft", 0.15f }, { "shape", 0 } } },
        { "Drums - Punch", { { "engine", 0 }, { "drive", 3 }, { "ceiling", -0.3f }, { "soft", 0.2f }, { "shape", 0 }, { "drum", 1 }, { "punch", 4 }, { "attack", 10 }, { "body", -2 }, { "release", 140 } } },
        { "Drums - Snap Trap", { { "engine", 0 }, { "drive", 3.5f }, { "ceiling", -0.3f }, { "soft", 0.25f }, { "shape", 0 }, { "drum", 1 }, { "punch", 6 }, { "attack", 3 }, { "body", -1.5f }, { "release", 80 } } },
        { "Bus de Drums - Cinta", { { "engine", 0 }, { "drive", 6 }, { "ceiling", -0.5f }, { "soft", 0.6f }, { "shape", 3 }, { "mix", 0.85f } } },
        { "Voz - Control de Picos", { { "engine", 0 }, { "drive", 1.5f }, { "ceiling", -1 }, { "soft", 0.7f }, { "shape", 2 } } },
        { "Loudness Maximo", { { "engine", 1 }, { "drive", 9 }, { "glue", 0.6f }, { "clipshare", 5 }, { "ceiling", -0.1f }, { "soft", 0.4f }, { "shape", 1 }, { "os", 3 }, { "width", 0.4f }, { "air", 0.2f } } },
    };
    // A factory preset added without a row here makes the sizes differ and stops the test.
    ASSERT_EQ (factoryPresets().size(), std::size (table));

    for (int i = 0; i < (int) std::size (table); ++i)
    {
        const auto& [name, values] = table[i];
        SCOPED_TRACE (name);
        // Set to 1 so that a preset leaving one out must visibly restore it; for example, Drill -
        // Duro lists no width, so width has to go from 1 back to its default.
        for (auto* id : { "drive", "width", "air", "punch", "os" })
            setParam (p, id, 1.0f); // something to reset
        // bypass and match are switched on here and must still be on after the preset.
        setParam (p, ParamID::bypass, 1.0f);
        setParam (p, ParamID::match, 1.0f);

        GestureCounter counter;
        // Listeners are attached only around applyFactoryPreset, so the setParam calls above add
        // nothing to the counts.
        for (auto* param : p.getParameters().processor.getParameters())
            param->addListener (&counter);
        presets().applyFactoryPreset (i);
        for (auto* param : p.getParameters().processor.getParameters())
            param->removeListener (&counter);

        EXPECT_EQ (presets().getCurrentPresetName(), name);
        for (auto* param : p.getParameters().processor.getParameters())
        {
            // Every parameter is taken to be a RangedAudioParameter so that its string ID can be
            // read.
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
            const auto id = ranged->getParameterID();
            if (presets().isExempt (id))
            {
                EXPECT_EQ (counter.begins[param->getParameterIndex()], 0) << id;
                continue;
            }
            const auto found = values.find (id);
            const float want = found != values.end() ? found->second : defaultOf (p, id);
            EXPECT_NEAR (getParam (p, id.toRawUTF8()), want, 0.006f) << id;
            // At least one begin and exactly as many ends: every write the preset makes sits
            // inside a closed gesture, which lets a host record it as automation.
            EXPECT_GE (counter.begins[param->getParameterIndex()], 1) << id;
            EXPECT_EQ (counter.begins[param->getParameterIndex()], counter.ends[param->getParameterIndex()]) << id;
        }
        EXPECT_EQ (getParam (p, ParamID::bypass), 1.0f);
        EXPECT_EQ (getParam (p, ParamID::match), 1.0f);
    }
}

// Reggaeton turns on drum with os 3; Drill, which lists neither, must take both back to 0. Punch
// returns to 0 the same way. release reads 120 because that is both Reggaeton's value and the
// default Drill falls back to. delta, set by hand, is kept.
TEST_F (Presets, DrillAfterReggaetonTurnsTheDrumModeOff)
{
    setParam (p, ParamID::delta, 1.0f);
    presets().applyFactoryPreset (6);
    EXPECT_EQ (getParam (p, ParamID::drum), 1.0f);
    EXPECT_EQ (getParam (p, ParamID::os), 3.0f);
    presets().applyFactoryPreset (10);
    EXPECT_EQ (getParam (p, ParamID::drum), 0.0f);
    EXPECT_EQ (getParam (p, ParamID::os), 0.0f);
    EXPECT_EQ (getParam (p, ParamID::punch), 0.0f);
    EXPECT_FLOAT_EQ (getParam (p, ParamID::release), 120.0f);
    EXPECT_EQ (getParam (p, ParamID::delta), 1.0f);
}

// -1 and 16 fall just outside the sixteen presets. None of them changes drive, the name stays
// Default, and a non-zero glue shows that Init was not applied either.
TEST_F (Presets, OutOfRangeIndicesDoNothing)
{
    setParam (p, ParamID::drive, 5.0f);
    for (int index : { -1, 16, 1000 })
        presets().applyFactoryPreset (index);
    EXPECT_FLOAT_EQ (getParam (p, ParamID::drive), 5.0f);
    EXPECT_EQ (presets().getCurrentPresetName(), "Default");
    EXPECT_NE (getParam (p, ParamID::glue), 0.0f); // a fresh processor is not at "Init (transparente)"
}

// From Default, which is not in the list, a step either way lands on index 0. Stepping back from
// index 0 wraps to index 15, and stepping forward from 15 wraps to 0.
TEST_F (Presets, SteppingWithoutUserFiles)
{
    presets().stepPreset (+1);
    EXPECT_EQ (presets().getCurrentPresetName(), "Init (transparente)");
    presets().setCurrentPresetName ("Default");
    presets().stepPreset (-1);
    EXPECT_EQ (presets().getCurrentPresetName(), "Init (transparente)");
    presets().stepPreset (-1);
    EXPECT_EQ (presets().getCurrentPresetName(), "Loudness Maximo");
    presets().stepPreset (+1);
    EXPECT_EQ (presets().getCurrentPresetName(), "Init (transparente)");
}

// Files are listed case-insensitively by name: A preset, b preset, Drill - Duro, zeta. Stepping
// goes through factory 0 to 15 and then the files, wrapping both ways. Back from Init reaches zeta
// (drive 4), and forward from Loudness Maximo reaches A preset (drive 1).
TEST_F (Presets, SteppingThroughUserFiles)
{
    writeFile ("b preset", "<ZELPRESET><P id=\"drive\" v=\"2\"/></ZELPRESET>");
    writeFile ("A preset", "<ZELPRESET><P id=\"drive\" v=\"1\"/></ZELPRESET>");
    writeFile ("Drill - Duro", "<ZELPRESET><P id=\"drive\" v=\"3\"/></ZELPRESET>");
    writeFile ("zeta", "<ZELPRESET><P id=\"drive\" v=\"4\"/></ZELPRESET>");
    const auto files = PresetManager::userPresetFiles();
    ASSERT_EQ (files.size(), 4);
    EXPECT_EQ (files[0].getFileName(), "A preset.zelp");
    EXPECT_EQ (files[1].getFileName(), "b preset.zelp");
    EXPECT_EQ (files[3].getFileName(), "zeta.zelp");

    presets().applyFactoryPreset (0);
    presets().stepPreset (-1);
    EXPECT_EQ (presets().getCurrentPresetName(), "zeta");
    EXPECT_FLOAT_EQ (getParam (p, ParamID::drive), 4.0f);
    presets().stepPreset (+1);
    EXPECT_EQ (presets().getCurrentPresetName(), "Init (transparente)");
    presets().applyFactoryPreset (15);
    presets().stepPreset (+1);
    EXPECT_EQ (presets().getCurrentPresetName(), "A preset");
    EXPECT_FLOAT_EQ (getParam (p, ParamID::drive), 1.0f);

    // A file named like a factory preset is found as the factory preset.
    presets().setCurrentPresetName ("Drill - Duro");
    EXPECT_EQ (presets().currentPresetIndex (files), 10);
    // A name found neither among the factory presets nor among the files gives -1, and stepping
    // from it falls back to the first factory preset, as from Default.
    presets().setCurrentPresetName ("deleted since");
    EXPECT_EQ (presets().currentPresetIndex (files), -1);
    presets().stepPreset (-1);
    EXPECT_EQ (presets().getCurrentPresetName(), "Init (transparente)");
}

// b broken is unclosed XML and d foreign has another root, so stepping skips both. Forward from a
// reaches c. Forward from c passes d and wraps to Init. Backward from Init reaches c again and
// then a.
TEST_F (Presets, SteppingPassesOverPresetsThatCannotBeLoaded)
{
    writeFile ("a", "<ZELPRESET><P id=\"drive\" v=\"1\"/></ZELPRESET>");
    writeFile ("b broken", "<ZELPRESET><P id=");
    writeFile ("c", "<ZELPRESET><P id=\"drive\" v=\"3\"/></ZELPRESET>");
    writeFile ("d foreign", "<OTHER/>");
    ASSERT_TRUE (presets().loadPresetFile (presetFile ("a")));
    presets().stepPreset (+1);
    EXPECT_EQ (presets().getCurrentPresetName(), "c");
    EXPECT_FLOAT_EQ (getParam (p, ParamID::drive), 3.0f);
    presets().stepPreset (+1); // past the last file, round to the first factory preset
    EXPECT_EQ (presets().getCurrentPresetName(), "Init (transparente)");
    presets().stepPreset (-1);
    EXPECT_EQ (presets().getCurrentPresetName(), "c");
    presets().stepPreset (-1);
    EXPECT_EQ (presets().getCurrentPresetName(), "a");
}

TEST_F (Presets, LongNamesSaveWhileTheFileSystemTakesThemAndSaySoWhenNot)
{
    // 60 emoji are 240 bytes: with the extension the name still fits the file system's 255.
    juce::String emoji;
    for (int i = 0; i < 60; ++i)
        emoji << juce::String::fromUTF8 ("\xf0\x9f\x8e\xb5");
    EXPECT_EQ (presets().savePresetFile (emoji), PresetManager::SaveResult::saved);
    EXPECT_TRUE (presetFile (emoji).existsAsFile());
    EXPECT_EQ (presets().getCurrentPresetName(), emoji);

    // 63 emoji are 252 bytes, which with .zelp makes 257, over 255. The save is refused as
    // nameTooLong, and neither the folder nor the current name changes.
    const auto tooLong = emoji + juce::String::fromUTF8 ("\xf0\x9f\x8e\xb5\xf0\x9f\x8e\xb5\xf0\x9f\x8e\xb5");
    EXPECT_EQ (presets().savePresetFile (tooLong), PresetManager::SaveResult::nameTooLong);
    EXPECT_EQ (PresetManager::presetsFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), 1); // nothing else written
    EXPECT_EQ (presets().getCurrentPresetName(), emoji);
}

// Saving trims spaces and drops characters such as colon and question mark, so "  Voz: final?  "
// becomes Voz final, and the current name follows the cleaned name.
TEST_F (Presets, SaveNamesAndOverwrites)
{
    setParam (p, ParamID::drive, 4.2f);
    EXPECT_EQ (presets().savePresetFile ("  Voz: final?  "), PresetManager::SaveResult::saved);
    EXPECT_TRUE (presetFile ("Voz final").existsAsFile());
    EXPECT_EQ (presets().getCurrentPresetName(), "Voz final");

    // A name that is, or cleans to, an existing preset's replaces it only when asked to.
    setParam (p, ParamID::drive, 6.0f);
    // A different current name lets the loop see that a refused save leaves the name alone.
    presets().setCurrentPresetName ("Otro");
    const auto before = presetFile ("Voz final").loadFileAsString();
    // Every spelling that cleans to Voz final, including the # variant, returns wouldReplace with
    // the file untouched, until overwrite is passed as true.
    for (auto* name : { "Voz final", "Voz: final?", "Voz #final", "Voz final " })
    {
        EXPECT_EQ (presets().savePresetFile (name), PresetManager::SaveResult::wouldReplace) << name;
        EXPECT_EQ (presetFile ("Voz final").loadFileAsString(), before) << name;
        EXPECT_EQ (presets().getCurrentPresetName(), "Otro") << name;
    }
    EXPECT_EQ (presets().savePresetFile ("Voz: final?", true), PresetManager::SaveResult::saved);
    EXPECT_NE (presetFile ("Voz final").loadFileAsString(), before);
    EXPECT_EQ (presets().getCurrentPresetName(), "Voz final");
    EXPECT_EQ (PresetManager::userPresetFiles().size(), 1);

    const auto xml = juce::XmlDocument::parse (presetFile ("Voz final"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "ZELPRESET");
    EXPECT_EQ (xml->getStringAttribute ("product"), "ORVAN");
    // 23 P elements, and the loop checks that no exempt parameter is among them.
    EXPECT_EQ (xml->getNumChildElements(), 23);
    for (auto* e : xml->getChildIterator())
        EXPECT_FALSE (presets().isExempt (e->getStringAttribute ("id")));
    // The Presets subfolder of the data folder still holds a single file, because the overwrite
    // reused it.
    EXPECT_EQ (folder.getChildFile ("Presets").getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}

TEST_F (Presets, SavedFileReadsBackToTheSameValues)
{
    // Preset 12 with soft changed by hand is saved, then Init is applied, so the reload must bring
    // back every parameter; normalised values are compared exactly.
    presets().applyFactoryPreset (12);
    setParam (p, ParamID::soft, 0.35f);
    const auto before = [&] {
        std::vector<float> v;
        for (auto* param : p.getParameters().processor.getParameters())
            v.push_back (param->getValue());
        return v;
    }();
    ASSERT_EQ (presets().savePresetFile ("Round trip"), PresetManager::SaveResult::saved);
    presets().applyFactoryPreset (0);
    ASSERT_TRUE (presets().loadPresetFile (presetFile ("Round trip")));
    std::vector<float> after;
    for (auto* param : p.getParameters().processor.getParameters())
        after.push_back (param->getValue());
    EXPECT_EQ (after, before);
}

TEST_F (Presets, NamesNeverLeaveTheFolder)
{
    // Each name is saved with its result ignored. After each save, the whole data folder is
    // searched recursively without following links for any file outside the presets folder or
    // starting with a dot.
    for (auto* name : { "\"*?<>|:", "   ", "", ".", "..", "../../evil", "..\\evil", "/etc/passwd", ".hidden", "a/../../b" })
    {
        presets().savePresetFile (name);
        SCOPED_TRACE (name);
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        {
            EXPECT_EQ (f.getParentDirectory(), PresetManager::presetsFolder()) << f.getFullPathName();
            EXPECT_FALSE (f.getFileName().startsWith (".")) << f.getFullPathName();
        }
    }
    // With overwrite, /etc/passwd cleans to etcpasswd and saves in the folder. Names that clean to
    // nothing or to dots are refused and leave the current name as etcpasswd.
    EXPECT_EQ (presets().savePresetFile ("/etc/passwd", true), PresetManager::SaveResult::saved);
    EXPECT_EQ (presets().getCurrentPresetName(), "etcpasswd");
    EXPECT_NE (presets().savePresetFile ("\"*?<>|:"), PresetManager::SaveResult::saved);
    EXPECT_NE (presets().savePresetFile ("   "), PresetManager::SaveResult::saved);
    EXPECT_NE (presets().savePresetFile (".."), PresetManager::SaveResult::saved);
    EXPECT_EQ (presets().getCurrentPresetName(), "etcpasswd");
}

// The root and P tags match here in lower case. Unknown ids and other element names are skipped,
// and bypass in a file is not applied. Every parameter the file leaves out, such as ceiling and
// attack set above, returns to its default.
TEST_F (Presets, LoadingRules)
{
    setParam (p, ParamID::ceiling, -2.0f);
    setParam (p, ParamID::attack, 20.0f);
    writeFile ("only drive", "<zelpreset><p id=\"drive\" v=\"6\"/><p id=\"bypass\" v=\"1\"/><P id=\"nope\" v=\"3\"/>"
                             "<Other id=\"soft\" v=\"1\"/></zelpreset>");
    EXPECT_TRUE (presets().loadPresetFile (presetFile ("only drive")));
    EXPECT_FLOAT_EQ (getParam (p, ParamID::drive), 6.0f);
    EXPECT_EQ (getParam (p, ParamID::bypass), 0.0f);
    // What the file leaves out takes its default, as with a factory preset.
    EXPECT_FLOAT_EQ (getParam (p, ParamID::attack), 8.0f);
    EXPECT_NEAR (getParam (p, ParamID::soft), 0.35f, 1e-6f);
    EXPECT_NEAR (getParam (p, ParamID::ceiling), -0.1f, 1e-5f);
    EXPECT_EQ (presets().getCurrentPresetName(), "only drive");

    writeFile ("foreign", "<SOMETHING><P id=\"drive\" v=\"1\"/></SOMETHING>");
    writeFile ("garbage", "not xml at all <<<");
    const char overlong[] = "<ZELPRESET><P id=\"drive\" v=\"1\"/><P id=\"a\xc0\x80\"/></ZELPRESET>";
    ASSERT_TRUE (presetFile ("overlong").replaceWithData (overlong, sizeof (overlong) - 1));
    writeFile ("instruction", "<ZELPRESET><P id=\"drive\" v=\"1\"/><?x?> text</ZELPRESET>"); // hung JUCE's parser
    // Wrong root, text that is not XML, a missing file, an overlong UTF-8 sequence and a
    // processing instruction each make the load fail, keeping drive at 6 and the name from the
    // last good load.
    for (auto* name : { "foreign", "garbage", "missing", "overlong", "instruction" })
    {
        EXPECT_FALSE (presets().loadPresetFile (presetFile (name))) << name;
        EXPECT_FLOAT_EQ (getParam (p, ParamID::drive), 6.0f);
        EXPECT_EQ (presets().getCurrentPresetName(), "only drive");
    }
}

// Factory names are reserved ignoring case and surrounding spaces, even with overwrite, and no
// file is written; a name that only extends one still saves.
TEST_F (Presets, AFactoryPresetsNameIsNotTakenByAFile)
{
    for (auto* name : { "Master Suave", "master suave", "  Drill - Duro " })
        EXPECT_EQ (presets().savePresetFile (name, true), PresetManager::SaveResult::factoryName) << name;
    EXPECT_TRUE (PresetManager::userPresetFiles().isEmpty());
    EXPECT_EQ (presets().savePresetFile ("Master Suave 2"), PresetManager::SaveResult::saved);
}

TEST_F (Presets, NamesStartingWithATildeSaveInTheFolder)
{
    // A leading tilde stays a plain character in the file name; presetFileFor gives the file the
    // cleaned name maps to, which must sit in the presets folder and match the current name.
    for (auto* name : { "~x", "~", "~/x", "~root" })
    {
        SCOPED_TRACE (name);
        ASSERT_EQ (presets().savePresetFile (name, true), PresetManager::SaveResult::saved); // "~/x" cleans to "~x"
        const auto saved = PresetManager::presetFileFor (name);
        EXPECT_EQ (saved.getParentDirectory(), PresetManager::presetsFolder());
        EXPECT_TRUE (saved.existsAsFile());
        EXPECT_EQ (presets().getCurrentPresetName(), saved.getFileNameWithoutExtension());
    }
    // No x file appears, so ~/x was never taken as a path.
    EXPECT_FALSE (PresetManager::presetsFolder().getChildFile ("x").exists());
    EXPECT_EQ (PresetManager::presetFileFor ("~x").getFileName(), "~x.zelp");
}

TEST_F (Presets, NamesLikeCommandsAreJustNames)
{
    // A name is only ever a file name: nothing in it is run or followed.
    for (auto* name : { "$(touch y)", "`touch y`", "a; rm -rf ~", "../x", "a/b" })
        EXPECT_EQ (presets().savePresetFile (name), PresetManager::SaveResult::saved) << name;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        EXPECT_EQ (f.getParentDirectory(), PresetManager::presetsFolder()) << f.getFullPathName();
    // A y file in neither the presets folder nor the working directory shows that no touch command
    // ran.
    EXPECT_FALSE (PresetManager::presetsFolder().getChildFile ("y").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("y").exists());
}

TEST_F (Presets, AnInterruptedSavesTemporaryFileIsNotListed)
{
    writeFile ("kept", "<ZELPRESET/>");
    // A dot-prefixed leftover in the folder is not listed; only kept.zelp is returned.
    ASSERT_TRUE (PresetManager::presetsFolder().getChildFile (".kept_temp1a2b3c4d.zelp").replaceWithText ("<ZELPRESET/>"));
    const auto files = PresetManager::userPresetFiles();
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (files[0].getFileName(), "kept.zelp");
}

// Each damaged element comes after a valid drive of 6, so applying even part of the file would
// show up as drive 6. The whole load must be rejected, leaving drive 3, soft 0.9 and the name as
// they were. Out-of-range values such as drive 25, shape 7 and output 1e308 count as damaged too.
TEST_F (Presets, DamagedValuesAndHugeFilesChangeNothing)
{
    setParam (p, ParamID::drive, 3.0f);
    setParam (p, ParamID::soft, 0.9f);
    const auto before = presets().getCurrentPresetName();
    // A value that is no number, or none a parameter can take, makes the whole file damaged.
    for (const char* element : { "<P id=\"ceiling\" v=\"abc\"/>", "<P id=\"ceiling\" v=\"\"/>", "<P id=\"ceiling\"/>",
                                 "<P id=\"ceiling\" v=\"-1 dB\"/>", "<P id=\"ceiling\" v=\"nan\"/>", "<P id=\"ceiling\" v=\"-inf\"/>",
                                 "<P id=\"output\" v=\"1e308\"/>", "<P id=\"output\" v=\"1e999\"/>", "<P id=\"drive\" v=\"25\"/>",
                                 "<P id=\"shape\" v=\"7\"/>" })
    {
        writeFile ("damaged", juce::String ("<ZELPRESET><P id=\"drive\" v=\"6\"/>") + element + "</ZELPRESET>");
        EXPECT_FALSE (presets().loadPresetFile (presetFile ("damaged"))) << element;
        EXPECT_FLOAT_EQ (getParam (p, ParamID::drive), 3.0f) << element;
        EXPECT_FLOAT_EQ (getParam (p, ParamID::soft), 0.9f) << element;
        EXPECT_EQ (presets().getCurrentPresetName(), before);
    }

    std::string huge = "<ZELPRESET><P id=\"drive\" v=\"9\"/>";
    // 1 << 20 = 1048576 spaces of padding around a valid element make a file of over a mebibyte,
    // which must fail to load and leave drive at 3.
    huge.append ((size_t) (1 << 20), ' ');
    huge += "</ZELPRESET>";
    ASSERT_TRUE (presetFile ("huge").replaceWithData (huge.data(), huge.size()));
    EXPECT_FALSE (presets().loadPresetFile (presetFile ("huge")));
    EXPECT_FLOAT_EQ (getParam (p, ParamID::drive), 3.0f);
}

TEST_F (Presets, OnlyZelpFilesDirectlyInTheFolderAreListed)
{
    writeFile ("one", "<ZELPRESET/>");
    ASSERT_TRUE (PresetManager::presetsFolder().getChildFile ("sub").createDirectory());
    ASSERT_TRUE (PresetManager::presetsFolder().getChildFile ("sub/two.zelp").replaceWithText ("<ZELPRESET/>"));
    ASSERT_TRUE (PresetManager::presetsFolder().getChildFile ("three.xml").replaceWithText ("<ZELPRESET/>"));
    const auto files = PresetManager::userPresetFiles();
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (files[0].getFileName(), "one.zelp");
}
