#include "state/SettingsFiles.h"

#include "state/TextBytes.h"

#include <cstdlib>

namespace orvan
{
namespace
{
    juce::File& folderOverride()
    {
        static juce::File folder;
        return folder;
    }
} // namespace

void setDataFolderOverride (const juce::File& folder)
{
    folderOverride() = folder;
}

juce::File getDataFolderOverride()
{
    return folderOverride();
}

ScopedDataFolder::ScopedDataFolder() : previous (getDataFolderOverride()), folder (juce::File::createTempFile ("orvan-data"))
{
    folder.createDirectory();
    setDataFolderOverride (folder);
}

ScopedDataFolder::~ScopedDataFolder()
{
    setDataFolderOverride (previous);
    folder.deleteRecursively();
}

juce::File dataFolder()
{
    auto folder = folderOverride() != juce::File()
                      ? folderOverride()
                      : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                            .getChildFile ("QUILLMOOR")
                            .getChildFile ("ORVAN");
    folder.createDirectory();
    return folder;
}

bool replaceFileText (const juce::File& target, const juce::String& text)
{
    // The temporary sibling is deleted by its destructor unless it has replaced the target.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return false;
        out.writeText (text, false, false, nullptr);
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    // A full disk or a size limit can cut the write short without reporting an error.
    if (temporary.getFile().getSize() != (juce::int64) text.getNumBytesAsUTF8())
        return false;
    return temporary.overwriteTargetFileWithTemporary();
}

juce::File themeFile() { return dataFolder().getChildFile ("tema.txt"); }
juce::File windowScaleFile() { return dataFolder().getChildFile ("ventana_v2.txt"); }

int parseThemeIndex (const std::string& bytes)
{
    const long value = std::strtol (bytes.c_str(), nullptr, 10); // skips leading blanks itself
    return (int) juce::jlimit (0L, (long) numThemes - 1, value);
}

float parseWindowScale (const std::string& bytes)
{
    const auto number = readLeadingNumber (bytes); // whatever the locale's decimal point is
    const float value = number ? (float) *number : 0.0f;
    return value > 0.0f ? value : defaultWindowScale;
}

int readThemeIndex()
{
    const auto bytes = readFileBytes (themeFile(), maxSettingsFileBytes);
    return bytes ? parseThemeIndex (*bytes) : 0;
}

bool writeThemeIndex (int index)
{
    return replaceFileText (themeFile(), juce::String (index));
}

float readWindowScale()
{
    const auto bytes = readFileBytes (windowScaleFile(), maxSettingsFileBytes);
    return bytes ? parseWindowScale (*bytes) : defaultWindowScale;
}

bool writeWindowScale (float scale)
{
    return replaceFileText (windowScaleFile(), juce::String (scale, 3));
}
} // namespace orvan
