// What the editor's timer repaints: only what shows something new, and nothing while nothing moves.
#include "TestHelpers.h"
#include "UiTestHelpers.h"
#include "state/Parameters.h"
#include "ui/Footer.h"
#include "ui/ShownValues.h"
#include "ui/TextFormats.h"

#include <gtest/gtest.h>

using namespace orvan;
using namespace orvan::test;

namespace
{
using Signal = std::vector<std::vector<float>>;

struct RepaintFixture : EditorFixture
{
    RepaintFixture()
    {
        content().setClock ([this] { return juce::Time::getMillisecondCounter() + clockOffset; });
        editor->timerCallback(); // the first tick paints what the new editor shows
    }

    /** One tick after the audio thread published this much program (or nothing). */
    juce::RectangleList<int> tickAfter (int samples = 0)
    {
        if (samples > 0)
            processSignal (*processor, { noise (samples, 0.9f, ++seed), noise (samples, 0.9f, ++seed) }, 512);
        editor->timerCallback(); // drains the waveform and requests the repaints
        return content().takeChanges (0).regions; // nothing changed since the tick itself
    }

    /** What the timer would repaint now, with newColumns just drained. */
    juce::RectangleList<int> changes (int newColumns = 0) { return content().takeChanges (newColumns).regions; }

    juce::uint32 clockOffset = 0;
    unsigned seed = 10;
    const ScopedDataFolder folder;
};

bool covers (const juce::RectangleList<int>& regions, juce::Rectangle<int> area)
{
    return regions.intersectsRectangle (area);
}
} // namespace

TEST (Repaint, NothingMovingMeansNothingRepainted)
{
    RepaintFixture f;
    EXPECT_TRUE (f.changes().isEmpty());
    for (int tick = 0; tick < 30; ++tick) // a second of an idle window
        EXPECT_TRUE (f.tickAfter().isEmpty()) << tick;
}

TEST (Repaint, NewAudioRepaintsTheDisplaysItMovesAndNoMore)
{
    RepaintFixture f;
    processSignal (*f.processor, { noise (1600, 0.9f, 1), noise (1600, 0.9f, 2) }, 512);
    const int columns = f.processor->drainWaveform ([&f] (const WaveformColumn& c) { f.content().getWaveformHistory().push (c); });
    ASSERT_GT (columns, 0);
    const auto regions = f.changes (columns);
    EXPECT_TRUE (covers (regions, orui::repaintArea::waveform));
    EXPECT_TRUE (covers (regions, orui::repaintArea::meterCell (0))); // the input peak rose
    EXPECT_TRUE (covers (regions, orui::repaintArea::outputBars));
    EXPECT_FALSE (regions.containsRectangle (orui::repaintArea::everything));
    EXPECT_FALSE (covers (regions, { 0, 0, 1280, 80 })); // the header
    EXPECT_FALSE (covers (regions, { 0, 718, 1100, 64 })); // the footer up to RESET

    // Once the audio stops, the next tick repaints what fell back and then nothing.
    f.changes();
    EXPECT_TRUE (f.tickAfter().isEmpty());
}

