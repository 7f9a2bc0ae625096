#include "ui/WaveformImage.h"

#include "ui/DisplayGeometry.h"
#include "ui/Layout.h"

namespace orui
{
namespace
{
    constexpr int columns = WaveformHistory::length;
    constexpr float clipMarkThreshold = 0.002f;
    constexpr float clipMarkTop = 128.0f, clipMarkHeight = 4.0f;

    /** Runs of columns that sit side by side on consecutive pixels, in drawing order. */
    struct Strip
    {
        int first, count;
    };
    constexpr Strip columnStrips[] = { { 0, 1 }, { 1, 380 }, { 381, columns - 381 } };

    void fillColumn (juce::Graphics& g, int x, juce::Range<float> span)
    {
        const int top = (int) span.getStart(), bottom = (int) span.getEnd();
        if (bottom > top)
            g.fillRect (x, top, 1, bottom - top);
    }
} // namespace

void WaveformImage::columnsAdded (int count) noexcept
{
    pending = std::min (pending + count, columns);
}

void WaveformImage::draw (juce::Graphics& g, const WaveformHistory& history, const Theme& theme, float pixelScale)
{
    const auto plot = layout::waveformPlot;
    const int height = juce::roundToInt (std::ceil (plot.getHeight() * pixelScale));
    if (image.getHeight() != height || drawnTheme != &theme)
    {
        image = juce::Image (juce::Image::ARGB, columns, std::max (1, height), true);
        drawnTheme = &theme;
        pending = columns;
    }
    if (pending > 0)
    {
        if (pending < columns)
            image.moveImageSection (0, 0, pending, 0, columns - pending, image.getHeight());
        image.clear ({ columns - pending, 0, pending, image.getHeight() });
        drawColumns (history, theme, columns - pending, pending);
        pending = 0;
        shownScale = 0.0f;
    }
    if (shownScale != pixelScale)
        spreadOverPixels (pixelScale);

    // Copied whole pixels to whole pixels: the transform back to base coordinates cancels the
    // window's scale, and the renderer then copies the image at the rounded position.
    juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f); // an image takes the alpha of the colour last set
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (shown, juce::AffineTransform::translation (shownOrigin.toFloat()).scaled (1.0f / pixelScale));
}

void WaveformImage::spreadOverPixels (float pixelScale)
{
    // Column i lands where drawing it alone puts it, x = 40 + i × 758 / 760 truncated: column 0 and
    // then 1 at 40, the rest one pixel to the left of i up to column 380 and two from 381 on, each
    // drawn over the one before where two share a pixel.
    const auto plot = layout::waveformPlot;
    shownScale = pixelScale;
    shownOrigin = (plot.getTopLeft() * pixelScale).roundToInt();
    const auto size = (plot.getBottomRight() * pixelScale).toInt() + juce::Point<int> (2, 2) - shownOrigin;
    if (shown.getWidth() != size.x || shown.getHeight() != size.y)
        shown = juce::Image (juce::Image::ARGB, size.x, size.y, true);
    else
        shown.clear (shown.getBounds());

    juce::Graphics g (shown);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    const auto toShown = juce::AffineTransform::scale (pixelScale).translated (-shownOrigin.toFloat());
    const float toBase = plot.getHeight() / (float) image.getHeight();
    for (const auto& strip : columnStrips)
        g.drawImageTransformed (image.getClippedImage ({ strip.first, 0, strip.count, image.getHeight() }),
                                juce::AffineTransform::scale (1.0f, toBase)
                                    .translated ((float) layout::waveformColumnX (strip.first), plot.getY())
                                    .followedBy (toShown));
}

void WaveformImage::drawColumns (const WaveformHistory& history, const Theme& t, int first, int count)
{
    juce::Graphics g (image);
    const auto plot = layout::waveformPlot;
    // Base coordinates vertically, one pixel per column horizontally.
    g.addTransform (juce::AffineTransform::translation (0.0f, -plot.getY()).scaled (1.0f, (float) image.getHeight() / plot.getHeight()));
    const auto before = withAlpha (t.textDim, 115), clipMark = withAlpha (t.danger, 204);
    for (int i = first; i < first + count; ++i)
    {
        const auto& c = history.fromOldest (i);
        g.setColour (before);
        fillColumn (g, i, geometry::waveformSpan (c.beforeMin, c.beforeMax));
        g.setColour (t.accent);
        fillColumn (g, i, geometry::waveformSpan (c.afterMin, c.afterMax));
        if (c.clip > clipMarkThreshold)
        {
            g.setColour (clipMark);
            g.fillRect ((float) i, clipMarkTop, 1.0f, clipMarkHeight);
        }
    }
}
} // namespace orui
