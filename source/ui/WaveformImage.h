#pragma once

#include "ui/Theme.h"
#include "ui/WaveformHistory.h"

#include <juce_graphics/juce_graphics.h>

namespace orui
{
/** The waveform's columns, each drawn once into an image (one pixel column per waveform column,
    at the window's own vertical resolution) that scrolls as new columns arrive: a repaint draws the
    new columns and copies the rest, instead of drawing all 760 again. That image is spread over the
    window's pixels once per change, whole, and then copied pixel for pixel: a scaled drawing clipped
    to part of the plot would round its columns differently from one that is not. */
class WaveformImage
{
public:
    /** Columns pushed into the history since the last draw (the image catches up when drawn). */
    void columnsAdded (int count) noexcept;

    /** Draws the columns into the waveform plot (base coordinates), as the columns drawn one by one
        would look; pixelScale is the device pixels per base pixel. */
    void draw (juce::Graphics& g, const WaveformHistory& history, const Theme& theme, float pixelScale);

    /** Forgets the image; the next draw starts again from the whole history. */
    void invalidate() noexcept { pending = WaveformHistory::length; }

private:
    void drawColumns (const WaveformHistory& history, const Theme& theme, int first, int count);
    void spreadOverPixels (float pixelScale);

    juce::Image image;
    juce::Image shown; ///< the plot at the window's pixels, from its rounded top-left corner
    juce::Point<int> shownOrigin; ///< that corner, in device pixels
    float shownScale = 0.0f;
    const Theme* drawnTheme = nullptr;
    int pending = WaveformHistory::length;
};
} // namespace orui