TEST (Repaint, AHoldThatDecaysIsAChangeUntilItReachesItsFloor)
{
    RepaintFixture f;
    setParam (*f.processor, ParamID::glue, 1.0f);
    setParam (*f.processor, ParamID::drive, 12.0f);
    f.content().setOpenPanel (orui::masterPanel);
    for (int tick = 0; tick < 30; ++tick) // a second of loud program: the bands reduce and the columns hold it
        f.tickAfter (1600);
    const Signal silence (2, std::vector<float> (5 * 48000, 0.0f));
    processSignal (*f.processor, silence, 512); // the reductions themselves are 0 again (the limiter recovers slowly)
    ASSERT_GT (f.content().getHeldReductions()[1], 1.0f);

    f.tickAfter(); // the meters' last values
    // Each tick the held reductions fall by 8 %: a change (of the columns and nothing else) whenever
    // what they show moves, until they read 0.0 over empty bars.
    int lastChange = -1;
    for (int tick = 0; tick < 200; ++tick)
    {
        f.content().tickDisplays();
        const auto regions = f.changes();
        if (regions.isEmpty())
            continue;
        lastChange = tick;
        for (const auto& region : regions)
        {
            bool aColumn = false;
            for (int v = 0; v < 4; ++v)
                aColumn = aColumn || region == orui::repaintArea::reductionColumn (v);
            EXPECT_TRUE (aColumn) << region.toString() << " at tick " << tick;
        }
    }
    EXPECT_GT (lastChange, 5);
    EXPECT_LT (lastChange, 150);
    for (float held : f.content().getHeldReductions())
        EXPECT_EQ (orui::reductionText (held), "0.0");
    for (int more = 0; more < 10; ++more)
        EXPECT_TRUE (f.tickAfter().isEmpty()) << more;
}

TEST (Repaint, TheResetConfirmationComesAndGoes)
{
    RepaintFixture f;
    f.content().resetMeters();
    EXPECT_TRUE (covers (f.changes(), orui::layout::resetRepaint));
    EXPECT_TRUE (f.changes().isEmpty()); // still "LISTO ✓"
    f.clockOffset = orui::footer::resetConfirmationMs + 10;
    EXPECT_TRUE (covers (f.changes(), orui::layout::resetRepaint)); // back to "RESET"
    EXPECT_TRUE (f.changes().isEmpty());
}

TEST (Repaint, AParameterChangedElsewhereRepaintsWhatShowsIt)
{
    // Host automation (or a drag): the control and the regions that draw from the parameter.
    RepaintFixture f;
    const struct
    {
        const char* id;
        float value;
        bool everything;
    } cases[] = { { ParamID::ceiling, 0.2f, false }, { ParamID::drive, 0.5f, false }, { ParamID::link, 0.3f, false },
                  { ParamID::air, 0.4f, false }, { ParamID::engine, 0.0f, true } };
    for (const auto& c : cases)
    {
        f.processor->getParameters().getParameter (c.id)->setValueNotifyingHost (c.value);
        const auto changes = f.content().takeChanges (0);
        EXPECT_EQ (changes.parameterIds, juce::StringArray (c.id)) << c.id;
        EXPECT_EQ (changes.regions.containsRectangle (orui::repaintArea::everything), c.everything) << c.id;
        for (const auto& region : orui::regionsShowing (c.id))
            EXPECT_TRUE (changes.regions.containsRectangle (region)) << c.id;
        EXPECT_TRUE (f.content().takeChanges (0).isEmpty()) << c.id;
    }
    EXPECT_TRUE (orui::regionsShowing (ParamID::drive).empty()); // its knob alone

    // A preset chosen elsewhere (a host's own menu, a restored state) renames the bar and moves everything.
    f.processor->getSession().getPresetManager().setCurrentPresetName ("Otro");
    EXPECT_TRUE (f.changes().containsRectangle (orui::repaintArea::everything));
}

namespace
{
/** The content and its controls painted into an image at this scale, clipped to region when given. */
void paintContent (orui::Content& content, juce::Image& image, float scale, juce::Rectangle<int> region = {})
{
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    if (! region.isEmpty())
    {
        g.setColour (juce::Colours::magenta); // whatever the repaint leaves undrawn shows
        g.fillRect (region);
        g.reduceClipRegion (region);
    }
    content.paintEntireComponent (g, false);
}

/** Pixels of a repainted area that differ from a full paint by more than the rasteriser's rounding
    at a clip edge: JUCE blends a shape's edge pixels beside the clip's left edge a step differently,
    and fills the last column before its right edge at 255/256 of the level, so that column is left out. */
int differentPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, int rounding = 1)
{
    int different = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight() - 1; ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const int distance = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                             std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) });
            different += distance > rounding ? 1 : 0;
        }
    return different;
}
} // namespace

