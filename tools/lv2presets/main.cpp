// orvan-lv2-presets BUNDLE: puts the factory presets into the built LV2 bundle, so that hosts list
// them in their preset browser. Each is the plug-in's whole state after the preset, as a host would
// save it; presets.ttl holds them and manifest.ttl announces them.
#include "plugin/OrvanProcessor.h"
#include "state/PresetManager.h"
#include "state/SettingsFiles.h"

#include <iostream>

namespace
{
const juce::String pluginUri (JucePlugin_LV2URI);
const juce::String marker ("# ORVAN factory presets");

/** "Drums - Punch" as "drums-punch": the part of a preset's URI after the plug-in's. */
juce::String slugOf (const juce::String& name)
{
    juce::String slug;
    for (auto c : name.toLowerCase())
        slug << (juce::CharacterFunctions::isLetterOrDigit (c) && c < 128 ? juce::String::charToString (c) : juce::String ("-"));
    while (slug.contains ("--"))
        slug = slug.replace ("--", "-");
    return slug.trimCharactersAtStart ("-").trimCharactersAtEnd ("-");
}

juce::String turtleText (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

juce::String presetUri (const orvan::FactoryPreset& preset)
{
    return "<" + pluginUri + ":factory/" + slugOf (preset.name) + ">";
}

/** The state a host would save right after choosing the preset. */
juce::String stateAfter (int index)
{
    OrvanProcessor processor;
    processor.getSession().getPresetManager().applyFactoryPreset (index);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state.toBase64Encoding();
}

juce::String presetsTurtle()
{
    juce::String ttl = "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                       "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                       "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                       "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n";
    const auto& presets = orvan::factoryPresets();
    for (int i = 0; i < (int) presets.size(); ++i)
        ttl << presetUri (presets[(size_t) i]) << "\n\ta pset:Preset ;\n\tlv2:appliesTo <" << pluginUri << "> ;\n\trdfs:label "
            << turtleText (presets[(size_t) i].name) << " ;\n\tstate:state [\n\t\t<" << pluginUri << ":StateString> \""
            << stateAfter (i) << "\"\n\t] .\n\n";
    return ttl;
}

juce::String manifestEntries()
{
    juce::String ttl = "\n" + marker + "\n";
    for (const auto& preset : orvan::factoryPresets())
        ttl << presetUri (preset) << "\n\ta pset:Preset ;\n\tlv2:appliesTo <" << pluginUri << "> ;\n\trdfs:label "
            << turtleText (preset.name) << " ;\n\trdfs:seeAlso <presets.ttl> .\n\n";
    return ttl;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: orvan-lv2-presets BUNDLE_DIR\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    const orvan::ScopedDataFolder scratch; // the build never reads or writes the user's own files
    const juce::File bundle (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const auto manifest = bundle.getChildFile ("manifest.ttl");
    auto text = manifest.loadFileAsString();
    if (text.isEmpty())
    {
        std::cerr << "orvan-lv2-presets: no manifest.ttl in " << bundle.getFullPathName() << "\n";
        return 1;
    }
    if (text.contains (marker))
        text = text.upToFirstOccurrenceOf ("\n" + marker, false, false);
    if (! bundle.getChildFile ("presets.ttl").replaceWithText (presetsTurtle(), false, false, "\n")
        || ! manifest.replaceWithText (text + manifestEntries(), false, false, "\n"))
    {
        std::cerr << "orvan-lv2-presets: cannot write into " << bundle.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
