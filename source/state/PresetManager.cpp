/*
 * Holds the factory preset table, reads and writes user preset files as XML of P elements with id
 * and v attributes, and tracks the current preset name. Loading either kind of preset goes through
 * valuesToApply, which first resets every parameter except the listening switches to its default.
 * A preset therefore sets the whole sound, not just the values it lists. readPresetFile rejects a
 * whole file over one bad value, and savePresetFile cleans the typed name through presetFileFor
 * before any other check. stepPreset walks one combined list, factory entries first and then user
 * files sorted by name, and finds its place from the current name through currentPresetIndex.
 */
#include "state/PresetManager.h"

#include "state/Parameters.h"
#include "state/SettingsFiles.h"
#include "state/TextBytes.h"

#include <charconv>
#include <cmath>

namespace orvan
{
namespace
{
    // Counts characters after the name is made legal; the byte limit of the file system is checked
    // separately at save.
    constexpr int maxNameLength = 128;
    constexpr int maxFileNameBytes = 255; // what Linux, macOS and Windows file systems take
    // The most bytes readPresetFile passes to readUtf8File.
    constexpr size_t maxPresetFileBytes = 1 << 20; // ours are a few kilobytes
    // Must equal the size of the factory table: currentPresetIndex and stepPreset use it as the
    // index of the first user file.
    constexpr int numFactoryPresets = 16;
} // namespace

const std::vector<FactoryPreset>& factoryPresets()
{
    // Each entry lists only what it changes; anything it leaves out, such as width in the Init
    // preset, goes back to its default when the preset loads.
    static const std::vector<FactoryPreset> presets {
        { "Init (transparente)", "a transparent start: the limiter alone just under 0 dBFS, nothing coloured",
          { { Param::engine, 1 }, { Param::glue, 0 }, { Param::clipshare, 0.3f }, { Param::drive, 0 }, { Param::ceiling, -0.1f }, { Param::soft, 0.35f }, { Param::shape, 1 } } },
        { "Master Presencia", "a moderate master with forward mids and some air",
          { { Param::engine, 1 }, { Param::drive, 4 }, { Param::glue, 0.4f }, { Param::clipshare, 3 }, { Param::ceiling, -0.5f }, { Param::soft, 0.5f }, { Param::shape, 1 }, { Param::os, 3 }, { Param::width, 0.6f }, { Param::air, 0.3f }, { Param::midg, 1 } } },
        { "Master Suave", "a light master: a little glue and loudness, open and wide",
          { { Param::engine, 1 }, { Param::drive, 3 }, { Param::glue, 0.35f }, { Param::clipshare, 1.5f }, { Param::ceiling, -0.5f }, { Param::soft, 0.5f }, { Param::shape, 1 }, { Param::os, 3 }, { Param::width, 0.4f }, { Param::air, 0.15f } } },
        { "Master Fuerte", "a loud master for modern pop and urban mixes",
          { { Param::engine, 1 }, { Param::drive, 5.5f }, { Param::glue, 0.45f }, { Param::clipshare, 3 }, { Param::ceiling, -0.3f }, { Param::soft, 0.5f }, { Param::shape, 1 }, { Param::os, 3 }, { Param::width, 0.5f }, { Param::air, 0.25f }, { Param::midg, 0.5f } } },
        { "Master Brillante", "a loud master tilted bright, with more air and width",
          { { Param::engine, 1 }, { Param::drive, 5.5f }, { Param::glue, 0.45f }, { Param::clipshare, 3 }, { Param::ceiling, -0.3f }, { Param::soft, 0.5f }, { Param::shape, 1 }, { Param::os, 3 }, { Param::width, 0.6f }, { Param::air, 0.4f }, { Param::balance, -0.3f } } },
        { "Master Club (muy fuerte)", "a very loud master for club play",
          { { Param::engine, 1 }, { Param::drive, 7.5f }, { Param::glue, 0.55f }, { Param::clipshare, 4 }, { Param::ceiling, -0.2f }, { Param::soft, 0.5f }, { Param::shape, 1 }, { Param::os, 3 }, { Param::width, 0.5f }, { Param::air, 0.25f } } },
        { "Reggaeton - Master Fuerte", "a loud master that also shapes the kick and snare",
          { { Param::engine, 1 }, { Param::drive, 5.5f }, { Param::glue, 0.45f }, { Param::clipshare, 3 }, { Param::ceiling, -0.3f }, { Param::soft, 0.5f }, { Param::shape, 1 }, { Param::os, 3 }, { Param::width, 0.5f }, { Param::air, 0.25f }, { Param::drum, 1 }, { Param::punch, 1.5f }, { Param::attack, 8 }, { Param::body, -0.5f }, { Param::release, 120 } } },
        { "Trap - Master 808", "a loud master that rounds the 808 rather than cutting it",
          { { Param::engine, 1 }, { Param::drive, 5.5f }, { Param::glue, 0.5f }, { Param::clipshare, 3 }, { Param::ceiling, -0.3f }, { Param::soft, 0.7f }, { Param::shape, 2 }, { Param::os, 3 }, { Param::width, 0.4f }, { Param::air, 0.2f } } },
        { "Pop Brillante", "a bright pop master with lifted highs",
          { { Param::engine, 1 }, { Param::drive, 4.5f }, { Param::glue, 0.45f }, { Param::clipshare, 2.5f }, { Param::ceiling, -0.5f }, { Param::soft, 0.5f }, { Param::shape, 1 }, { Param::os, 3 }, { Param::width, 0.5f }, { Param::air, 0.5f }, { Param::balance, -0.2f }, { Param::highg, 1 } } },
        { "Trap - 808 Gordo", "the clipper alone, rounded, for a fat 808",
          { { Param::engine, 0 }, { Param::drive, 6 }, { Param::ceiling, -0.1f }, { Param::soft, 0.45f }, { Param::shape, 2 } } },
        { "Drill - Duro", "the clipper alone, hard, for drill drums and 808s",
          { { Param::engine, 0 }, { Param::drive, 4 }, { Param::ceiling, -0.1f }, { Param::soft, 0.15f }, { Param::shape, 0 } } },
        { "Drums - Punch", "a drum bus: hard clipping with more attack",
          { { Param::engine, 0 }, { Param::drive, 3 }, { Param::ceiling, -0.3f }, { Param::soft, 0.2f }, { Param::shape, 0 }, { Param::drum, 1 }, { Param::punch, 4 }, { Param::attack, 10 }, { Param::body, -2 }, { Param::release, 140 } } },
        { "Drums - Snap Trap", "trap drums: a sharp snap and a short release",
          { { Param::engine, 0 }, { Param::drive, 3.5f }, { Param::ceiling, -0.3f }, { Param::soft, 0.25f }, { Param::shape, 0 }, { Param::drum, 1 }, { Param::punch, 6 }, { Param::attack, 3 }, { Param::body, -1.5f }, { Param::release, 80 } } },
        { "Bus de Drums - Cinta", "a drum bus through the tape curve, 85 % wet",
          { { Param::engine, 0 }, { Param::drive, 6 }, { Param::ceiling, -0.5f }, { Param::soft, 0.6f }, { Param::shape, 3 }, { Param::mix, 0.85f } } },
        { "Voz - Control de Picos", "vocal peak control: a soft curve under -1 dBFS",
          { { Param::engine, 0 }, { Param::drive, 1.5f }, { Param::ceiling, -1 }, { Param::soft, 0.7f }, { Param::shape, 2 } } },
        { "Loudness Maximo", "the loudest master: most drive, glue and clipping",
          { { Param::engine, 1 }, { Param::drive, 9 }, { Param::glue, 0.6f }, { Param::clipshare, 5 }, { Param::ceiling, -0.1f }, { Param::soft, 0.4f }, { Param::shape, 1 }, { Param::os, 3 }, { Param::width, 0.4f }, { Param::air, 0.2f } } },
    };
    return presets;
}

std::vector<PresetValue> valuesToApply (const std::vector<PresetValue>& presetValues)
{
    std::vector<PresetValue> values;
    // Takes (Param) i and parameterTable[i] to be the same parameter, so the table must be in
    // Param order.
    for (int i = 0; i < numParameters; ++i)
        if (! isListeningSwitch ((Param) i))
            values.push_back ({ (Param) i, parameterTable[(size_t) i].defaultValue });
    // The preset's values come after the defaults, so when applied in order they overwrite them; a
    // parameter listed twice ends at its later value.
    values.insert (values.end(), presetValues.begin(), presetValues.end());
    return values;
}

namespace
{
    /** A stored value: the whole text one finite number within the parameter's range. */
    std::optional<float> storedValueOf (const ParameterEntry& entry, const juce::String& text)
    {
        // Trimmed first, so " 1.5 " is taken, while "1.5dB" fails because from_chars stops before
        // the end. "nan" parses but fails isfinite.
        const auto digits = text.trim().toStdString();
        double value = 0.0;
        const auto* end = digits.data() + digits.size();
        // The general format accepts both fixed and exponent forms, for example "1e-3". from_chars
        // does not depend on the locale.
        const auto [stop, error] = std::from_chars (digits.data(), end, value, std::chars_format::general);
        if (digits.empty() || error != std::errc() || stop != end || ! std::isfinite (value))
            return std::nullopt;
        if (! entry.takes (value))
            return std::nullopt;
        return (float) value;
    }
} // namespace

std::optional<std::vector<PresetValue>> readPresetFile (const juce::File& file)
{
    const auto text = readUtf8File (file, maxPresetFileBytes); // our files are UTF-8; anything else is foreign
    const auto xml = text ? parseXmlText (*text) : nullptr;
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (PresetManager::rootTag))
        return std::nullopt;