TEST (Repaint, ARegionRepaintedAloneLooksAsInAFullPaint)
{
    // The timer repaints parts of the window, and the paint skips what the clip does not reach: each
    // region it can ask for must come out as a paint of the whole window draws it.
    RepaintFixture f;
    setParam (*f.processor, ParamID::drive, 12.0f);
    setParam (*f.processor, ParamID::glue, 1.0f);
    std::vector<juce::Rectangle<int>> regions { orui::repaintArea::waveform, orui::repaintArea::outputBars,
                                                orui::repaintArea::curvePlot, orui::repaintArea::oversamplingText,
                                                orui::layout::resetRepaint };
    for (int i = 0; i < 6; ++i)
        regions.push_back (orui::repaintArea::meterCell (i));
    for (int i = 0; i < 4; ++i)
        regions.push_back (orui::repaintArea::reductionColumn (i));
    for (auto* parameter : static_cast<juce::AudioProcessor&> (*f.processor).getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            for (const auto& region : orui::regionsShowing (ranged->getParameterID()))
                if (region != orui::repaintArea::everything)
                    regions.push_back (region);

    for (int panel : { orui::noPanel, orui::masterPanel })
        for (float scale : { 1.0f, 2.0f })
        {
            f.content().setOpenPanel (panel);
            f.tickAfter (4800); // moving meters, waveform columns and held reductions
            juce::Image full (juce::Image::ARGB, juce::roundToInt (1280 * scale), juce::roundToInt (800 * scale), true);
            paintContent (f.content(), full, scale);
            for (const auto& region : regions)
            {
                auto partial = full.createCopy();
                paintContent (f.content(), partial, scale, region);
                const auto pixels = (region.toFloat() * scale).getSmallestIntegerContainer();
                EXPECT_EQ (differentPixels (partial, full, pixels), 0) << region.toString() << ", panel " << panel << ", scale " << scale;
            }
        }
}

TEST (Repaint, AnyRectangleRepaintedAloneLooksAsInAFullPaint)
{
    // The window system asks for whatever a closed menu or another window uncovered, in the window's
    // own pixels, and the window paints it into an image of just that area: at any scale, any
    // rectangle must come out as a paint of the whole window draws it.
    // Shapes drawn scaled into a smaller image round their edges' coverage a little differently (a
    // few levels at single edge pixels); text a pixel off, or anything left undrawn, is far more.
    constexpr int edgeNoise = 32;
    RepaintFixture f;
    setParam (*f.processor, ParamID::drive, 12.0f);
    f.tickAfter (4800);
    juce::Random random (7);
    for (float scale : { 0.75f, 1.0f, 1.15f })
    {
        const int width = juce::roundToInt (1280 * scale), height = juce::roundToInt (800 * scale);
        const auto paintArea = [&] (juce::Rectangle<int> area) {
            juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
            juce::Graphics g (image);
            g.setOrigin (-area.getPosition());
            g.addTransform (juce::AffineTransform::scale (scale));
            f.content().paintEntireComponent (g, false);
            return image;
        };
        const auto full = paintArea ({ 0, 0, width, height });
        // The preset menu's area, the legend cut through its words, then rectangles anywhere.
        std::vector<juce::Rectangle<int>> regions { (juce::Rectangle<int> (480, 63, 280, 420).toFloat() * scale).toNearestInt(),
                                                    (juce::Rectangle<int> (600, 90, 50, 40).toFloat() * scale).toNearestInt() };
        for (int i = 0; i < 60; ++i)
        {
            const int x = random.nextInt (width - 20), y = random.nextInt (height - 20);
            regions.push_back ({ x, y, 10 + random.nextInt (width - x - 10), 10 + random.nextInt (std::min (300, height - y - 10)) });
        }
        for (const auto& region : regions)
        {
            const auto part = paintArea (region);
            const auto expected = full.getClippedImage (region).createCopy();
            EXPECT_EQ (differentPixels (part, expected, part.getBounds(), edgeNoise), 0) << region.toString() << ", scale " << scale;
        }
    }
}

