#include "state/SettingsFiles.h"

#include "state/TextBytes.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <random>
#include <signal.h>
#include <unistd.h>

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

juce::String documentsDirFromUserDirs (const std::string& bytes, const juce::String& home)
{
    // Lines like XDG_DOCUMENTS_DIR="$HOME/Documentos", as xdg-user-dirs writes them.
    for (const auto& line : juce::StringArray::fromLines (juce::String::fromUTF8 (bytes.data(), (int) bytes.size())))
    {
        const auto trimmed = line.trimStart();
        if (trimmed.startsWith ("XDG_DOCUMENTS_DIR"))
            return trimmed.fromFirstOccurrenceOf ("=", false, false).trim().unquoted().replace ("$HOME", home);
    }
    return {};
}

juce::File documentsFolder()
{
    // The desktop's own answer, read as the framework would but never waiting on the file (a pipe)
    // nor reading past a small limit (a link to an endless device).
    constexpr size_t maxUserDirsBytes = 64 * 1024;
    const juce::File home ("~");
    const auto userDirs = readFileBytes (home.getChildFile (".config/user-dirs.dirs"), maxUserDirsBytes);
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("XDG_DOCUMENTS_DIR", {});
    const auto fromUserDirs = userDirs ? documentsDirFromUserDirs (*userDirs, home.getFullPathName()) : juce::String();
    for (const auto& candidate : { fromEnvironment, fromUserDirs })
        if (juce::File::isAbsolutePath (candidate) && juce::File (candidate).isDirectory())
            return juce::File (candidate);
    return home.getChildFile ("Documents");
}

juce::File dataFolder()
{
    // Not created here: only a write makes it (reading a setting or listing presets leaves no trace).
    return folderOverride() != juce::File() ? folderOverride()
                                            : documentsFolder().getChildFile ("QUILLMOOR").getChildFile ("ORVAN");
}

namespace
{
    const juce::String temporaryPrefix = ".orvan-", temporarySuffix = ".tmp";
    constexpr juce::int64 staleAfterMs = 60 * 1000;

    /** The writer's process ID in one of our temporary names, or 0. */
    int writerOf (const juce::File& file)
    {
        const auto name = file.getFileName();
        if (! name.startsWith (temporaryPrefix) || ! name.endsWith (temporarySuffix))
            return 0;
        return name.substring (temporaryPrefix.length()).upToFirstOccurrenceOf ("-", false, false).getIntValue();
    }

    bool processIsGone (int pid)
    {
        return pid > 0 && ::kill (pid, 0) != 0 && errno == ESRCH;
    }
} // namespace

juce::File temporarySiblingOf (const juce::File& target)
{
    // Short whatever the target's name: a name the file system just takes must not fail for the
    // length of its temporary twin. Hidden, and without the target's extension, so no listing shows
    // it; it names its writer, so that one left behind by a killed process can be cleared.
    // A batch render writes from several threads: one atomic counter gives each call its own number
    // (a shared random generator is not thread-safe and can hand two threads the same one). It
    // starts at random, so a leftover of an earlier process with our id is unlikely to be met.
    static std::atomic<juce::uint32> nextNumber { std::random_device{}() };
    for (;;)
    {
        const auto name = temporaryPrefix + juce::String ((int) ::getpid()) + "-"
                          + juce::String::toHexString ((int) nextNumber.fetch_add (1)) + temporarySuffix;
        const auto file = target.getSiblingFile (name);
        if (! file.exists())
            return file;
    }
}

void removeStaleTemporaries (const juce::File& folder)
{
    const auto now = juce::Time::getCurrentTime();
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, temporaryPrefix + "*" + temporarySuffix,
                                                   juce::File::FollowSymlinks::no))
        if (processIsGone (writerOf (file)) && (now - file.getLastModificationTime()).inMilliseconds() > staleAfterMs)
            file.deleteFile();
}

bool replaceFileText (const juce::File& target, const juce::String& text)
{
    target.getParentDirectory().createDirectory();
    removeStaleTemporaries (target.getParentDirectory());
    const auto temporary = temporarySiblingOf (target);
    const auto written = [&] {
        {
            juce::FileOutputStream out (temporary);
            if (! out.openedOk())
                return false;
            out.writeText (text, false, false, nullptr);
            out.flush();
            if (out.getStatus().failed())
                return false;
        }
        // A full disk or a size limit can cut the write short without reporting an error.
        return temporary.getSize() == (juce::int64) text.getNumBytesAsUTF8();
    }();
    // A rename over the target: the old file stays whole until the new one takes its place.
    if (written && temporary.replaceFileIn (target))
        return true;
    temporary.deleteFile();
    return false;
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