    std::vector<PresetValue> values;
    for (auto* element : xml->getChildIterator())
    {
        // Elements other than P are skipped rather than failing the file.
        if (! element->getTagName().equalsIgnoreCase ("P"))
            continue;
        // An unknown id is skipped, so a file naming parameters this table lacks still loads the
        // rest.
        const auto* entry = findEntry (element->getStringAttribute ("id").toStdString());
        if (entry == nullptr)
            continue;
        // Switch values stored in a file are ignored, just as savePresetFile never writes them.
        if (isListeningSwitch (paramOf (*entry)))
            continue;
        const auto value = storedValueOf (*entry, element->getStringAttribute ("v"));
        // One bad value fails the whole file before anything is applied.
        if (! value)
            return std::nullopt;
        values.push_back ({ paramOf (*entry), *value });
    }
    // Parameters the file leaves out get their defaults through valuesToApply.
    return valuesToApply (values);
}

// "Default" is no factory name, so currentPresetIndex gives -1 until a preset is loaded or a name
// is restored.
PresetManager::PresetManager (juce::AudioProcessorValueTreeState& p)
    : parameters (p), currentName (std::make_shared<const juce::String> ("Default"))
{
}

bool PresetManager::isExempt (const juce::String& paramId)
{
    const auto* entry = findEntry (paramId.toStdString());
    return entry != nullptr && isListeningSwitch (paramOf (*entry));
}

