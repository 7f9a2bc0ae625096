// State folders as LV2 hosts save them (state.ttl, after lilv): one written with every parameter
// away from its default, and a check that a folder a host saved holds each of those values again.
//   orvan_lv2_state_check write DIR every|heaviest
//                                       a state folder with every parameter moved, or with every
//                                       stage at work at 8x (the heaviest load)
//   orvan_lv2_state_check verify DIR    exit 0 when DIR's state restores every moved value
#include "HeaviestSettings.h"
#include "plugin/OrvanProcessor.h"
#include "state/Parameters.h"

#include <iostream>

namespace
{
const juce::String stateKey = juce::String (JucePlugin_LV2URI) + ":StateString";

/** Every parameter about a third of its range away from its default, on its own grid (a switch
    or a short choice to its other end). */
void moveEveryParameter (OrvanProcessor& processor)
{
    for (auto* p : processor.getParameters().processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
        const float defaultValue = parameter->getDefaultValue();
        float moved = parameter->convertTo0to1 (parameter->convertFrom0to1 (defaultValue < 0.5f ? defaultValue + 0.35f : defaultValue - 0.35f));
        if (parameter->convertFrom0to1 (moved) == parameter->convertFrom0to1 (defaultValue))
            moved = defaultValue < 0.5f ? 1.0f : 0.0f;
        parameter->setValueNotifyingHost (moved);
    }
}

int write (const juce::File& folder, bool everyParameter)
{
    OrvanProcessor processor;
    if (everyParameter)
        moveEveryParameter (processor);
    else
        orvan::applyHeaviestSettings (processor);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    // The host's own switch: LV2 hosts keep bypass in the plug-in's "enabled" port, which wins
    // over the plug-in's state, and save it beside it.
    const bool bypassed = orvan::getParameterPlain (*processor.getParameters().getParameter (orvan::ParamID::bypass)) > 0.5f;
    const auto turtle = "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                        "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                        "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                        "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n"
                        "<>\n\ta pset:Preset ;\n\tlv2:appliesTo <" JucePlugin_LV2URI "> ;\n"
                        "\tlv2:port [\n\t\tlv2:symbol \"enabled\" ;\n\t\tpset:value "
                        + juce::String (bypassed ? "0.0" : "1.0") + "\n\t] ;\n\tstate:state [\n\t\t<"
                        + stateKey + "> \"" + state.toBase64Encoding() + "\"\n\t] .\n";
    return folder.createDirectory() && folder.getChildFile ("state.ttl").replaceWithText (turtle) ? 0 : 1;
}

int verify (const juce::File& folder)
{
    const auto turtle = folder.getChildFile ("state.ttl").loadFileAsString();
    const auto afterKey = turtle.fromFirstOccurrenceOf ("<" + stateKey + ">", false, false);
    const auto text = afterKey.fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
    juce::MemoryBlock state;
    if (afterKey.isEmpty() || ! state.fromBase64Encoding (text))
    {
        std::cerr << "no ORVAN state in " << folder.getFullPathName() << "/state.ttl\n";
        return 1;
    }
    OrvanProcessor restored, expected;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    moveEveryParameter (expected);
    int wrong = 0, checked = 0;
    for (auto* p : expected.getParameters().processor.getParameters())
    {
        auto* want = dynamic_cast<juce::RangedAudioParameter*> (p);
        auto* got = restored.getParameters().getParameter (want->getParameterID());
        ++checked;
        if (got == nullptr || orvan::getParameterPlain (*got) != orvan::getParameterPlain (*want))
        {
            ++wrong;
            std::cerr << want->getParameterID() << ": " << (got ? got->getCurrentValueAsText() : "missing") << ", not "
                      << want->getCurrentValueAsText() << "\n";
        }
    }
    std::cout << checked - wrong << " of " << checked << " parameters restored\n";
    return wrong == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::StringArray args (argv + 1, argc - 1);
    if (args.size() == 3 && args[0] == "write" && (args[2] == "every" || args[2] == "heaviest"))
        return write (juce::File (args[1]), args[2] == "every");
    if (args.size() == 2 && args[0] == "verify")
        return verify (juce::File (args[1]));
    std::cerr << "usage: orvan_lv2_state_check write DIR every|heaviest | verify DIR\n";
    return 2;
}
