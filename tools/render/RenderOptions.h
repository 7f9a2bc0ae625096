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
    aiff24
};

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
        listParams
    } action = Action::render;

    juce::String input, output;
    std::vector<Setting> settings;
    int blockSize = 512;
    OutputFormat format = OutputFormat::wav24;
    bool json = false, quiet = false;
};

/** The format for an output file: its extension decides (.wav, .flac, .aif, .aiff), and a requested
    format must be one that extension holds (WAV takes wav24 or wav32f); an error text otherwise. */
std::pair<std::optional<OutputFormat>, juce::String> formatFor (const juce::String& output,
                                                                std::optional<OutputFormat> requested);

/** Parses the arguments (without the program name); an error text when they make no sense. */
std::pair<std::optional<Options>, juce::String> parseOptions (const juce::StringArray& args);

juce::String usageText();
} // namespace orvan::render
