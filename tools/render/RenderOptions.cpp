#include "RenderOptions.h"

namespace orvan::render
{
namespace
{
    constexpr int maxBlockSize = 65536;

    std::optional<OutputFormat> formatNamed (const juce::String& name)
    {
        if (name == "wav24")
            return OutputFormat::wav24;
        if (name == "wav32f")
            return OutputFormat::wav32f;
        if (name == "flac24")
            return OutputFormat::flac24;
        return std::nullopt;
    }
} // namespace

juce::String usageText()
{
    return "usage: orvan-render IN OUT [--preset NAME|FILE.zelp] [--set ID=VALUE]... [--block N]\n"
           "                    [--format wav24|wav32f|flac24] [--json] [--quiet]\n"
           "       orvan-render --list-presets | --list-params | --help\n"
           "\n"
           "Masters IN (WAV, AIFF or FLAC, mono or stereo) through ORVAN into OUT, aligned with IN.\n"
           "  --preset NAME|FILE.zelp  a factory preset by name, or a preset file\n"
           "  --set ID=VALUE           a parameter, as typed into the value entry (ceiling=-1,\n"
           "                           balance=\"brillo 30\", shape=Cinta or shape=3, drum=on)\n"
           "  --block N                block size (default 512)\n"
           "  --format F               output format (default wav24)\n"
           "  --json                   print the measurements as one JSON object\n"
           "  --quiet                  no progress bar\n"
           "Presets and settings apply in the order given; later ones win.\n";
}

std::pair<std::optional<Options>, juce::String> parseOptions (const juce::StringArray& args)
{
    Options o;
    juce::StringArray positional;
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
                const auto format = formatNamed (*value);
                if (! format)
                    return { std::nullopt, "unknown output format '" + *value + "' (wav24, wav32f or flac24)" };
                o.format = *format;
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
    return { o, {} };
}
} // namespace orvan::render
