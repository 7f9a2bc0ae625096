/*
 * Turns the render's measurements into what the user reads: aligned text tables for the terminal
 * and one-line JSON objects, for a single file, an album, or an analysed input on its own. The
 * program figures are listed once in programFigures, each with its label, unit, key and a
 * formatter that knows whether it is writing text or JSON. The file tables, the analysis table and
 * the file and analysis JSON all walk that list in its order. Numbers go through twoDecimals;
 * silence and other non-finite values become -inf, - or null depending on the form.
 * streamingGainDb feeds both the streaming line and the streaming_*_gain_db keys.
 */
#include "Report.h"

#include "state/Parameters.h"

#include <charconv>
#include <cmath>
#include <ostream>

namespace orvan::render
{
namespace
{
    /** Every parameter's value by its ID as --set takes it. */
    juce::String settingsJson (const ParameterValues& values)
    {
        // values is indexed like parameterTable, so entry i takes its ID from row i. The value
        // text comes from settingText, so each value can be passed back to --set unchanged.
        juce::StringArray entries;
        for (size_t i = 0; i < values.size(); ++i)
            entries.add ("\"" + juce::String (parameterTable[i].id) + "\": " + settingText (i, values[i]));
        return "{" + entries.joinIntoString (", ") + "}";
    }

    /** A linear level in dB, or nothing for silence. */
    std::optional<double> levelDb (float gain)
    {
        // Zero and negative gains have no logarithm; the callers turn the empty result into -inf
        // or null.
        if (gain <= 0.0f)
            return std::nullopt;
        // For example, a gain of 0.5 gives 20 × log10 0.5 ≈ -6.02 dB.
        return 20.0 * std::log10 ((double) gain);
    }

