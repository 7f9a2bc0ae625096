#include "state/SettingsFiles.h"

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

    juce::String readWholeFile (const juce::File& file, bool& ok)
    {
        ok = file.existsAsFile();
        return ok ? file.loadFileAsString() : juce::String();
    }
} // namespace

void setDataFolderForTesting (const juce::File& folder)
{
    folderOverride() = folder;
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

int parseThemeIndex (const juce::String& text)
{
    const long value = std::strtol (text.toRawUTF8(), nullptr, 10);
    return (int) juce::jlimit (0L, (long) numThemes - 1, value);
}

float parseWindowScale (const juce::String& text)
{
    const float value = (float) std::strtod (text.trimStart().toRawUTF8(), nullptr);
    return value > 0.0f ? value : defaultWindowScale;
}

int readThemeIndex()
{
    bool ok;
    const auto text = readWholeFile (themeFile(), ok);
    return ok ? parseThemeIndex (text) : 0;
}

bool writeThemeIndex (int index)
{
    return replaceFileText (themeFile(), juce::String (index));
}

float readWindowScale()
{
    bool ok;
    const auto text = readWholeFile (windowScaleFile(), ok);
    return ok ? parseWindowScale (text) : defaultWindowScale;
}

bool writeWindowScale (float scale)
{
    return replaceFileText (windowScaleFile(), juce::String (scale, 3));
}
} // namespace orvan
