#pragma once

#include "RenderOptions.h"

#include <optional>
#include <vector>

namespace orvan::render
{
/** A further format of a job's master, written beside its output from the same render. */
struct MoreOutput
{
    juce::File file;
    juce::String name; // as the user sees it
    OutputFormat format;
};

/** One input and where it goes. */
struct Job
{
    juce::File input, output;
    juce::String inputName, outputName; // as the user sees them
    OutputFormat format = OutputFormat::wav24;
    std::optional<juce::File> plot;
    std::vector<MoreOutput> moreOutputs;
};

/** The jobs the command line asks for, refused as a whole before anything is written (a Failure)
    when they make no sense together: two files that would collide, an output that would replace an
    input, or, with --no-clobber, a file to write that exists. --out-dir is made when missing. */
std::vector<Job> planJobs (const Options& options);
} // namespace orvan::render
