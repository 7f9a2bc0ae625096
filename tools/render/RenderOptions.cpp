#include "RenderOptions.h"

#include <algorithm>
#include <vector>

namespace orvan::render
{
namespace
{
    constexpr int maxBlockSize = 65536;

    const std::pair<const char*, OutputFormat> formatNames[] = { { "wav24", OutputFormat::wav24 },
                                                                 { "wav32f", OutputFormat::wav32f },
                                                                 { "flac24", OutputFormat::flac24 },
                                                                 { "aiff24", OutputFormat::aiff24 } };

    std::optional<OutputFormat> formatNamed (const juce::String& name)
    {
        for (const auto& [formatName, format] : formatNames)
            if (name == formatName)
                return format;
        return std::nullopt;
    }

    juce::String nameOf (OutputFormat format)
    {
        for (const auto& [formatName, f] : formatNames)
            if (f == format)
                return formatName;
        return {};
    }
} // namespace

std::pair<std::optional<OutputFormat>, juce::String> formatFor (const juce::String& output,
                                                                std::optional<OutputFormat> requested)
{
    const auto extension = juce::File::createFileWithoutCheckingPath (output).getFileExtension().toLowerCase();
    std::vector<OutputFormat> fitting;
    if (extension == ".wav")
        fitting = { OutputFormat::wav24, OutputFormat::wav32f };
    else if (extension == ".flac")
        fitting = { OutputFormat::flac24 };
    else if (extension == ".aif" || extension == ".aiff")
        fitting = { OutputFormat::aiff24 };
    else
        return { std::nullopt, "cannot tell the output format from '" + output + "': name it .wav, .flac, .aif or .aiff" };

    if (! requested)
        return { fitting.front(), {} };
    if (std::find (fitting.begin(), fitting.end(), *requested) == fitting.end())
        return { std::nullopt, "--format " + nameOf (*requested) + " does not fit '" + output + "' (a " + extension + " file)" };
    return { requested, {} };
}

juce::String usageText()
{
    return "usage: orvan-render IN OUT [--preset NAME|FILE.zelp] [--set ID=VALUE]... [--block N]\n"
           "                    [--format wav24|wav32f|flac24|aiff24] [--json] [--quiet]\n"
           "       orvan-render --list-presets | --list-params | --help\n"
           "\n"
           "Masters IN (WAV, AIFF or FLAC, mono or stereo) through ORVAN into OUT, aligned with IN.\n"
           "  --preset NAME|FILE.zelp  a factory preset by name, or a preset file\n"
           "  --set ID=VALUE           a parameter: a number with at most a unit, as the parameter\n"
           "                           shows it (ceiling=-1, soft=35, mix=\"50 %\", balance=\"brillo 30\",\n"
           "                           shape=Cinta or shape=3, drum=on)\n"
           "  --block N                block size (default 512)\n"
           "  --format F               output format; OUT's extension decides (.wav: wav24, or wav32f;\n"
           "                           .flac: flac24; .aif or .aiff: aiff24)\n"
           "  --json                   print the measurements as one JSON object\n"
           "  --quiet                  no progress bar\n"
           "Presets and settings apply in the order given; later ones win.\n";
}

std::pair<std::optional<Options>, juce::String> parseOptions (const juce::StringArray& args)
{
    Options o;
    juce::StringArray positional;
    std::optional<OutputFormat> requestedFormat;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        auto next = [&] () -> std::optional<juce::String> {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };

        if (a == "--help" || a == "-h")
            o.action = Options::Action::help;
        else if (a == "--list-presets")
            o.action = Options::Action::listPresets;
        else if (a == "--list-params")
            o.action = Options::Action::listParams;
        else if (a == "--json")
            o.json = true;
        else if (a == "--quiet")
            o.quiet = true;
        else if (a == "--preset" || a == "--set" || a == "--block" || a == "--format")
        {
            const auto value = next();
            if (! value)
                return { std::nullopt, a + " needs a value" };
            if (a == "--preset")
                o.settings.push_back ({ Setting::Kind::preset, *value, {} });
            else if (a == "--set")
            {
                if (! value->contains ("="))
                    return { std::nullopt, "--set takes ID=VALUE, not '" + *value + "'" };
                o.settings.push_back ({ Setting::Kind::parameter, value->upToFirstOccurrenceOf ("=", false, false).trim(),
                                        value->fromFirstOccurrenceOf ("=", false, false).trim() });
            }
            else if (a == "--block")
            {
                if (! value->containsOnly ("0123456789") || value->isEmpty() || value->getIntValue() < 1
                    || value->getIntValue() > maxBlockSize)
                    return { std::nullopt, "--block takes a whole number from 1 to " + juce::String (maxBlockSize) };
                o.blockSize = value->getIntValue();
            }
            else
            {
                requestedFormat = formatNamed (*value);
                if (! requestedFormat)
                    return { std::nullopt, "unknown output format '" + *value + "' (wav24, wav32f, flac24 or aiff24)" };
            }
        }
        else if (a.startsWith ("-") && a.length() > 1)
            return { std::nullopt, "unknown option " + a };
        else
            positional.add (a);
    }

    if (o.action != Options::Action::render)
        return { o, {} };
    if (positional.size() != 2)
        return { std::nullopt, positional.size() < 2 ? "need an input and an output file" : "too many file names" };
    o.input = positional[0];
    o.output = positional[1];
    const auto [format, problem] = formatFor (o.output, requestedFormat);
    if (! format)
        return { std::nullopt, problem };
    o.format = *format;
    return { o, {} };
}
} // namespace orvan::render
