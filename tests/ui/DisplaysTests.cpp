// The waveform, the meter row, the output bars and the transfer curve: the numbers they draw.
#include "TestHelpers.h"
#include "UiTestHelpers.h"
#include "engine/ClipCurves.h"
#include "state/Parameters.h"
#include "ui/DisplayGeometry.h"
#include "ui/Regions.h"
#include "ui/TextFormats.h"
#include "ui/WaveformImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace orvan;
using namespace orvan::test;
namespace G = orui::geometry;

namespace
{
/** Readings as the audio thread would publish them. */
struct PublishedMeters : MeterReadings
{
    explicit PublishedMeters (float truePeakHold) { truePeak.store (truePeakHold); }
};
} // namespace

TEST (Waveform, SpansAndCeilingLines)
{
    const auto before = G::waveformSpan (-1.0f, 1.0f), after = G::waveformSpan (-0.5f, 0.5f);
    EXPECT_NEAR (before.getStart(), 149.8f, 1.0e-3f);
    EXPECT_NEAR (before.getEnd(), 309.2f, 1.0e-3f);
    EXPECT_NEAR (after.getStart(), 189.4f, 1.0e-3f);
    EXPECT_NEAR (after.getEnd(), 269.6f, 1.0e-3f);
    EXPECT_NEAR (G::waveformCeilingOffset (-6.0f), 39.7f, 0.01f);
    EXPECT_NEAR (G::waveformCeilingOffset (0.0f), 79.2f, 1.0e-4f);
    EXPECT_EQ (orui::layout::waveformColumnX (0), 40);
    EXPECT_EQ (orui::layout::waveformColumnX (759), 797);
}

TEST (Waveform, TheTimerFillsTheHistoryAndANewEditorStartsEmpty)
{
    const ScopedDataFolder folder;
    EditorFixture f;
    setNeutral (*f.processor);
    setParam (*f.processor, ParamID::drive, 12.0f);
    setParam (*f.processor, ParamID::ceiling, -6.0f);
    processSignal (*f.processor, { sine (6400, 100.0, 48000.0, 0.8f), sine (6400, 100.0, 48000.0, 0.8f) }, 512);
    f.editor->timerCallback();

    const auto& history = f.content().getWaveformHistory();
    ASSERT_EQ (history.writePosition(), 50); // one column per 128 samples
    int clipped = 0;
    // The newest 30 columns: past the latency and the parameter ramps.
    for (int i = orui::WaveformHistory::length - 30; i < orui::WaveformHistory::length; ++i)
    {
        const auto& c = history.fromOldest (i);
        EXPECT_GT (c.beforeMax - c.beforeMin, 0.5f);
        EXPECT_GT (c.afterMax - c.afterMin, 0.5f);
        EXPECT_LE (c.afterMax, 0.51f); // the clipper holds the ceiling
        clipped += c.clip > 0.002f ? 1 : 0;
    }
    EXPECT_GT (clipped, 20);
    EXPECT_EQ (history.fromOldest (0).beforeMax, 0.0f); // older than the program: still empty

    // Audio that played while the editor was closed is not shown by the next one.
    f.editor.reset();
    processSignal (*f.processor, { noise (2560, 0.5f), noise (2560, 0.5f, 2) }, 512);
    f.editor = std::make_unique<OrvanEditor> (*f.processor);
    f.editor->timerCallback();
    EXPECT_EQ (f.content().getWaveformHistory().writePosition(), 0);
}

TEST (Meters, FractionsAndTexts)
{
    EXPECT_NEAR (G::meterFraction (std::pow (10.0f, -24.0f / 20.0f)), 0.5f, 1.0e-5f);
    EXPECT_NEAR (G::meterFraction (std::pow (10.0f, -48.0f / 20.0f)), 0.0f, 1.0e-5f);
    EXPECT_NEAR (G::meterFraction (1.0f), 1.0f, 1.0e-6f);
    EXPECT_EQ (G::meterFraction (1.0e-5f), 0.0f);
    EXPECT_NEAR (G::reductionBarLength (6.0f, 1.0f), 0.5f, 1.0e-6f);
    EXPECT_EQ (G::reductionBarLength (12.0f, 1.0f), 1.0f);

    EXPECT_EQ (orui::loudnessText (-70.0f), "-inf");
    EXPECT_EQ (orui::loudnessText (-69.9f), "-inf");
    EXPECT_EQ (orui::loudnessText (-69.8f), "-69.8");
    EXPECT_EQ (orui::loudnessText (-9.04f), "-9.0");
}

