#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace orvan
{
class MeterReadings;
}

/** The regions of the main panel, each painted by its own file, in the order the content paints them. */
namespace orui
{
class RegionContext;

void paintHeader (RegionContext& content, juce::Graphics& g);
void paintWaveformCard (RegionContext& content, juce::Graphics& g);
void paintCurveCard (RegionContext& content, juce::Graphics& g);
void paintMeterRow (RegionContext& content, juce::Graphics& g);
void paintTiles (RegionContext& content, juce::Graphics& g);
void paintOutputCard (RegionContext& content, juce::Graphics& g);
void paintFooter (RegionContext& content, juce::Graphics& g);

/** The curve card's knee readout: the SUAVIDAD setting, whatever knee the engine derives from it. */
juce::String kneeText (float soft);

/** One readout of the meter row. */
struct MeterCell
{
    enum Colour
    {
        accent,
        danger
    };

    const char* caption; ///< UTF-8
    juce::String value;
    const char* unit;
    Colour colour;
};

/** The six readouts, left to right; the fourth names what the engine reduces. */
std::array<MeterCell, 6> meterCells (const orvan::MeterReadings& meters, bool engineOn);

/** The contents of the section panels, inside the overlay frame. */
void paintMasterPanel (RegionContext& content, juce::Graphics& g);
void paintTonePanel (RegionContext& content, juce::Graphics& g);
void paintDrumsPanel (RegionContext& content, juce::Graphics& g);

/** What MASTER LIMPIO's four columns show (dB): the held reductions, or nothing with the engine off. */
std::array<float, 4> shownReductions (const RegionContext& content);

/** The TONO panel's note on the exciter's harmonics shows while the exciter is on. */
bool showsExciterNote (float air);
} // namespace orui
