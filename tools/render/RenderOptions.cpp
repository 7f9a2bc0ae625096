#include "RenderOptions.h"

#include "InputFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace orvan::render
{
namespace
{
    constexpr int maxBlockSize = 65536;

    const std::pair<const char*, OutputFormat> formatNames[] = {
        { "wav24", OutputFormat::wav24 },   { "wav32f", OutputFormat::wav32f }, { "wav16", OutputFormat::wav16 },
        { "flac24", OutputFormat::flac24 }, { "flac16", OutputFormat::flac16 }, { "aiff24", OutputFormat::aiff24 },
        { "aiff16", OutputFormat::aiff16 }
    };

    juce::String formatList()
    {
        juce::StringArray names;
        for (const auto& [name, format] : formatNames)
            names.add (name);
        return names.joinIntoString (", ");
    }

    /** The formats a file of this container holds, the default first. */
    std::vector<OutputFormat> formatsOf (Container container)
    {
        std::vector<OutputFormat> fitting;
        for (const auto& [name, format] : formatNames)
            if (containerOf (format) == container)
                fitting.push_back (format);
        return fitting;
    }

    std::optional<OutputFormat> formatNamed (const juce::String& name)
    {
        for (const auto& [formatName, format] : formatNames)
            if (name == formatName)
                return format;
        return std::nullopt;
    }


    /** A whole number from 1 to the limit, written as digits only. */
    std::optional<int> countIn (const juce::String& text, int limit)
    {
        if (text.isEmpty() || ! text.containsOnly ("0123456789") || text.length() > 6)
            return std::nullopt;
        const int value = text.getIntValue();
        return value >= 1 && value <= limit ? std::optional<int> (value) : std::nullopt;
    }

    /** A plain decimal number and nothing else ("-9", "-14.5"; not "1e1" nor "-9 LUFS"), read the
        same in every locale. */
    std::optional<double> plainNumber (const juce::String& text)
    {
        const auto s = text.toStdString();
        const char* begin = s.data();
        const char* end = begin + s.size();
        if (begin != end && *begin == '+')
            ++begin; // from_chars takes no plus sign
        double value = 0.0;
        const auto [stop, error] = std::from_chars (begin, end, value, std::chars_format::fixed);
        // from_chars also reads "nan" and "inf", which no range check catches.
        if (begin == end || error != std::errc() || stop != end || ! std::isfinite (value))
            return std::nullopt;
        return value;
    }

    /** Options that take a value. */
    const char* const valueOptions[] = { "--preset", "--set",    "--block", "--format", "--target-lufs",
                                         "--out-dir", "--jobs",   "--dither", "--plot",   "--show-preset",
                                         "--rate" };

    bool takesValue (const juce::String& option)
    {
        return std::any_of (std::begin (valueOptions), std::end (valueOptions), [&] (const char* o) { return option == o; });
    }

    /** Applies one option with its value to o; an error text when the value makes no sense. */
    juce::String applyValueOption (Options& o, const juce::String& option, const juce::String& value)
    {
        if (option == "--preset")
            o.settings.push_back ({ Setting::Kind::preset, value, {} });
        else if (option == "--show-preset")
        {
            o.action = Options::Action::showPreset;
            o.shownPreset = value;
        }
        else if (option == "--set")
        {
            if (! value.contains ("="))
                return "--set takes ID=VALUE, not '" + value + "'";
            o.settings.push_back ({ Setting::Kind::parameter, value.upToFirstOccurrenceOf ("=", false, false).trim(),
                                    value.fromFirstOccurrenceOf ("=", false, false).trim() });
        }
        else if (option == "--block")
        {
            const auto size = countIn (value, maxBlockSize);
            if (! size)
                return "--block takes a whole number from 1 to " + juce::String (maxBlockSize);
            o.blockSize = *size;
        }
        else if (option == "--format")
        {
            std::vector<OutputFormat> formats;
            for (const auto& name : juce::StringArray::fromTokens (value, ",", ""))
            {
                const auto format = formatNamed (name.trim());
                if (! format)
                    return "unknown output format '" + name.trim() + "' (" + formatList() + ")";
                if (std::find (formats.begin(), formats.end(), *format) != formats.end())
                    return "--format names " + formatName (*format) + " twice";
                formats.push_back (*format);
            }
            if (formats.empty())
                return "unknown output format '' (" + formatList() + ")";
            o.requestedFormat = formats.front();
            o.moreFormats.assign (formats.begin() + 1, formats.end());
        }
        else if (option == "--target-lufs")
        {
            o.targetLufs = plainNumber (value);
            if (! o.targetLufs || *o.targetLufs < minTargetLufs || *o.targetLufs > maxTargetLufs)
                return "--target-lufs takes a loudness from " + juce::String ((int) minTargetLufs) + " to "
                       + juce::String ((int) maxTargetLufs) + " LUFS, not '" + value + "'";
        }
        else if (option == "--rate")
        {
            o.rate = plainNumber (value);
            if (! o.rate || *o.rate < minSampleRate || *o.rate > maxSampleRate || *o.rate != std::floor (*o.rate))
                return "--rate takes a sample rate in Hz from " + juce::String ((int) minSampleRate) + " to "
                       + juce::String ((int) maxSampleRate) + ", not '" + value + "'";
        }
        else if (option == "--out-dir")
        {
            if (value.isEmpty())
                return "--out-dir needs a folder";
            o.outDir = value;
        }
        else if (option == "--dither")
        {
            if (value != "tpdf" && value != "none")
                return "--dither takes tpdf or none, not '" + value + "'";
            o.dither = value == "tpdf" ? Dither::tpdf : Dither::none;
        }
        else if (option == "--plot")
        {
            if (! value.endsWithIgnoreCase (".png"))
                return "--plot writes a PNG picture: name it .png, not '" + value + "'";
            o.plot = true;
            o.plotFile = value;
        }
        else if (option == "--jobs")
        {
            const auto jobs = countIn (value, maxJobs);
            if (! jobs)
                return "--jobs takes a whole number from 1 to " + juce::String (maxJobs);
            o.jobs = *jobs;
        }
        return {};
    }

    /** The checks that need the whole command line. */
    juce::String checkCombination (Options& o, const juce::StringArray& positional)
    {
        if (o.action == Options::Action::analyze)
        {
            if (positional.isEmpty())
                return "--analyze needs at least one input file";
            o.inputs = positional;
            return {};
        }
        if (o.isBatch() && o.plotFile.isNotEmpty())
            return "--plot FILE.png names the picture of one render; with --out-dir, --plot alone puts one beside each output";
        if (o.album && ! o.targetLufs)
            return "--album needs --target-lufs";
        if (o.isBatch())
        {
            if (positional.isEmpty())
                return "need at least one input file";
            if (o.album && positional.size() < 2)
                return "--album needs at least two input files";
            o.inputs = positional;
            return {};
        }
        if (o.album)
            return "--album needs --out-dir and several input files";
        if (positional.size() != 2)
            return positional.size() < 2 ? "need an input and an output file (or --out-dir DIR and input files)"
                                         : "too many file names (several inputs need --out-dir DIR)";
        o.inputs = { positional[0] };
        o.output = positional[1];
        const auto [format, problem] = formatFor (o.output, o.requestedFormat);
        if (! format)
            return problem;
        o.format = *format;
        return {};
    }
} // namespace

juce::String formatName (OutputFormat format)
{
    for (const auto& [name, f] : formatNames)
        if (f == format)
            return name;
    return {};
}

Container containerOf (OutputFormat format) noexcept
{
    switch (format)
    {
        case OutputFormat::flac24:
        case OutputFormat::flac16:
            return Container::flac;
        case OutputFormat::aiff24:
        case OutputFormat::aiff16:
            return Container::aiff;
        case OutputFormat::wav24:
        case OutputFormat::wav32f:
        case OutputFormat::wav16:
            break;
    }
    return Container::wav;
}

int bitsOf (OutputFormat format) noexcept
{
    switch (format)
    {
        case OutputFormat::wav16:
        case OutputFormat::flac16:
        case OutputFormat::aiff16:
            return 16;
        case OutputFormat::wav32f:
            return 32;
        case OutputFormat::wav24:
        case OutputFormat::flac24:
        case OutputFormat::aiff24:
            break;
    }
    return 24;
}

std::pair<std::optional<OutputFormat>, juce::String> formatFor (const juce::String& output,
                                                                std::optional<OutputFormat> requested)
{
    const auto extension = juce::File::createFileWithoutCheckingPath (output).getFileExtension().toLowerCase();
    std::optional<Container> container;
    if (extension == ".wav")
        container = Container::wav;
    else if (extension == ".flac")
        container = Container::flac;
    else if (extension == ".aif" || extension == ".aiff")
        container = Container::aiff;
    else
        return { std::nullopt, "cannot tell the output format from '" + output + "': name it .wav, .flac, .aif or .aiff" };

    const auto fitting = formatsOf (*container);
    if (! requested)
        return { fitting.front(), {} };
    if (std::find (fitting.begin(), fitting.end(), *requested) == fitting.end())
        return { std::nullopt, "--format " + formatName (*requested) + " does not fit '" + output + "' (a " + extension + " file)" };
    return { requested, {} };
}

juce::File fileForMoreFormat (const juce::File& output, OutputFormat format)
{
    return output.getSiblingFile (output.getFileNameWithoutExtension() + "-" + formatName (format) + extensionFor (format));
}

juce::String extensionFor (OutputFormat format)
{
    switch (containerOf (format))
    {
        case Container::flac:
            return ".flac";
        case Container::aiff:
            return ".aiff";
        case Container::wav:
            break;
    }
    return ".wav";
}

juce::File plotFileFor (const juce::File& output)
{
    return output.withFileExtension (".png");
}

juce::String usageText()
{
    return "usage: orvan-render IN OUT [options]\n"
           "       orvan-render --out-dir DIR IN... [options]\n"
           "       orvan-render --analyze IN...\n"
           "       orvan-render --list-presets | --show-preset NAME | --list-params | --help\n"
           "\n"
           "Masters IN (WAV, AIFF or FLAC, mono or stereo) through ORVAN into OUT, aligned with IN,\n"
           "and reports the loudness and peaks of both.\n"
           "  --preset NAME|FILE.zelp  a factory preset by name, or a preset file\n"
           "  --set ID=VALUE           a parameter: a number with at most a unit, as the parameter\n"
           "                           shows it (ceiling=-1, soft=35, mix=\"50 %\", balance=\"brillo 30\",\n"
           "                           shape=Cinta or shape=3, drum=on); percent values are always\n"
           "                           percent: mix=1 is 1 %, mix=100 all of it\n"
           "  --target-lufs L          make the output's integrated loudness L LUFS (within 0.1 LU):\n"
           "                           the drive is chosen, or, for a target under what no drive\n"
           "                           gives, the output gain after the limiter is lowered\n"
           "  --rate R                 convert each IN to R Hz (libsoxr, very high quality) before\n"
           "                           the chain, so the ceiling and the figures hold at R\n"
           "  --out-dir DIR            master every IN into DIR (made when missing), under its own name\n"
           "  --album                  with --target-lufs and --out-dir: one drive for all files, so\n"
           "                           that they meet L together; each file's shift against its\n"
           "                           place in the source album is reported\n"
           "  --jobs N                 files rendered at once (default: one per processor core)\n"
           "  --block N                block size (default 512)\n"
           "  --format F               output format; OUT's extension decides (.wav: wav24, wav16 or\n"
           "                           wav32f; .flac: flac24 or flac16; .aif or .aiff: aiff24 or\n"
           "                           aiff16); with --out-dir it names the outputs (default: each\n"
           "                           input's own extension). Several, comma-separated\n"
           "                           (wav24,flac16): the first is OUT, each other is written from\n"
           "                           the same render beside it as OUT-FORMAT.EXT, measured on its own\n"
           "  --dither D               for 16-bit formats: tpdf (default) or none\n"
           "  --no-clobber             refuse to replace an existing output (nothing is written)\n"
           "  --plot [FILE.png]        draw the render (loudness, reduction, overs) into a 1200x600\n"
           "                           PNG: FILE.png, or beside each output under its name\n"
           "  --analyze                measure each IN (loudness, range, peaks) and write nothing\n"
           "  --json                   print the figures as JSON (one object per file)\n"
           "  --quiet                  no progress display\n"
           "  --list-presets           list the factory presets with what each is for, then your\n"
           "                           preset files\n"
           "  --show-preset NAME|FILE  print every value the preset sets\n"
           "  --list-params            list the parameters with their ranges and defaults\n"
           "  --help                   show this text\n"
           "  --version                show the version\n"
           "  --                       what follows is a file name, even if it starts with '-'\n"
           "An option that takes a value also takes it after an equals sign (--preset=NAME).\n"
           "Presets and settings apply in the order given; later ones win.\n"
           "Exit status: 0 done, 1 a render failed, 2 a command line that makes no sense,\n"
           "130 interrupted.\n";
}

juce::StringArray optionNames()
{
    return { "--preset", "--set",      "--target-lufs", "--rate",    "--out-dir", "--album",   "--jobs",         "--block",
             "--format", "--dither",   "--no-clobber",  "--plot",    "--analyze", "--json",         "--quiet",
             "--list-presets", "--show-preset", "--list-params", "--help", "--version", "--" };
}

std::pair<std::optional<Options>, juce::String> parseOptions (const juce::StringArray& args)
{
    Options o;
    juce::StringArray positional;
    bool optionsEnded = false;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        if (optionsEnded || ! a.startsWith ("-") || a == "-")
            positional.add (a);
        else if (a == "--")
            optionsEnded = true;
        else if (a == "--help" || a == "-h")
            o.action = Options::Action::help;
        else if (a == "--version")
            o.action = Options::Action::version;
        else if (a == "--list-presets")
            o.action = Options::Action::listPresets;
        else if (a == "--list-params")
            o.action = Options::Action::listParams;
        else if (a == "--json")
            o.json = true;
        else if (a == "--quiet")
            o.quiet = true;
        else if (a == "--album")
            o.album = true;
        else if (a == "--no-clobber")
            o.noClobber = true;
        else if (a == "--analyze")
            o.action = Options::Action::analyze;
        else if (a == "--plot" && ! (i + 1 < args.size() && args[i + 1].endsWithIgnoreCase (".png")))
            o.plot = true; // beside each output
        else if (takesValue (a))
        {
            if (i + 1 >= args.size())
                return { std::nullopt, a + " needs a value" };
            const auto problem = applyValueOption (o, a, args[++i]);
            if (problem.isNotEmpty())
                return { std::nullopt, problem };
        }
        else if (a.startsWith ("--") && takesValue (a.upToFirstOccurrenceOf ("=", false, false)))
        {
            // --option=value, as most tools take it
            const auto problem = applyValueOption (o, a.upToFirstOccurrenceOf ("=", false, false), a.fromFirstOccurrenceOf ("=", false, false));
            if (problem.isNotEmpty())
                return { std::nullopt, problem };
        }
        else
            return { std::nullopt, "unknown option " + a };
    }

    if (o.action != Options::Action::render && o.action != Options::Action::analyze)
        return { o, {} };
    const auto problem = checkCombination (o, positional);
    if (problem.isNotEmpty())
        return { std::nullopt, problem };
    return { o, {} };
}
} // namespace orvan::render
