#pragma once

#include <juce_graphics/juce_graphics.h>

/** The regions of the main panel, each painted by its own file, in the order the content paints them. */
namespace orui
{
class Content;

void paintHeader (Content& content, juce::Graphics& g);
void paintWaveformCard (Content& content, juce::Graphics& g);
void paintCurveCard (Content& content, juce::Graphics& g);
void paintMeterRow (Content& content, juce::Graphics& g);
void paintTiles (Content& content, juce::Graphics& g);
void paintOutputCard (Content& content, juce::Graphics& g);
void paintFooter (Content& content, juce::Graphics& g);

/** The contents of the section panels, inside the overlay frame. */
void paintMasterPanel (Content& content, juce::Graphics& g);
void paintTonePanel (Content& content, juce::Graphics& g);
void paintDrumsPanel (Content& content, juce::Graphics& g);
} // namespace orui
