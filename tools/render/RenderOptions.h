#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace orvan::render
{
enum class OutputFormat
{
    wav24,
    wav32f,
    flac24,
    aiff24,
    wav16,
    flac16,
    aiff16
};

enum class Container
{
    wav,
    flac,
    aiff
};

Container containerOf (OutputFormat format) noexcept;
/** Bits per sample: 16, 24, or 32 (float). */
int bitsOf (OutputFormat format) noexcept;

/** What a 16-bit output adds before rounding. */
enum class Dither
{
    tpdf,
    none
};

/** A format's name as --format takes it ("wav24"). */
juce::String formatName (OutputFormat format);

/** One --preset or --set, kept in command-line order so later options win. */
struct Setting
{
    enum class Kind
    {
        preset,
        parameter
    } kind;
    juce::String name, value;
};

struct Options
{
    enum class Action
    {
        render,
        help,
        listPresets,
        listParams,
        version,
        analyze,
        showPreset
    } action = Action::render;
    juce::String shownPreset; // --show-preset's name or file

    juce::StringArray inputs; // one, or several with --out-dir
    juce::String output; // OUT, without --out-dir
    juce::String outDir;
    std::vector<Setting> settings;
    int blockSize = 512;
    std::optional<OutputFormat> requestedFormat; // --format's first
    std::vector<OutputFormat> moreFormats; // --format's others: written beside each output from the same render
    OutputFormat format = OutputFormat::wav24; // OUT's format, without --out-dir
    std::optional<double> targetLufs;
    std::optional<double> rate; // --rate: the inputs converted to this rate before the chain
    bool album = false;
    int jobs = 0; // 0: one per processor core
    bool json = false, quiet = false;
    Dither dither = Dither::tpdf;
    bool noClobber = false;
    bool plot = false; // a picture of each render
    juce::String plotFile; // its name for a single render; empty: beside the output

    bool isBatch() const noexcept { return outDir.isNotEmpty(); }
};

/** The lowest and highest loudness that --target-lufs takes. */
constexpr double minTargetLufs = -60.0, maxTargetLufs = 0.0;
constexpr int maxJobs = 64;

/** The format for an output file: its extension decides (.wav, .flac, .aif, .aiff), and a requested
    format must be one that extension holds (WAV takes wav24 or wav32f); an error text otherwise. */
std::pair<std::optional<OutputFormat>, juce::String> formatFor (const juce::String& output,
                                                                std::optional<OutputFormat> requested);

/** The picture --plot writes for an output when no name is given: beside it, named after it. */
juce::File plotFileFor (const juce::File& output);

/** The extension a format's files are named with (".wav", ".flac", ".aiff"). */
juce::String extensionFor (OutputFormat format);

/** Where a further --format goes beside an output: its name, the format's name and extension
    ("master.wav" and flac16: "master-flac16.flac"). */
juce::File fileForMoreFormat (const juce::File& output, OutputFormat format);

/** Parses the arguments (without the program name); an error text when they make no sense. */
std::pair<std::optional<Options>, juce::String> parseOptions (const juce::StringArray& args);

juce::String usageText();

/** The long options usageText lists, in its order (the manual page must list the same). */
juce::StringArray optionNames();
} // namespace orvan::render
