#include "Report.h"

#include <cmath>
#include <ostream>

namespace orvan::render
{
namespace
{
    /** A linear level in dB, or nothing for silence. */
    std::optional<double> levelDb (float gain)
    {
        if (gain <= 0.0f)
            return std::nullopt;
        return 20.0 * std::log10 ((double) gain);
    }

    /** A number with two decimals, written as such (a double's own text can read -0.07000000000000001). */
    juce::String twoDecimals (double value)
    {
        const auto text = juce::String (value, 2);
        return text == "-0.00" ? juce::String ("0.00") : text;
    }

    juce::String levelText (float gain)
    {
        const auto db = levelDb (gain);
        return db ? twoDecimals (*db) : juce::String ("-inf");
    }

    /** A level in dB with two decimals; silence, which has no finite level, is null in JSON. */
    juce::String jsonLevel (float gain)
    {
        const auto db = levelDb (gain);
        return db ? twoDecimals (*db) : juce::String ("null");
    }

    juce::String jsonText (const juce::String& text)
    {
        return juce::JSON::toString (juce::var (text));
    }
} // namespace

juce::String truncationWarning (const FileReport& report)
{
    const auto& m = report.measurements;
    if (! m || m->framesRead >= m->framesDeclared)
        return {};
    return "'" + report.input + "' ends after " + juce::String (m->framesRead) + " of the " + juce::String (m->framesDeclared)
           + " frames its header declares (cut short?); only those were rendered";
}

juce::String clippingWarning (const FileReport& report)
{
    const auto& m = report.measurements;
    if (! m || m->clippedSamples == 0)
        return {};
    return "'" + report.output + "': " + juce::String (m->clippedSamples) + " samples went over full scale and were clipped "
           "by the output format (the render peaked at " + levelText (m->peakBeforeFormat)
           + " dBFS); lower the output or write wav32f";
}

void printText (const FileReport& report, bool withNames, std::ostream& out)
{
    if (withNames)
        out << report.input << " -> " << report.output << "\n";
    const juce::String indent = withNames ? "  " : "";
    if (! report.measurements)
    {
        out << indent << "error: " << report.error << std::endl;
        return;
    }
    const auto& m = *report.measurements;
    out << indent << "input peak      " << levelText (m.inputPeak) << " dBFS\n"
        << indent << "output peak     " << levelText (m.outputPeak) << " dBFS\n"
        << indent << "true peak       " << levelText (m.truePeak) << " dBTP\n"
        << indent << "max reduction   " << twoDecimals (m.maxReductionDb) << " dB\n"
        << indent << "short-term      " << twoDecimals (m.shortTermLufs) << " LUFS\n"
        << indent << "integrated      " << twoDecimals (m.integratedLufs) << " LUFS\n";
    if (report.targeted)
        out << indent << "drive           " << twoDecimals (m.driveDb) << " dB (" << report.passes << " passes)\n";
    out << std::flush;
}

void printText (const AlbumReport& album, std::ostream& out)
{
    out << "album integrated " << twoDecimals (album.integratedLufs) << " LUFS, drive " << twoDecimals (album.driveDb) << " dB ("
        << album.passes << " passes)" << std::endl;
}

juce::String toJson (const FileReport& report, bool withNames)
{
    juce::StringArray fields;
    if (withNames)
        fields.addArray ({ "\"input\": " + jsonText (report.input), "\"output\": " + jsonText (report.output) });
    if (! report.measurements)
    {
        fields.add ("\"error\": " + jsonText (report.error));
        return "{" + fields.joinIntoString (", ") + "}";
    }
    const auto& m = *report.measurements;
    fields.addArray ({ "\"input_peak_dbfs\": " + jsonLevel (m.inputPeak), "\"output_peak_dbfs\": " + jsonLevel (m.outputPeak),
                       "\"true_peak_dbtp\": " + jsonLevel (m.truePeak), "\"max_reduction_db\": " + twoDecimals (m.maxReductionDb),
                       "\"short_term_lufs\": " + twoDecimals (m.shortTermLufs),
                       "\"integrated_lufs\": " + twoDecimals (m.integratedLufs) });
    if (report.targeted)
        fields.addArray ({ "\"drive_db\": " + twoDecimals (m.driveDb), "\"passes\": " + juce::String (report.passes) });
    fields.addArray ({ "\"frames_read\": " + juce::String (m.framesRead), "\"frames_declared\": " + juce::String (m.framesDeclared),
                       "\"clipped_samples\": " + juce::String (m.clippedSamples) });
    return "{" + fields.joinIntoString (", ") + "}";
}

juce::String toJson (const AlbumReport& album)
{
    return "{\"album_integrated_lufs\": " + twoDecimals (album.integratedLufs) + ", \"drive_db\": " + twoDecimals (album.driveDb)
           + ", \"passes\": " + juce::String (album.passes) + "}";
}
} // namespace orvan::render