void PresetManager::apply (const std::vector<PresetValue>& values)
{
    // An id with no matching parameter is skipped without error.
    for (const auto& [param, value] : values)
        if (auto* parameter = parameters.getParameter (entryOf (param).id))
            setParameterPlain (*parameter, value);
}

juce::String PresetManager::getCurrentPresetName() const
{
    // The atomic shared_ptr load and store let another thread read the name while it is being
    // replaced, getting either the old string or the new one whole.
    return *std::atomic_load (&currentName);
}

void PresetManager::setCurrentPresetName (const juce::String& name)
{
    std::atomic_store (&currentName, std::make_shared<const juce::String> (name));
}

void PresetManager::applyFactoryPreset (int index)
{
    const auto& presets = factoryPresets();
    // For an index out of range, nothing is applied and the name stays.
    if (index < 0 || index >= (int) presets.size())
        return;

    apply (valuesToApply (presets[(size_t) index].values));
    setCurrentPresetName (presets[(size_t) index].name);
}

bool PresetManager::loadPresetFile (const juce::File& file)
{
    const auto values = readPresetFile (file);
    if (! values)
        return false;
    apply (*values);
    // The name comes from the file's name, not from its contents.
    setCurrentPresetName (file.getFileNameWithoutExtension());
    return true;
}

juce::File PresetManager::presetsFolder()
{
    return dataFolder().getChildFile ("Presets");
}

juce::Array<juce::File> PresetManager::userPresetFiles()
{
    // Hidden files are left out: an interrupted save leaves its hidden temporary file, named like a
    // preset. So is anything that is not a regular file (a pack unpacked from an archive can carry
    // pipes or links to devices).
    auto files = presetsFolder().findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false,
                                                 juce::String ("*") + fileExtension);
    // Anything that is not a regular file is dropped after the search.
    files.removeIf ([] (const juce::File& f) { return ! isRegularFile (f); });
    // The sort ignores letter case, so "a.zelp" comes before "B.zelp"; this order fixes the user
    // indexes in the combined list.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFileName().compareIgnoreCase (b.getFileName()) < 0;
    });
    return files;
}

