// The waveform, the meter row, the output bars and the transfer curve: the numbers they draw.
#include "TestHelpers.h"
#include "UiTestHelpers.h"
#include "engine/ClipCurves.h"
#include "state/Parameters.h"
#include "ui/DisplayGeometry.h"
#include "ui/Regions.h"
#include "ui/TextFormats.h"

#include <gtest/gtest.h>

#include <cmath>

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
    EXPECT_EQ (orui::kneeText (0.35f), "KNEE 35%");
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
        const int depth = f.processor->getUndoDepth();
        paintEditor (*f.editor);
        const auto button = orui::layout::shapeButton (shape);
        clickAtBase (*f.editor, button.getCentreX(), button.getCentreY());
        EXPECT_EQ (getParam (*f.processor, ParamID::shape), (float) shape);
        EXPECT_EQ (f.processor->getUndoDepth(), depth + 1);
    }
}