    /** A number with two decimals, written as such (a double's own text can read -0.07000000000000001);
        what is no finite number is null, as JSON has no word for it. */
    juce::String twoDecimals (double value)
    {
        if (! std::isfinite (value))
            return "null";
        const auto text = juce::String (value, 2);
        // A small negative value such as -0.004 rounds to "-0.00", which is written as "0.00" so
        // that no sign appears on a zero.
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

    /** A finite figure with two decimals, null otherwise (the peak-to-loudness ratio of silence). */
    juce::String jsonFigure (double value) { return std::isfinite (value) ? twoDecimals (value) : juce::String ("null"); }
    // The text table shows a dash where JSON writes null, keeping the column to one short token.
    juce::String textFigure (double value) { return std::isfinite (value) ? twoDecimals (value) : juce::String ("-"); }

    // Passing the string through juce::JSON quotes it and escapes its special characters, so names
    // containing quotes or backslashes still give valid JSON.
    juce::String jsonText (const juce::String& text) { return juce::JSON::toString (juce::var (text)); }

    // Named once because toJson compares against it to leave the sample peak out of the unprefixed
    // keys.
    constexpr const char* samplePeakKey = "sample_peak_dbfs";

    /** One figure of a program: its label, unit, text and JSON key. */
    struct Figure
    {
        const char* label;
        const char* unit;
        const char* key;
        // The json flag only changes how silence and non-finite values read: levelText writes -inf
        // and textFigure writes -, while jsonLevel and jsonFigure write null.
        std::function<juce::String (const ProgramFigures&, bool json)> value;
    };

    const std::vector<Figure>& programFigures()
    {
        // Built once, on first use. Its order is the row order of the text tables and the key
        // order of the JSON objects that walk it.
        static const std::vector<Figure> figures {
            { "integrated", "LUFS", "integrated_lufs",
              [] (const ProgramFigures& f, bool) { return twoDecimals (f.integratedLufs); } },
            { "loudness range", "LU", "loudness_range_lu",
              [] (const ProgramFigures& f, bool) { return twoDecimals (f.loudnessRangeLu); } },
            { "max momentary", "LUFS", "max_momentary_lufs",
              [] (const ProgramFigures& f, bool) { return twoDecimals (f.maxMomentaryLufs); } },
            { "max short-term", "LUFS", "max_short_term_lufs",
              [] (const ProgramFigures& f, bool) { return twoDecimals (f.maxShortTermLufs); } },
            { "true peak", "dBTP", "true_peak_dbtp",
              [] (const ProgramFigures& f, bool json) { return json ? jsonLevel (f.truePeak) : levelText (f.truePeak); } },
            { "sample peak", "dBFS", samplePeakKey,
              [] (const ProgramFigures& f, bool json) { return json ? jsonLevel (f.samplePeak) : levelText (f.samplePeak); } },
            { "peak to loudness", "LU", "plr_lu",
              [] (const ProgramFigures& f, bool json) {
                  return json ? jsonFigure (f.peakToLoudnessLu()) : textFigure (f.peakToLoudnessLu());
              } },
        };
        return figures;
    }

    juce::String padded (const juce::String& text, int width) { return text.paddedRight (' ', width); }
    juce::String rightAligned (const juce::String& text, int width) { return text.paddedLeft (' ', width); }

    // The label column is 18 characters wide and each value column 9, so a figure such as -120.00
    // fits right-aligned.
    constexpr int labelWidth = 18, columnWidth = 9;

    juce::String streamingText (const ProgramFigures& output)
    {
        // A silent program has no loudness, so streamingGainDb would give NaN; one sentence
        // replaces the per-service list.
        if (! output.hasLoudness())
            return "silent: nothing to turn up or down";
        juce::StringArray parts;
        for (const auto& reference : streamingReferences)
        {
            const double gain = streamingGainDb (output, reference);
            // Gains under 0.005 dB in size would print as 0.00, so they read as unchanged.
            // Otherwise the sign picks the direction and only the magnitude is printed: -3.456
            // gives "down 3.46 dB".
            const auto change = std::abs (gain) < 0.005 ? juce::String ("unchanged")
                                : gain < 0.0        ? "down " + twoDecimals (-gain) + " dB"
                                                    : "up " + twoDecimals (gain) + " dB";
            // The reference level is cast to an integer, so -14.0 is labelled "-14 LUFS".
            parts.add (juce::String ((int) reference.lufs) + " LUFS: " + change);
        }
        return parts.joinIntoString ("; ");
    }

    juce::String streamingKey (const StreamingReference& reference)
    {
        // The sign is dropped for the key: a reference of -14 LUFS gives streaming_14_gain_db.
        return "streaming_" + juce::String ((int) -reference.lufs) + "_gain_db";
    }
} // namespace

double streamingGainDb (const ProgramFigures& program, const StreamingReference& reference)
{
    if (! program.hasLoudness())
        return std::nan ("");
    // A program louder than the reference is turned down by the full difference, with no true-peak
    // limit applied.
    const double gain = reference.lufs - program.integratedLufs;
    if (gain <= 0.0)
        return gain;
    // Headroom is how far the program's true peak can rise before it reaches the reference
    // ceiling. For example, a program at -20 LUFS peaking at -3 dBTP, against -14 LUFS and -1
    // dBTP, wants 6 dB but has only 2 dB of room, so it gets 2 dB.
    const double headroom = reference.truePeakDbtp - program.truePeakDb();
    // A peak already above the ceiling makes the headroom negative. The clamp to 0 then leaves a
    // quiet program unchanged instead of turning it down.
    return std::max (0.0, std::min (gain, headroom));
}

juce::String truncationWarning (const FileReport& report)
{
    const auto& m = report.measurements;
    // Without measurements the file failed, and that error is what printText and toJson show for
    // it. A read that reached the declared length gives no warning.
    if (! m || m->framesRead >= m->framesDeclared)
        return {};
    return "'" + report.input + "' ends after " + juce::String (m->framesRead) + " of the " + juce::String (m->framesDeclared)
           + " frames its header declares (cut short?); only those were rendered";
}

juce::String nonFiniteWarning (const FileReport& report)
{
    const auto& m = report.measurements;
    if (! m || m->input.nonFiniteSamples == 0)
        return {};
    return "'" + report.input + "' holds " + juce::String (m->input.nonFiniteSamples)
           + " samples that are no finite number (infinity or NaN); they were read, measured and rendered as silence";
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

juce::String albumShiftWarning (const FileReport& report)
{
    // The limit applies to the magnitude, so -1.2 LU warns just as +1.2 does, and exactly 1.0 does
    // not.
    if (! report.albumShiftLu || std::abs (*report.albumShiftLu) <= albumShiftWarningLu)
        return {};
    return "'" + report.input + "' moved " + twoDecimals (*report.albumShiftLu)
           + " LU against the album (the limiter squeezes dense tracks more than sparse ones)";
}

void printText (const FileReport& report, bool withNames, std::ostream& out)
{
    if (! report.measurements)
    {
        // std::endl flushes here because this early return skips the flush at the end.
        out << report.input << ": error: " << report.error << std::endl;
        return;
    }
    if (withNames)
        out << report.input << " -> " << report.output << "\n";
    const juce::String indent = withNames ? "  " : "";
    const auto& m = *report.measurements;
    out << indent << padded ({}, labelWidth) << rightAligned ("input", columnWidth) << rightAligned ("output", columnWidth) << "\n";
    // Each row puts the input value and then the output value under the header's two columns,
    // followed by the unit.
    for (const auto& figure : programFigures())
        out << indent << padded (figure.label, labelWidth) << rightAligned (figure.value (m.input, false), columnWidth)
            << rightAligned (figure.value (m.output, false), columnWidth) << "  " << figure.unit << "\n";
    out << indent << padded ("max reduction", labelWidth) << twoDecimals (m.peakReductionDb) << " dB (clipper "
        << twoDecimals (m.clipReductionDb) << " dB)\n";
    // The gain-only and drive lines exclude each other, and they appear only for a targeted
    // render; an untargeted one prints neither.
    if (report.targeted && m.gainOnly)
        out << indent << padded ("gain only", labelWidth) << twoDecimals (m.outputDb)
            << " dB (a plain gain meets the target under the ceiling: the chain was not needed)\n";
    else if (report.targeted)
        out << indent << padded ("drive", labelWidth) << twoDecimals (m.driveDb) << " dB (" << report.passes << " passes)\n";
    // This line is printed independently of the two lines above it, whenever the output gain was
    // moved.
    if (report.outputMoved)
        out << indent << padded ("output", labelWidth) << twoDecimals (m.outputDb)
            << " dB (lowered to meet the target: the mix was louder than it even without drive)\n";
    if (report.albumShiftLu)
        out << indent << padded ("against album", labelWidth) << twoDecimals (*report.albumShiftLu) << " LU\n";
    out << indent << padded ("streaming", labelWidth) << streamingText (m.output) << "\n";
    if (report.plot.isNotEmpty())
        out << indent << padded ("picture", labelWidth) << report.plot << "\n";
    out << std::flush;
}

void printText (const AlbumReport& album, std::ostream& out)
{
    out << "album integrated " << twoDecimals (album.inputIntegratedLufs) << " -> " << twoDecimals (album.integratedLufs)
        << " LUFS, drive " << twoDecimals (album.driveDb) << " dB";
    if (album.outputMoved)
        out << ", output " << twoDecimals (album.outputDb) << " dB";
    out << " (" << album.passes << " passes)" << std::endl;
}

void printText (const juce::String& input, const ProgramFigures& figures, std::ostream& out)
{
    out << input << "\n";
    for (const auto& figure : programFigures())
        out << "  " << padded (figure.label, labelWidth) << rightAligned (figure.value (figures, false), columnWidth) << "  "
            << figure.unit << "\n";
    out << "  " << padded ("streaming", labelWidth) << streamingText (figures) << std::endl;
}

juce::String settingText (size_t param, float value)
{
    // The fewest digits that --set reads back as this very value (percent values are divided by 100).
    const auto format = parameterTable[param].format;
    // Percent and balance parameters are shown in percent, so the text is scaled by 100 and its
    // read-back divided by 100.
    const bool percent = format == TextFormat::percent || format == TextFormat::balance;
    const double shown = percent ? value * 100.0 : (double) value;
    char text[32];
    // Tries 0, 1, 2, … decimals and keeps the first text that, read back, gives exactly value. At
    // 12 decimals the text is taken whatever it gives, which ends the loop. Example: a percent
    // parameter at 0.25 shows 25, "25" reads back as 0.25, so it stops at zero decimals.
    for (int decimals = 0;; ++decimals)
    {
        const auto end = std::to_chars (text, text + sizeof (text), shown, std::chars_format::fixed, decimals).ptr;
        double read = 0.0;
        std::from_chars (text, end, read);
        const double plain = percent ? read / 100.0 : read;
        const auto& entry = parameterTable[param];
        // The read-back must be a number the entry takes, and what storedValue makes of it must
        // equal value exactly as a float. Any digit count that would store a neighbouring value
        // therefore fails this test.
        if ((entry.takes (plain) && storedValue (entry, (float) plain) == value) || decimals >= 12)
            return juce::String (text, (size_t) (end - text));
    }
}

juce::String changedSettingsText (const ParameterValues& values)
{
    juce::StringArray changed;
    // The comparison is exact on the float, so a setting that differs from its default in any bit
    // is listed.
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] != parameterTable[i].defaultValue)
            changed.add (juce::String (parameterTable[i].id) + "=" + settingText (i, values[i]));
    // When every setting is at its default, the result is a phrase rather than an empty string.
    return changed.isEmpty() ? juce::String ("all at their defaults") : changed.joinIntoString (" ");
}

juce::String toJson (const FileReport& report)
{
    // The names lead every file object, so a failed file still says which input and output it
    // concerns.
    juce::StringArray fields { "\"input\": " + jsonText (report.input), "\"output\": " + jsonText (report.output) };
    if (! report.measurements)
    {
        fields.add ("\"error\": " + jsonText (report.error));
        return "{" + fields.joinIntoString (", ") + "}";
    }
    const auto& m = *report.measurements;
    // One scheme: what the file holds starts with output_, what was read with input_, and the
    // largest reductions with max_. The names of 1.1 follow as aliases for scripts that read them.
    for (const auto& figure : programFigures())
    {
        const juce::String key (figure.key);
        fields.add ("\"output_" + key + "\": " + figure.value (m.output, true));
        fields.add ("\"input_" + key + "\": " + figure.value (m.input, true));
    }
    fields.addArray ({ "\"max_peak_reduction_db\": " + twoDecimals (m.peakReductionDb),
                       "\"max_clipper_reduction_db\": " + twoDecimals (m.clipReductionDb), "\"drive_db\": " + twoDecimals (m.driveDb),
                       "\"output_gain_db\": " + twoDecimals (m.outputDb) });
    // The unprefixed keys repeat the output figures as aliases. The sample peak is left out of
    // them and appears instead as output_peak_dbfs and input_peak_dbfs just below.
    for (const auto& figure : programFigures())
        if (juce::String (figure.key) != samplePeakKey)
            fields.add ("\"" + juce::String (figure.key) + "\": " + figure.value (m.output, true));
    fields.addArray ({ "\"output_peak_dbfs\": " + jsonLevel (m.output.samplePeak), "\"input_peak_dbfs\": " + jsonLevel (m.input.samplePeak),
                       "\"peak_reduction_db\": " + twoDecimals (m.peakReductionDb),
                       "\"clipper_reduction_db\": " + twoDecimals (m.clipReductionDb), "\"output_db\": " + twoDecimals (m.outputDb) });
    // passes, output_moved and gain_only are written only for a targeted render, in line with the
    // text table, which shows the drive or gain-only line only then.
    if (report.targeted)
        fields.addArray ({ "\"passes\": " + juce::String (report.passes),
                           "\"output_moved\": " + juce::String (report.outputMoved ? "true" : "false"),
                           "\"gain_only\": " + juce::String (m.gainOnly ? "true" : "false") });
    if (report.albumShiftLu)
        fields.add ("\"album_shift_lu\": " + twoDecimals (*report.albumShiftLu));
    // A silent output gets NaN from streamingGainDb, which twoDecimals writes as null.
    for (const auto& reference : streamingReferences)
        fields.add ("\"" + streamingKey (reference) + "\": " + twoDecimals (streamingGainDb (m.output, reference)));
    if (report.plot.isNotEmpty())
        fields.add ("\"plot\": " + jsonText (report.plot));
    fields.addArray ({ "\"frames_read\": " + juce::String (m.framesRead), "\"frames_declared\": " + juce::String (m.framesDeclared),
                       "\"clipped_samples\": " + juce::String (m.clippedSamples),
                       "\"input_non_finite_samples\": " + juce::String (m.input.nonFiniteSamples) });
    // What made the file, so that the same command (or --set of each setting) makes it again.
    fields.addArray ({ "\"sample_rate\": " + juce::String (juce::roundToInt (m.sampleRate)),
                       "\"format\": " + jsonText (formatName (m.format)),
                       "\"dither\": " + jsonText (m.dither == Dither::tpdf ? "tpdf" : "none"),
                       "\"version\": " + jsonText (ORVAN_VERSION_STRING), "\"settings\": " + settingsJson (m.settings) });
    return "{" + fields.joinIntoString (", ") + "}";
}

juce::String toJson (const AlbumReport& album)
{
    // output_gain_db and output_db carry the same value, the same alias pair the file object has.
    return "{\"album_input_integrated_lufs\": " + twoDecimals (album.inputIntegratedLufs)
           + ", \"album_integrated_lufs\": " + twoDecimals (album.integratedLufs) + ", \"drive_db\": " + twoDecimals (album.driveDb)
           + ", \"output_gain_db\": " + twoDecimals (album.outputDb) + ", \"output_db\": " + twoDecimals (album.outputDb)
           + ", \"output_moved\": " + (album.outputMoved ? "true" : "false")
           + ", \"passes\": " + juce::String (album.passes) + "}";
}

juce::String toJson (const juce::String& input, const ProgramFigures& figures)
{
    juce::StringArray fields { "\"input\": " + jsonText (input) };
    // The keys carry no input_ or output_ prefix, because only the one program was measured.
    for (const auto& figure : programFigures())
        fields.add ("\"" + juce::String (figure.key) + "\": " + figure.value (figures, true));
    for (const auto& reference : streamingReferences)
        fields.add ("\"" + streamingKey (reference) + "\": " + twoDecimals (streamingGainDb (figures, reference)));
    fields.add ("\"non_finite_samples\": " + juce::String (figures.nonFiniteSamples));
    fields.add ("\"peak_dbfs\": " + jsonLevel (figures.samplePeak)); // the name of 1.1
    return "{" + fields.joinIntoString (", ") + "}";
}
juce::String toJson (const juce::String& input, const juce::String& error)
{
    // Has the same name-and-error shape as a failed file's object, but without an output name.
    return "{\"input\": " + jsonText (input) + ", \"error\": " + jsonText (error) + "}";
}
} // namespace orvan::render
