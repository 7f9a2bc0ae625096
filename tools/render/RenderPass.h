#pragma once

#include "OutputFile.h"
#include "ProgramAnalysis.h"
#include "RenderOptions.h"
#include "state/ParameterTable.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace orvan::render
{
/** The course of a render, one point per 100 ms of the output (aligned with the input). */
struct Timeline
{
    std::vector<float> inputShortTermLufs, outputShortTermLufs;
    std::vector<float> reductionDb; ///< the chain's peak reduction: the driven input's peak over the output's
    std::vector<float> outputTruePeak; ///< linear
};

/** What one pass over an input measured: the input as read and the output as the file holds it. */
struct Measurements
{
    ProgramFigures input, output;
    float clipReductionDb = 0.0f; ///< the clipper's largest reduction (its share of the total)
    /** The chain's largest peak reduction (limiter and clipper together): over 100 ms windows, the
        input's peak raised by the drive over the output's peak before the output gain. */
    double peakReductionDb = 0.0;
    float driveDb = 0.0f, outputDb = 0.0f, ceilingDb = 0.0f; ///< the settings the pass ran at
    ParameterValues settings {}; ///< every parameter's value the pass ran at
    double sampleRate = 0.0; ///< the output's
    OutputFormat format = OutputFormat::wav24;
    Dither dither = Dither::tpdf;
    bool gainOnly = false; ///< the input times outputDb, without the chain
    juce::int64 framesRead = 0, framesDeclared = 0;
    juce::int64 clippedSamples = 0; ///< over full scale in a fixed-point output
    float peakBeforeFormat = 0.0f; ///< the output's peak as rendered, before the format held it
    Timeline timeline;
};

/** What a pass measured of its input: the same in every pass over a file, so later passes of a
    search take it from the first. */
struct InputAnalysis
{
    ProgramFigures figures;
    std::vector<float> shortTermLufs, samplePeaks; ///< per 100 ms point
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
    std::optional<float> driveDb, outputDb; ///< replace the settings' own when given
    OutputTarget output;
    std::vector<OutputTarget> moreOutputs; ///< further formats of the same render
    std::shared_ptr<const InputAnalysis> knownInput; ///< measured by an earlier pass, or null
    bool gainOnly = false; ///< the output is the input times outputDb, the chain left out
};

/** One file a pass wrote, measured on what it holds. */
struct PassOutput
{
    Measurements measurements;
    std::unique_ptr<OutputFile> output; ///< finished, not yet committed
};

struct PassResult
{
    Measurements measurements;
    std::shared_ptr<const InputAnalysis> input;
    std::unique_ptr<OutputFile> output; ///< finished, not yet committed
    std::vector<PassOutput> moreOutputs; ///< the request's further formats, in its order
};

/** Called with the part of the pass done, from 0 to 1. */
using ProgressCallback = std::function<void (double)>;

/** Runs a pass; throws a Failure (exit code 130 when stop became true). */
PassResult renderPass (const PassRequest& request, const std::atomic<bool>* stop, const ProgressCallback& progress);

/** True when the settings shape the sound beyond its peaks (the tone section or the drum shaper):
    then only the chain can make the master, even where a plain gain would meet the target. */
bool settingsShapeTheSound (const ParameterValues& values);

/** The parameters' values after the presets and settings in command-line order, each as the plug-in
    would hold it; throws a Failure naming a bad one. */
ParameterValues valuesAfterSettings (const std::vector<Setting>& settings);

/** A warning for each percent value that a reader could take as a fraction ("mix=1" is 1 %, not 100 %). */
juce::StringArray percentWarnings (const std::vector<Setting>& settings);

/** The drive and output gain (dB) that the settings leave. Throws as valuesAfterSettings does. */
struct GainSettings
{
    float driveDb = 0.0f, outputDb = 0.0f;
};
GainSettings gainsAfterSettings (const std::vector<Setting>& settings);

/** Measures an input as it is, without rendering it; throws a Failure as a pass does. */
ProgramFigures analyzeInput (const juce::File& input, const juce::String& inputName, const std::atomic<bool>* stop,
                             std::optional<double> rate = std::nullopt);
} // namespace orvan::render
