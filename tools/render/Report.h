#pragma once

#include "RenderPass.h"

#include <juce_core/juce_core.h>

#include <iosfwd>
#include <optional>

namespace orvan::render
{
/** What became of one input. */
struct FileReport
{
    juce::String input, output; ///< as the user named them (the output as built with --out-dir)
    std::optional<Measurements> measurements; ///< nothing when it failed
    int passes = 0; ///< full passes over the file (more than one when a loudness target was met)
    bool targeted = false; ///< the drive was chosen for a loudness target
    juce::String error;
    int failureCode = 0; ///< the exit status its failure earns
};

/** An album's own figures: its loudness with every file's gating blocks, the drive they share. */
struct AlbumReport
{
    double integratedLufs = -70.0;
    float driveDb = 0.0f;
    int passes = 0;
};

/** The warning for an input that holds fewer frames than its header declares; empty when it is whole. */
juce::String truncationWarning (const FileReport& report);
/** The warning for an output whose fixed-point format clipped samples over full scale, or "". */
juce::String clippingWarning (const FileReport& report);

/** The measurements as text lines; withNames starts with the input and output names (several files). */
void printText (const FileReport& report, bool withNames, std::ostream& out);
void printText (const AlbumReport& album, std::ostream& out);

/** One JSON object on one line: the measurements, or the error (with names when several files). */
juce::String toJson (const FileReport& report, bool withNames);
juce::String toJson (const AlbumReport& album);
} // namespace orvan::render
