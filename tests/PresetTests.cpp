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

    PresetManager& presets() { return p.getPresetManager(); }
    juce::File presetFile (const juce::String& name) { return PresetManager::presetsFolder().getChildFile (name + ".zelp"); }
    void writeFile (const juce::String& name, const juce::String& xml) { ASSERT_TRUE (presetFile (name).replaceWithText (xml)); }

    ScopedDataFolder data;
    const juce::File& folder = data.get();
    OrvanProcessor p;
};

float defaultOf (OrvanProcessor& p, const juce::String& id)
{
    auto* param = p.getParameters().getParameter (id);
    return param->convertFrom0to1 (param->getDefaultValue());
}

struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    std::map<int, int> begins, ends;
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int index, bool starting) override { ++(starting ? begins : ends)[index]; }
};
} // namespace

TEST_F (Presets, EveryFactoryPresetSetsItsValuesAndResetsTheRest)
{
    const auto& list = factoryPresets();
    ASSERT_EQ (list.size(), 16u);
    const char* names[] = { "Init (transparente)", "Master Presencia", "Master Suave", "Master Fuerte", "Master Brillante",
                            "Master Club (muy fuerte)", "Reggaeton - Master Fuerte", "Trap - Master 808", "Pop Brillante",
                            "Trap - 808 Gordo", "Drill - Duro", "Drums - Punch", "Drums - Snap Trap",
                            "Bus de Drums - Cinta", "Voz - Control de Picos", "Loudness Maximo" };

    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE (names[i]);
        EXPECT_STREQ (list[(size_t) i].name, names[i]);
        for (auto* id : { "drive", "width", "air", "punch", "os" })
            setParam (p, id, 1.0f); // something to reset
        setParam (p, ParamID::bypass, 1.0f);
        setParam (p, ParamID::match, 1.0f);

        GestureCounter counter;
        for (auto* param : p.getParameters().processor.getParameters())
            param->addListener (&counter);
        presets().applyFactoryPreset (i);
        for (auto* param : p.getParameters().processor.getParameters())
            param->removeListener (&counter);

        EXPECT_EQ (presets().getCurrentPresetName(), names[i]);
        std::map<juce::String, float> expected;
        for (const auto& [id, value] : list[(size_t) i].values)
            expected[id] = value;
        for (auto* param : p.getParameters().processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
            const auto id = ranged->getParameterID();
            if (presets().isExempt (id))
            {
                EXPECT_EQ (counter.begins[param->getParameterIndex()], 0) << id;
                continue;
            }
            const float want = expected.count (id) ? expected[id] : defaultOf (p, id);
            EXPECT_NEAR (getParam (p, id.toRawUTF8()), want, 0.006f) << id;
            EXPECT_GE (counter.begins[param->getParameterIndex()], 1) << id;
            EXPECT_EQ (counter.begins[param->getParameterIndex()], counter.ends[param->getParameterIndex()]) << id;
        }
        EXPECT_EQ (getParam (p, ParamID::bypass), 1.0f);
        EXPECT_EQ (getParam (p, ParamID::match), 1.0f);
    }
}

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

TEST_F (Presets, OutOfRangeIndicesDoNothing)
{
    setParam (p, ParamID::drive, 5.0f);
    for (int index : { -1, 16, 1000 })
        presets().applyFactoryPreset (index);
    EXPECT_FLOAT_EQ (getParam (p, ParamID::drive), 5.0f);
    EXPECT_EQ (presets().getCurrentPresetName(), "Default");
    EXPECT_NE (getParam (p, ParamID::glue), 0.0f); // a fresh processor is not at "Init (transparente)"
}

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
    presets().setCurrentPresetName ("deleted since");
    EXPECT_EQ (presets().currentPresetIndex (files), -1);
    presets().stepPreset (-1);
    EXPECT_EQ (presets().getCurrentPresetName(), "Init (transparente)");
}

