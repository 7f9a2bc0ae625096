#pragma once

#include "RenderPass.h"
#include "StagedFile.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace orvan::render
{
/** The picture of a render, as --plot writes it. */
struct PlotSize
{
    static constexpr int width = 1200, height = 600;
};

/** Draws a render: the short-term loudness of input and output over time with the target, the chain's
    peak reduction over time, and the output's true-peak overs of the ceiling, if any. */
juce::Image drawPlot (const Measurements& m, const juce::String& title, std::optional<double> targetLufs);

/** The points where the output's true peak went over the ceiling. */
int truePeakOvers (const Measurements& m);

/** Writes the picture as a PNG into a staged file, finished and checked but not yet in place; throws
    a Failure naming shownName when it cannot. */
std::unique_ptr<StagedFile> stagePlot (const juce::Image& picture, const juce::File& file, const juce::String& shownName);
} // namespace orvan::render
