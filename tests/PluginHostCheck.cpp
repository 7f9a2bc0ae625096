// Loads the built VST3 and LV2 bundles the way a host does and runs a few blocks through each.
// Usage: orvan_host_check VST3_BUNDLE LV2_FOLDER
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
// Prints the message to standard error and returns 1, so each check can return it directly and
// main can add the results up.
int fail (const juce::String& message)
{
    std::cerr << "FAIL: " << message << std::endl;
    return 1;
}

// Checks the name and a minimum of 26 parameters. Then it prepares the plug-in and runs twenty
// blocks of a stereo sine at half amplitude, checking every output sample of channel 0 for NaN or
// infinity. It ends with the latency check. Returns 0 on success and 1 at the first failure.
int checkInstance (juce::AudioPluginInstance& plugin, const juce::String& format)
{
    if (plugin.getName() != "ORVAN")
        return fail (format + ": name is " + plugin.getName());
    if (plugin.getParameters().size() < 26)
        return fail (format + ": only " + juce::String (plugin.getParameters().size()) + " parameters");

    // The rate and block size are set on the instance before prepareToPlay, as a host does, so
    // both calls agree on 48 kHz and 512 samples.
    plugin.setRateAndBufferSizeDetails (48000.0, 512);
    plugin.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 20; ++block)
    {
        // The sine's phase index runs on across blocks as block * 512 + i, so block 1 starts at
        // 512 and the signal has no jump at block edges.
        for (int i = 0; i < 512; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, 0.5f * std::sin (0.05f * (float) (block * 512 + i)));
        plugin.processBlock (buffer, midi);
        for (int i = 0; i < 512; ++i)
            if (! std::isfinite (buffer.getSample (0, i)))
                return fail (format + ": non-finite output");
    }
    // Hosts hear of latency changes through messages (VST3) or the latency port after a run (LV2).
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    if (plugin.getLatencySamples() != 377) // 5 ms look-ahead + 74 + "Auto" at 48 kHz (4x, refined to 16x)
        return fail (format + ": latency " + juce::String (plugin.getLatencySamples()));
    std::cout << format << ": loaded \"" << plugin.getName() << "\" with " << plugin.getParameters().size()
              << " parameters, latency " << plugin.getLatencySamples() << " samples" << std::endl;
    plugin.releaseResources();
    return 0;
}

// Format is a JUCE plug-in format class. The given file is probed and the search path is scanned
// as well, so one plug-in may be described twice. The first description named ORVAN decides the
// result.
template <typename Format>
int loadAndCheck (const juce::String& searchPath, const juce::String& fileOrIdentifier, const juce::String& label)
{
    Format format;
    juce::OwnedArray<juce::PluginDescription> found;
    if (format.fileMightContainThisPluginType (fileOrIdentifier))
        format.findAllTypesForFile (found, fileOrIdentifier);
    // true makes the search recursive; false leaves out plug-ins that can only be created
    // asynchronously.
    for (const auto& id : format.searchPathsForPlugins (juce::FileSearchPath (searchPath), true, false))
        format.findAllTypesForFile (found, id);
    for (auto* description : found)
    {
        if (description->name != "ORVAN")
            continue;
        juce::String error;
        // Created at the same 48 kHz and 512 samples that checkInstance prepares with; on failure,
        // error holds the format's message.
        auto instance = format.createInstanceFromDescription (*description, 48000.0, 512, error);
        if (instance == nullptr)
            return fail (label + ": " + error);
        return checkInstance (*instance, label);
    }
    return fail (label + ": no ORVAN plug-in found in " + searchPath);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: orvan_host_check VST3_BUNDLE LV2_FOLDER" << std::endl;
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // Relative arguments are resolved against the working directory, so the paths handed to JUCE
    // are absolute.
    const auto vst3 = cwd.getChildFile (argv[1]).getFullPathName();
    const auto lv2 = cwd.getChildFile (argv[2]).getFullPathName();
    // The VST3 bundle's parent folder is the search path, and the bundle itself is the file to
    // probe.
    int failures = loadAndCheck<juce::VST3PluginFormat> (juce::File (vst3).getParentDirectory().getFullPathName(), vst3, "VST3");
    failures += loadAndCheck<juce::LV2PluginFormat> (lv2, {}, "LV2");
    // Each check adds 0 or 1, so any failure gives exit status 1; a wrong argument count gave 2
    // above.
    return failures == 0 ? 0 : 1;
}