juce::File PresetManager::presetFileFor (const juce::String& typedName)
{
    // Characters not legal in a file name are removed, then the name is cut to 128 characters.
    auto name = juce::File::createLegalFileName (typedName.trim()).substring (0, maxNameLength);
    // A name that is only dots, or starts with one, would be a hidden file or a path step.
    name = name.trimCharactersAtStart (".").trim();
    // A name such as "..." or "   " ends up empty here and gives an empty File, which
    // savePresetFile reports as badName.
    if (name.isEmpty())
        return {};

    // Built from the folder's path rather than with getChildFile, which reads a leading "~" as the
    // home folder; the legal name holds no separator, so the file stays in the folder.
    const auto folder = presetsFolder();
    const juce::File file (folder.getFullPathName() + juce::File::getSeparatorString() + name + fileExtension);
    // The parent check makes sure the file sits directly in the presets folder; anything else
    // gives an empty File.
    return file.getParentDirectory() == folder ? file : juce::File();
}

PresetManager::SaveResult PresetManager::savePresetFile (const juce::String& typedName, bool replaceExisting)
{
    const auto file = presetFileFor (typedName);
    if (file == juce::File())
        return SaveResult::badName;
    // 128 characters can exceed 255 bytes: 128 three-byte characters already make 384 bytes before
    // the extension.
    if (file.getFileName().getNumBytesAsUTF8() > maxFileNameBytes)
        return SaveResult::nameTooLong;
    // Compared with the cleaned name, ignoring case, so "master suave" is refused.
    for (const auto& factory : factoryPresets())
        if (file.getFileNameWithoutExtension().equalsIgnoreCase (factory.name))
            return SaveResult::factoryName;
    // Checked on the cleaned file, so a differently typed name that cleans to an existing file
    // also needs replaceExisting.
    if (file.existsAsFile() && ! replaceExisting)
        return SaveResult::wouldReplace;

    juce::XmlElement root (rootTag);
    root.setAttribute ("product", "ORVAN");
    // Goes over the processor's parameters rather than the table; parameters that are not ranged
    // are skipped.
    for (auto* p : parameters.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr || isExempt (ranged->getParameterID()))
            continue;
        auto* element = root.createNewChildElement ("P");
        element->setAttribute ("id", ranged->getParameterID());
        // Written as the plain value, which storedValueOf later checks against the same
        // parameter's range.
        element->setAttribute ("v", (double) getParameterPlain (*ranged));
    }

    if (! replaceFileText (file, root.toString()))
        return SaveResult::failed;
    // The name changes only after a successful write.
    setCurrentPresetName (file.getFileNameWithoutExtension());
    return SaveResult::saved;
}

int PresetManager::currentPresetIndex (const juce::Array<juce::File>& userFiles) const
{
    const auto name = getCurrentPresetName();
    const auto& presets = factoryPresets();
    // Factory names are checked first and with exact case, so a user file named exactly like a
    // factory preset resolves to the factory entry.
    for (size_t i = 0; i < presets.size(); ++i)
        if (name == presets[i].name)
            return (int) i;
    for (int i = 0; i < userFiles.size(); ++i)
        if (name == userFiles[i].getFileNameWithoutExtension())
            return numFactoryPresets + i;
    return -1;
}

void PresetManager::stepPreset (int delta)
{
    const auto files = userPresetFiles();
    const int total = numFactoryPresets + files.size();
    int next = currentPresetIndex (files);
    // Tries each entry at most once, so a folder with only unloadable files and no match ends
    // after total attempts.
    for (int tried = 0; tried < total; ++tried)
    {
        // With total 18, current 0 and delta -1: ((-1 % 18) + 18) % 18 = 17, the last user file.
        // When the current preset is unknown (-1), it goes to 0 whatever the delta.
        next = next < 0 ? 0 : ((next + delta) % total + total) % total;
        if (next < numFactoryPresets)
        {
            applyFactoryPreset (next);
            return;
        }
        // When a file fails to load, the loop keeps stepping from it in the same direction.
        if (loadPresetFile (files[next - numFactoryPresets]))
            return;
    }
}
} // namespace orvan
