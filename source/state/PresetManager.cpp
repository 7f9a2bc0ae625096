#include "state/PresetManager.h"

#include "state/Parameters.h"
#include "state/SettingsFiles.h"
#include "state/TextBytes.h"

namespace orvan
{
namespace
{
    constexpr int maxNameLength = 128;
    constexpr int maxFileNameBytes = 255; // what Linux, macOS and Windows file systems take
    constexpr size_t maxPresetFileBytes = 1 << 20; // ours are a few kilobytes
    constexpr int numFactoryPresets = 16;
} // namespace

const std::vector<FactoryPreset>& factoryPresets()
{
    static const std::vector<FactoryPreset> presets {
        { "Init (transparente)",
          { { "engine", 1 }, { "glue", 0 }, { "clipshare", 0.3f }, { "drive", 0 }, { "ceiling", -0.1f }, { "soft", 0.35f }, { "shape", 1 } } },
        { "Master Presencia",
          { { "engine", 1 }, { "drive", 4 }, { "glue", 0.4f }, { "clipshare", 3 }, { "ceiling", -0.5f }, { "soft", 0.5f }, { "shape", 1 }, { "os", 3 }, { "width", 0.6f }, { "air", 0.3f }, { "midg", 1 } } },
        { "Master Suave",
          { { "engine", 1 }, { "drive", 3 }, { "glue", 0.35f }, { "clipshare", 1.5f }, { "ceiling", -0.5f }, { "soft", 0.5f }, { "shape", 1 }, { "os", 3 }, { "width", 0.4f }, { "air", 0.15f } } },
        { "Master Fuerte",
          { { "engine", 1 }, { "drive", 5.5f }, { "glue", 0.45f }, { "clipshare", 3 }, { "ceiling", -0.3f }, { "soft", 0.5f }, { "shape", 1 }, { "os", 3 }, { "width", 0.5f }, { "air", 0.25f }, { "midg", 0.5f } } },
        { "Master Brillante",
          { { "engine", 1 }, { "drive", 5.5f }, { "glue", 0.45f }, { "clipshare", 3 }, { "ceiling", -0.3f }, { "soft", 0.5f }, { "shape", 1 }, { "os", 3 }, { "width", 0.6f }, { "air", 0.4f }, { "balance", -0.3f } } },
        { "Master Club (muy fuerte)",
          { { "engine", 1 }, { "drive", 7.5f }, { "glue", 0.55f }, { "clipshare", 4 }, { "ceiling", -0.2f }, { "soft", 0.5f }, { "shape", 1 }, { "os", 3 }, { "width", 0.5f }, { "air", 0.25f } } },
        { "Reggaeton - Master Fuerte",
          { { "engine", 1 }, { "drive", 5.5f }, { "glue", 0.45f }, { "clipshare", 3 }, { "ceiling", -0.3f }, { "soft", 0.5f }, { "shape", 1 }, { "os", 3 }, { "width", 0.5f }, { "air", 0.25f }, { "drum", 1 }, { "punch", 1.5f }, { "attack", 8 }, { "body", -0.5f }, { "release", 120 } } },
        { "Trap - Master 808",
          { { "engine", 1 }, { "drive", 5.5f }, { "glue", 0.5f }, { "clipshare", 3 }, { "ceiling", -0.3f }, { "soft", 0.7f }, { "shape", 2 }, { "os", 3 }, { "width", 0.4f }, { "air", 0.2f } } },
        { "Pop Brillante",
          { { "engine", 1 }, { "drive", 4.5f }, { "glue", 0.45f }, { "clipshare", 2.5f }, { "ceiling", -0.5f }, { "soft", 0.5f }, { "shape", 1 }, { "os", 3 }, { "width", 0.5f }, { "air", 0.5f }, { "balance", -0.2f }, { "highg", 1 } } },
        { "Trap - 808 Gordo",
          { { "engine", 0 }, { "drive", 6 }, { "ceiling", -0.1f }, { "soft", 0.45f }, { "shape", 2 } } },
        { "Drill - Duro",
          { { "engine", 0 }, { "drive", 4 }, { "ceiling", -0.1f }, { "soft", 0.15f }, { "shape", 0 } } },
        { "Drums - Punch",
          { { "engine", 0 }, { "drive", 3 }, { "ceiling", -0.3f }, { "soft", 0.2f }, { "shape", 0 }, { "drum", 1 }, { "punch", 4 }, { "attack", 10 }, { "body", -2 }, { "release", 140 } } },
        { "Drums - Snap Trap",
          { { "engine", 0 }, { "drive", 3.5f }, { "ceiling", -0.3f }, { "soft", 0.25f }, { "shape", 0 }, { "drum", 1 }, { "punch", 6 }, { "attack", 3 }, { "body", -1.5f }, { "release", 80 } } },
        { "Bus de Drums - Cinta",
          { { "engine", 0 }, { "drive", 6 }, { "ceiling", -0.5f }, { "soft", 0.6f }, { "shape", 3 }, { "mix", 0.85f } } },
        { "Voz - Control de Picos",
          { { "engine", 0 }, { "drive", 1.5f }, { "ceiling", -1 }, { "soft", 0.7f }, { "shape", 2 } } },
        { "Loudness Maximo",
          { { "engine", 1 }, { "drive", 9 }, { "glue", 0.6f }, { "clipshare", 5 }, { "ceiling", -0.1f }, { "soft", 0.4f }, { "shape", 1 }, { "os", 3 }, { "width", 0.4f }, { "air", 0.2f } } },
    };
    return presets;
}

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& p, juce::StringArray exempt)
    : parameters (p), exemptIds (std::move (exempt)), currentName (std::make_shared<const juce::String> ("Default"))
{
}

