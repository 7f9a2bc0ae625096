#pragma once

#include "state/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace orvan
{
/** One value a preset sets. */
struct PresetValue
{
    Param param;
    float value;
};

/** A built-in preset: a name and the plain values it sets, in order. */
struct FactoryPreset
{
    const char* name;
    const char* purpose; ///< one line on what it is for
    std::vector<PresetValue> values;
};

/** The sixteen factory presets, in menu order. */
const std::vector<FactoryPreset>& factoryPresets();

/** What loading a preset sets, in order: every parameter presets touch back to its default, then
    the preset's own values; a factory preset and a file alike. */
std::vector<PresetValue> valuesToApply (const std::vector<PresetValue>& presetValues);

/** What loading a preset file sets (valuesToApply of its values; the listening switches and unknown
    IDs left out), or nothing when it is unreadable, not a preset, or holds a value that is no number
    or lies outside its parameter's range: such a file is damaged, and loading it changes nothing. */
std::optional<std::vector<PresetValue>> readPresetFile (const juce::File& file);

/** Factory presets, user preset files (*.zelp) and the name of the current preset. */
class PresetManager
{
public:
    static constexpr const char* fileExtension = ".zelp";
    static constexpr const char* rootTag = "ZELPRESET";

    explicit PresetManager (juce::AudioProcessorValueTreeState& parameters);

    /** Every non-exempt parameter back to its default, then the preset's values. Bad index: nothing. */
    void applyFactoryPreset (int index);

    /** Loads a preset file; false (and nothing changed) when it is unreadable or not a preset. */
    bool loadPresetFile (const juce::File& file);

    enum class SaveResult
    {
        saved,
        wouldReplace, ///< a preset of that file name exists and replacing was not asked for: nothing written
        badName, ///< the name gives no legal file name
        factoryName, ///< the name is a factory preset's (in any letter case): a user file would pass for it
        nameTooLong, ///< longer than the file system takes
        failed ///< the write failed; any old file is as it was
    };

    /** Writes the current parameters as a preset in the presets folder. An existing preset is replaced
        only when replaceExisting says so, also one that a differently typed name cleans to. */
    SaveResult savePresetFile (const juce::String& typedName, bool replaceExisting = false);

    /** Previous (-1) or next (+1) over the factory presets followed by the user files, stepping over
        files that cannot be loaded. */
    void stepPreset (int delta);

    /** Position of the current preset in the combined list, or -1. */
    int currentPresetIndex (const juce::Array<juce::File>& userFiles) const;

    /** True for the listening switches, which presets leave alone. */
    static bool isExempt (const juce::String& paramId);

    juce::String getCurrentPresetName() const;
    void setCurrentPresetName (const juce::String& name);

    /** Data folder/Presets (a save creates it). */
    static juce::File presetsFolder();

    /** *.zelp files directly in the presets folder, sorted by name ignoring case. */
    static juce::Array<juce::File> userPresetFiles();

    /** The file a typed name saves to, or an empty File when the name gives no legal file name (it may
        still be too long for the file system: see savePresetFile). */
    static juce::File presetFileFor (const juce::String& typedName);

private:
    void apply (const std::vector<PresetValue>& values);

    juce::AudioProcessorValueTreeState& parameters;
    std::shared_ptr<const juce::String> currentName;
};
} // namespace orvan