TEST (Meters, RowCaptionsUnitsAndColours)
{
    const PublishedMeters silent (0.0f), over (1.05f), atZero (1.0f);
    const auto cells = orui::meterCells (silent, true);
    const char* units[] = { "dBFS", "dBFS", "dBTP", "dB", "LUFS", "LUFS" };
    for (size_t i = 0; i < cells.size(); ++i)
        EXPECT_STREQ (cells[i].unit, units[i]);
    for (size_t i : { 0u, 1u, 2u, 4u, 5u })
        EXPECT_EQ (cells[i].value, "-inf") << i;
    EXPECT_EQ (juce::String::fromUTF8 (cells[3].caption), juce::String::fromUTF8 ("REDUCCI\xc3\x93N M\xc3\x81X"));
    EXPECT_EQ (juce::String::fromUTF8 (orui::meterCells (silent, false)[3].caption), juce::String::fromUTF8 ("RECORTE M\xc3\x81X"));

    EXPECT_EQ (orui::meterCells (over, true)[2].colour, orui::MeterCell::danger);
    EXPECT_EQ (orui::meterCells (atZero, true)[2].colour, orui::MeterCell::accent);
    EXPECT_EQ (orui::meterCells (over, true)[2].value, "0.4");
}

TEST (Curve, DisplayRangeAndCeilingLines)
{
    EXPECT_NEAR (G::curveDisplayRange (0.0f), 1.6f, 1.0e-6f);
    EXPECT_NEAR (G::curveDisplayRange (-6.0f), 1.3f, 1.0e-6f);
    for (const auto& [ceilingDb, distance] : { std::pair { 0.0f, 64.4f }, std::pair { -6.0f, 39.7f } })
    {
        const G::CurveSettings s { ceilingDb };
        const float c = std::pow (10.0f, ceilingDb / 20.0f);
        EXPECT_NEAR (G::curveCentreY - G::curvePoint (s, 0.0f, c).y, distance, 0.05f) << ceilingDb;
    }
}

TEST (Curve, KneeReadoutAndTheKneeTheEngineUses)
{
    EXPECT_EQ (orui::kneeText (0.35f), "KNEE 35 %");
    G::CurveSettings master { -0.1f, 0.35f, 1.0f, shapeSoft, true };
    auto clipper = master;
    clipper.masterEngine = false;
    EXPECT_EQ (G::curveKnee (master), kneeFromShare (0.35f, 1.0f));
    EXPECT_EQ (G::curveKnee (clipper), 0.35f);
    EXPECT_NE (G::curvePoints (master), G::curvePoints (clipper));

    const auto points = G::curvePoints (master);
    ASSERT_EQ ((int) points.size(), G::curvePointCount);
    EXPECT_NEAR (points.front().x, 846.0f, 1.0e-3f);
    EXPECT_NEAR (points.back().x, 1096.0f, 1.0e-3f);
    EXPECT_NEAR (points[80].y, 229.0f, 1.0e-3f); // through the centre
}

TEST (Curve, ShapesAsTheEngineClips)
{
    // DURO with the clipper engine and no knee: the identity up to the ceiling, then flat.
    const G::CurveSettings hard { -6.0f, 0.0f, 1.0f, shapeHard, false };
    const float c = std::pow (10.0f, -6.0f / 20.0f);
    for (float x : { -1.2f, -0.3f, 0.2f, 0.49f, 0.6f, 1.3f })
        EXPECT_NEAR (G::curveOutput (hard, x), std::clamp (x, -c, c), 1.0e-4f) << x;

    // CINTA bends negative half-waves earlier: asymmetric, lower on the negative side.
    const G::CurveSettings tape { -0.1f, 0.5f, 1.0f, shapeTape, false };
    float largestDifference = 0.0f;
    for (float x = 0.05f; x < 1.6f; x += 0.05f)
    {
        EXPECT_LE (-G::curveOutput (tape, -x), G::curveOutput (tape, x) + 1.0e-6f) << x;
        largestDifference = std::max (largestDifference, G::curveOutput (tape, x) + G::curveOutput (tape, -x));
    }
    EXPECT_GT (largestDifference, 0.02f);

    // The operating point follows the driven peak; tape shows it on the soft curve.
    EXPECT_NEAR (G::operatingPoint (tape, 0.0f).x, 971.0f, 1.0e-3f);
    EXPECT_NEAR (G::operatingPoint (tape, 0.0f).y, 229.0f, 1.0e-3f);
    auto soft = tape;
    soft.shape = shapeSoft;
    EXPECT_EQ (G::operatingPoint (tape, 0.9f), G::operatingPoint (soft, 0.9f));
    EXPECT_EQ (G::operatingPoint (soft, 5.0f).x, 1096.0f); // limited to the display range
}

