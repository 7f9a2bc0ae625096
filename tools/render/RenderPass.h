#pragma once

#include "OutputFile.h"
#include "RenderOptions.h"
#include "engine/LoudnessMeter.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class OrvanProcessor;

namespace orvan::render
{
/** What one pass over an input measured. Peaks and the clip reduction come from the processor's
    meters; loudness is measured on the output as it is written (aligned and trimmed). */
struct Measurements
{
    float inputPeak = 0.0f, outputPeak = 0.0f, truePeak = 0.0f, maxReductionDb = 0.0f;
    double shortTermLufs = -70.0, integratedLufs = -70.0;
    GatingHistogram gating; ///< the output's gating blocks (an album adds them up)
    float driveDb = 0.0f; ///< the drive the pass ran at
    juce::int64 framesRead = 0, framesDeclared = 0;
    juce::int64 clippedSamples = 0; ///< over full scale in a fixed-point output
    float peakBeforeFormat = 0.0f; ///< the output's peak as rendered, before the format held it
};

/** Where a pass writes its output. */
struct OutputTarget
{
    juce::File file;
    juce::String shownName;
    OutputFormat format = OutputFormat::wav24;
};

/** One pass: an input through a processor set up by the command line's presets and settings, with
    the drive replaced when one is given, written to a temporary file beside the output. */
struct PassRequest
{
    juce::File input;
    juce::String inputName; ///< as the user wrote it, for messages
    const Options* options = nullptr;
    std::optional<float> driveDb;
    OutputTarget output;
};

struct PassResult
{
    Measurements measurements;
    std::unique_ptr<OutputFile> output; ///< finished, not yet committed
};

/** Called with the part of the pass done, from 0 to 1. */
using ProgressCallback = std::function<void (double)>;

/** Runs a pass; throws a Failure (exit code 130 when stop became true). */
PassResult renderPass (const PassRequest& request, const std::atomic<bool>* stop, const ProgressCallback& progress);

/** Applies the presets and settings in command-line order; throws a Failure naming a bad one. */
void applySettings (OrvanProcessor& processor, const std::vector<Setting>& settings);

/** The drive (dB) that the settings leave. Throws as applySettings does. */
float driveAfterSettings (const std::vector<Setting>& settings);
} // namespace orvan::render