TEST_F (Presets, SaveNamesAndOverwrites)
{
    setParam (p, ParamID::drive, 4.2f);
    EXPECT_TRUE (presets().savePresetFile ("  Voz: final?  "));
    EXPECT_TRUE (presetFile ("Voz final").existsAsFile());
    EXPECT_EQ (presets().getCurrentPresetName(), "Voz final");

    setParam (p, ParamID::drive, 6.0f);
    EXPECT_TRUE (presets().savePresetFile ("Voz final"));
    EXPECT_EQ (PresetManager::userPresetFiles().size(), 1);

    const auto xml = juce::XmlDocument::parse (presetFile ("Voz final"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "ZELPRESET");
    EXPECT_EQ (xml->getStringAttribute ("product"), "ORVAN");
    EXPECT_EQ (xml->getNumChildElements(), 23);
    for (auto* e : xml->getChildIterator())
        EXPECT_FALSE (presets().isExempt (e->getStringAttribute ("id")));
    EXPECT_EQ (folder.getChildFile ("Presets").getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}

TEST_F (Presets, SavedFileReadsBackToTheSameValues)
{
    presets().applyFactoryPreset (12);
    setParam (p, ParamID::soft, 0.35f);
    const auto before = [&] {
        std::vector<float> v;
        for (auto* param : p.getParameters().processor.getParameters())
            v.push_back (param->getValue());
        return v;
    }();
    ASSERT_TRUE (presets().savePresetFile ("Round trip"));
    presets().applyFactoryPreset (0);
    ASSERT_TRUE (presets().loadPresetFile (presetFile ("Round trip")));
    std::vector<float> after;
    for (auto* param : p.getParameters().processor.getParameters())
        after.push_back (param->getValue());
    EXPECT_EQ (after, before);
}

TEST_F (Presets, NamesNeverLeaveTheFolder)
{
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
    EXPECT_TRUE (presets().savePresetFile ("/etc/passwd"));
    EXPECT_EQ (presets().getCurrentPresetName(), "etcpasswd");
    EXPECT_FALSE (presets().savePresetFile ("\"*?<>|:"));
    EXPECT_FALSE (presets().savePresetFile ("   "));
    EXPECT_FALSE (presets().savePresetFile (".."));
    EXPECT_EQ (presets().getCurrentPresetName(), "etcpasswd");
}

TEST_F (Presets, LoadingRules)
{
    setParam (p, ParamID::ceiling, -2.0f);
    writeFile ("only drive", "<zelpreset><p id=\"drive\" v=\"6\"/><p id=\"bypass\" v=\"1\"/><P id=\"nope\" v=\"3\"/>"
                             "<Other id=\"soft\" v=\"1\"/><P id=\"attack\"/></zelpreset>");
    EXPECT_TRUE (presets().loadPresetFile (presetFile ("only drive")));
    EXPECT_FLOAT_EQ (getParam (p, ParamID::drive), 6.0f);
    EXPECT_EQ (getParam (p, ParamID::bypass), 0.0f);
    EXPECT_FLOAT_EQ (getParam (p, ParamID::attack), 0.5f);
    EXPECT_NEAR (getParam (p, ParamID::soft), 0.35f, 1e-6f);
    EXPECT_NEAR (getParam (p, ParamID::ceiling), -2.0f, 1e-5f);
    EXPECT_EQ (presets().getCurrentPresetName(), "only drive");

    writeFile ("foreign", "<SOMETHING><P id=\"drive\" v=\"1\"/></SOMETHING>");
    writeFile ("garbage", "not xml at all <<<");
    const char overlong[] = "<ZELPRESET><P id=\"drive\" v=\"1\"/><P id=\"a\xc0\x80\"/></ZELPRESET>";
    ASSERT_TRUE (presetFile ("overlong").replaceWithData (overlong, sizeof (overlong) - 1));
    writeFile ("instruction", "<ZELPRESET><P id=\"drive\" v=\"1\"/><?x?> text</ZELPRESET>"); // hung JUCE's parser
    for (auto* name : { "foreign", "garbage", "missing", "overlong", "instruction" })
    {
        EXPECT_FALSE (presets().loadPresetFile (presetFile (name))) << name;
        EXPECT_FLOAT_EQ (getParam (p, ParamID::drive), 6.0f);
        EXPECT_EQ (presets().getCurrentPresetName(), "only drive");
    }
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
