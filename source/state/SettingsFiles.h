#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace orvan
{
/** The user's documents folder: XDG_DOCUMENTS_DIR from the environment or from the desktop's
    user-dirs.dirs, when it names a folder; ~/Documents otherwise. */
juce::File documentsFolder();
/** What a user-dirs.dirs file's bytes name as the documents folder ($HOME replaced), or "". */
juce::String documentsDirFromUserDirs (const std::string& bytes, const juce::String& home);

/** The data folder: Documents/QUILLMOOR/ORVAN, created by the first write into it. Tests point it
    elsewhere. */
juce::File dataFolder();

/** Redirects the data folder (tests and the snapshot tool use a temporary directory); an empty File
    restores the default. */
void setDataFolderOverride (const juce::File& folder);
/** The folder set by setDataFolderOverride, or an empty File. */
juce::File getDataFolderOverride();

/** Points the data folder at a fresh temporary directory while it lives, then restores the previous
    override and deletes the directory (tests, the snapshot tool, the benchmark). */
class ScopedDataFolder
{
public:
    ScopedDataFolder();
    ~ScopedDataFolder();
    const juce::File& get() const noexcept { return folder; }

private:
    juce::File previous, folder;
    JUCE_DECLARE_NON_COPYABLE (ScopedDataFolder)
};

/** A new hidden name beside target for writing its replacement, short whatever the target's length,
    naming the process that writes it. */
juce::File temporarySiblingOf (const juce::File& target);

/** Deletes the temporary files of ours in folder whose writing process is gone (killed mid-write)
    and that have not changed for a minute. */
void removeStaleTemporaries (const juce::File& folder);

/** Replaces a small text file whole (8-bit, no byte-order mark) through a hidden temporary file beside
    it, so a failed write leaves the old file as it was. */
bool replaceFileText (const juce::File& target, const juce::String& text);

constexpr int numThemes = 6;
/** Ours hold a few characters; a longer one is damaged and counts as missing. */
constexpr size_t maxSettingsFileBytes = 4096;
constexpr float defaultWindowScale = 0.9f;
constexpr float minWindowScale = 0.5f;
constexpr float maxWindowScale = 1.3f;

juce::File themeFile();
juce::File windowScaleFile();

/** Theme index from tema.txt: C-style integer, limited to 0..5; 0 when missing or unreadable. */
int readThemeIndex();
bool writeThemeIndex (int index);

/** Window scale from ventana_v2.txt as stored (the editor limits it); 0.9 unless it is above 0. */
float readWindowScale();
/** Writes the scale with three decimals. */
bool writeWindowScale (float scale);

/** Pure parsers behind the readers; they read the file's bytes, never decoded text. */
int parseThemeIndex (const std::string& bytes);
float parseWindowScale (const std::string& bytes);
} // namespace orvan
