#pragma once

#include "RenderPass.h"

#include <juce_core/juce_core.h>

#include <iosfwd>
#include <optional>
#include <vector>

namespace orvan::render
{
/** What became of one input. */
struct FileReport
{
    juce::String input, output; ///< as the user named them (the output as built with --out-dir)
    std::optional<Measurements> measurements; ///< nothing when it failed
    int passes = 0; ///< full passes over the file (more than one when a loudness target was met)
    bool targeted = false; ///< the drive was chosen for a loudness target
    bool outputMoved = false; ///< the target lay under what no drive gives: the output gain met it
    /** In an album: how far the file moved against its place in the source album (its loudness
        against the album's, after minus before), in LU. */
    std::optional<double> albumShiftLu;
    juce::String plot; ///< the picture written, if any
    juce::String error;
    int failureCode = 0; ///< the exit status its failure earns
    std::vector<FileReport> moreOutputs; ///< the same render in further formats, each measured on its file
};

/** An album's own figures: its loudness before and after with every file's gating blocks, the
    drive (and output gain) they share. */
struct AlbumReport
{
    double inputIntegratedLufs = -70.0, integratedLufs = -70.0;
    float driveDb = 0.0f, outputDb = 0.0f;
    bool outputMoved = false;
    int passes = 0;
};

/** A file's shift against its album by more than this is flagged. */
constexpr double albumShiftWarningLu = 1.0;

/** The integrated loudness and true-peak ceiling that streaming services commonly play at. */
struct StreamingReference
{
    double lufs;
    double truePeakDbtp;
};
constexpr StreamingReference streamingReferences[] = { { -14.0, -1.0 }, { -16.0, -1.0 } };

/** The gain a service playing at the reference gives a program: down to the reference, or up to it
    no further than its true peak allows; NaN for a silent program, which has no loudness to match. */
double streamingGainDb (const ProgramFigures& program, const StreamingReference& reference);

/** A parameter's value as --set takes it (percent values in percent), as short as reads back the same. */
juce::String settingText (size_t param, float value);

/** "drive=6 ceiling=-1": the settings that differ from the defaults, as --set takes them. */
juce::String changedSettingsText (const ParameterValues& values);

/** The warning for an input that holds fewer frames than its header declares; empty when it is whole. */
juce::String truncationWarning (const FileReport& report);
/** The warning for an input that holds samples that are no finite number, or "". */
juce::String nonFiniteWarning (const FileReport& report);
/** The warning for an output whose fixed-point format clipped samples over full scale, or "". */
juce::String clippingWarning (const FileReport& report);
/** The warning for an album file that moved more than albumShiftWarningLu, or "". */
juce::String albumShiftWarning (const FileReport& report);

/** The figures as text lines; withNames starts with the input and output names (several files). */
void printText (const FileReport& report, bool withNames, std::ostream& out);
void printText (const AlbumReport& album, std::ostream& out);
/** An input's own figures (--analyze). */
void printText (const juce::String& input, const ProgramFigures& figures, std::ostream& out);

/** One JSON object on one line: the figures and the names, or the names and the error. */
juce::String toJson (const FileReport& report);
juce::String toJson (const AlbumReport& album);
juce::String toJson (const juce::String& input, const ProgramFigures& figures);
/** An input that could not be measured. */
juce::String toJson (const juce::String& input, const juce::String& error);
} // namespace orvan::render