juce::String PresetManager::getCurrentPresetName() const
{
    return *std::atomic_load (&currentName);
}

void PresetManager::setCurrentPresetName (const juce::String& name)
{
    std::atomic_store (&currentName, std::make_shared<const juce::String> (name));
}

void PresetManager::applyFactoryPreset (int index)
{
    const auto& presets = factoryPresets();
    if (index < 0 || index >= (int) presets.size())
        return;

    for (auto* p : parameters.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (! isExempt (ranged->getParameterID()))
                setParameterPlain (*ranged, ranged->convertFrom0to1 (ranged->getDefaultValue()));

    for (const auto& [id, value] : presets[(size_t) index].values)
        if (auto* parameter = parameters.getParameter (id))
            setParameterPlain (*parameter, value);

    setCurrentPresetName (presets[(size_t) index].name);
}

bool PresetManager::loadPresetFile (const juce::File& file)
{
    const auto text = readUtf8File (file, maxPresetFileBytes); // our files are UTF-8; anything else is foreign
    const auto xml = text ? parseXmlText (*text) : nullptr;
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (rootTag))
        return false;

    for (auto* element : xml->getChildIterator())
    {
        if (! element->getTagName().equalsIgnoreCase ("P"))
            continue;
        const auto id = element->getStringAttribute ("id");
        auto* parameter = parameters.getParameter (id);
        if (parameter == nullptr || isExempt (id))
            continue;
        const double value = element->getDoubleAttribute ("v", 0.0);
        if (std::isfinite (value))
            setParameterPlain (*parameter, (float) value);
    }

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
    files.removeIf ([] (const juce::File& f) { return ! isRegularFile (f); });
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFileName().compareIgnoreCase (b.getFileName()) < 0;
    });
    return files;
}

juce::File PresetManager::presetFileFor (const juce::String& typedName)
{
    auto name = juce::File::createLegalFileName (typedName.trim()).substring (0, maxNameLength);
    // A name that is only dots, or starts with one, would be a hidden file or a path step.
    name = name.trimCharactersAtStart (".").trim();
    if (name.isEmpty())
        return {};

    // Built from the folder's path rather than with getChildFile, which reads a leading "~" as the
    // home folder; the legal name holds no separator, so the file stays in the folder.
    const auto folder = presetsFolder();
    const juce::File file (folder.getFullPathName() + juce::File::getSeparatorString() + name + fileExtension);
    return file.getParentDirectory() == folder ? file : juce::File();
}

PresetManager::SaveResult PresetManager::savePresetFile (const juce::String& typedName, bool replaceExisting)
{
    const auto file = presetFileFor (typedName);
    if (file == juce::File())
        return SaveResult::badName;
    if (file.getFileName().getNumBytesAsUTF8() > maxFileNameBytes)
        return SaveResult::nameTooLong;
    if (file.existsAsFile() && ! replaceExisting)
        return SaveResult::wouldReplace;

    juce::XmlElement root (rootTag);
    root.setAttribute ("product", "ORVAN");
    for (auto* p : parameters.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr || isExempt (ranged->getParameterID()))
            continue;
        auto* element = root.createNewChildElement ("P");
        element->setAttribute ("id", ranged->getParameterID());
        element->setAttribute ("v", (double) getParameterPlain (*ranged));
    }

    if (! replaceFileText (file, root.toString()))
        return SaveResult::failed;
    setCurrentPresetName (file.getFileNameWithoutExtension());
    return SaveResult::saved;
}

int PresetManager::currentPresetIndex (const juce::Array<juce::File>& userFiles) const
{
    const auto name = getCurrentPresetName();
    const auto& presets = factoryPresets();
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
    for (int tried = 0; tried < total; ++tried)
    {
        next = next < 0 ? 0 : ((next + delta) % total + total) % total;
        if (next < numFactoryPresets)
        {
            applyFactoryPreset (next);
            return;
        }
        if (loadPresetFile (files[next - numFactoryPresets]))
            return;
    }
}
} // namespace orvan