TEST (Curve, ShapeButtonsSetTheShapeWithOneSnapshot)
{
    const ScopedDataFolder folder;
    EditorFixture f;
    f.editor->applyMenuScale (100);
    for (int shape : { 2, 0, 3 })
    {
        const int depth = f.processor->getSession().getUndoDepth();
        paintEditor (*f.editor);
        const auto button = orui::layout::shapeButton (shape);
        clickAtBase (*f.editor, button.getCentreX(), button.getCentreY());
        EXPECT_EQ (getParam (*f.processor, ParamID::shape), (float) shape);
        EXPECT_EQ (f.processor->getSession().getUndoDepth(), depth + 1);
    }
}

namespace
{
/** The waveform's columns drawn one by one, as rectangles at x = 40 + i × 758 / 760: the reference
    that the scrolled image must look like. */
juce::Image columnsDrawnOneByOne (const orui::WaveformHistory& history, const orui::Theme& t, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (1280 * scale), juce::roundToInt (800 * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    for (int i = 0; i < orui::WaveformHistory::length; ++i)
    {
        const auto& c = history.fromOldest (i);
        const int x = orui::layout::waveformColumnX (i);
        for (const auto& [span, colour] : { std::pair { G::waveformSpan (c.beforeMin, c.beforeMax), orui::withAlpha (t.textDim, 115) },
                                            std::pair { G::waveformSpan (c.afterMin, c.afterMax), t.accent } })
        {
            const int top = (int) span.getStart(), bottom = (int) span.getEnd();
            g.setColour (colour);
            if (bottom > top)
                g.fillRect (x, top, 1, bottom - top);
        }
        if (c.clip > 0.002f)
        {
            g.setColour (orui::withAlpha (t.danger, 204));
            g.fillRect (x, 128, 1, 4);
        }
    }
    return image;
}

juce::Image columnsFromTheImage (orui::WaveformImage& cache, const orui::WaveformHistory& history, const orui::Theme& t, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (1280 * scale), juce::roundToInt (800 * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    cache.draw (g, history, t, scale);
    return image;
}
} // namespace

TEST (Waveform, TheScrolledImageLooksLikeColumnsDrawnOneByOne)
{
    // Columns arrive a few at a time, as the timer brings them; after each step the cached image,
    // which only draws what is new, must show what drawing all 760 would: to the pixel where a base
    // pixel is a whole number of device pixels (between those, it takes the nearest pixels where
    // drawn rectangles would blend two columns at their shared edge).
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> level (0.0f, 1.2f);
    const auto& t = orui::getTheme (0);
    for (float scale : { 1.0f, 2.0f })
    {
        orui::WaveformHistory history;
        orui::WaveformImage cache;
        for (int step = 0; step < 8; ++step)
        {
            const int arrived = step == 5 ? 900 : 1 + step * 7; // once more than the whole history
            for (int k = 0; k < arrived; ++k)
            {
                const float a = level (rng), b = std::min (a, level (rng));
                history.push ({ -a, a, -b, b, a > 1.0f ? a - 1.0f : 0.0f });
            }
            cache.columnsAdded (arrived);
            const auto expected = columnsDrawnOneByOne (history, t, scale);
            const auto drawn = columnsFromTheImage (cache, history, t, scale);
            int different = 0;
            const auto plot = (orui::layout::waveformPlot * scale).getSmallestIntegerContainer();
            for (int y = plot.getY(); y < plot.getBottom(); ++y)
                for (int x = plot.getX(); x < plot.getRight(); ++x)
                    different += expected.getPixelAt (x, y) != drawn.getPixelAt (x, y) ? 1 : 0;
            EXPECT_EQ (different, 0) << "scale " << scale << ", step " << step;
        }
    }
}
