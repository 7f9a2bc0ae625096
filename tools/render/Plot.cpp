/*
 * Draws a render's loudness and peak-reduction picture and stages it as a PNG. drawPlot fills a
 * fixed-size image with a title block, a short-term loudness panel (input, output and an optional
 * target) above a peak-reduction panel, marks where the output's true peak passes the ceiling, and
 * a time axis. Axes turns timeline points and values into pixels for both panels. truePeakOvers
 * counts the same points the marks show, and stagePlot encodes the image into a StagedFile and
 * finishes it, leaving the commit to its caller.
 */
#include "Plot.h"

#include "RenderFailure.h"
#include "Report.h"
#include "state/SettingsFiles.h"

#include "BinaryData.h"

#include <cmath>
#include <mutex>

namespace orvan::render
{
namespace
{
    // Colours of a dark meter, the output in the accent of the editor's default theme.
    const juce::Colour background { 0xff15171c }, panel { 0xff1d2027 }, grid { 0xff343843 }, label { 0xffa9afbd },
        titleColour { 0xffeef0f4 }, inputColour { 0xff7d8596 }, outputColour { 0xff38d1c2 }, targetColour { 0xfff2c14e },
        reductionColour { 0xffe8734a }, overColour { 0xffff3b4e };

    // Sizes are in pixels: the margins hold value labels on the left and the unit on the right,
    // and each axis strip holds the time labels or the legend below a panel.
    constexpr float margin = 64.0f, titleHeight = 76.0f, gapBetweenPanels = 34.0f, axisHeight = 34.0f;
    // The loudness panel takes 68% of the shared height and the reduction panel the other 32%.
    constexpr float loudnessShare = 0.68f; // of the height both panels share
    // The loudness panel always spans 36 LU with a grid line every 6 LU, which gives seven lines
    // from its top down.
    constexpr double loudnessSpanLu = 36.0, gridStepLu = 6.0;
    constexpr float overToleranceDb = 0.01f; // rounding of the ceiling itself is no over
    // Caps the grid lines of a panel whose span and step would ask for more.
    constexpr int maxGridLines = 100;

    juce::Typeface::Ptr typefaceOf (const char* data, int size)
    {
        return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    }
    juce::Font regularFont (float height)
    {
        // The typeface is made once, on first use, from the embedded font data and shared by every
        // later call.
        static const auto typeface = typefaceOf (OrvanBinary::Poppins_400Regular_ttf, OrvanBinary::Poppins_400Regular_ttfSize);
        return juce::Font (typeface).withHeight (height);
    }
    juce::Font mediumFont (float height)
    {
        static const auto typeface = typefaceOf (OrvanBinary::Poppins_500Medium_ttf, OrvanBinary::Poppins_500Medium_ttfSize);
        return juce::Font (typeface).withHeight (height);
    }

    juce::String timeText (double seconds)
    {
        // The time is rounded to whole seconds before splitting, so 125.6 s shows 2:06; minutes
        // are not carried into hours, so 3700 s shows 61:40.
        const int whole = (int) std::round (seconds);
        return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
    }

    /** A step between time labels that leaves about eight of them. */
    double timeStep (double seconds)
    {
        // Takes the first step giving at most eight intervals: for 100 s, a step of 10 gives ten
        // and is skipped, while 15 gives 6.7, with labels at 0, 15 … 90.
        for (double step : { 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0 })
            if (seconds / step <= 8.0)
                return step;
        // Past 4800 s even a step of 600 leaves more than eight intervals, and 1200 is used
        // whatever the length.
        return 1200.0;
    }

    /** Where the points go across and a value goes down a panel. */
    struct Axes
    {
        juce::Rectangle<float> area;
        size_t points;
        double top, bottom; // values at the panel's top and bottom

        // The first point sits on the left edge and the last on the right; the max keeps a single
        // point from dividing by zero.
        float x (size_t point) const { return area.getX() + area.getWidth() * (float) point / (float) std::max<size_t> (1, points - 1); }
        float y (double value) const
        {
            // Values outside the panel are clamped to its edge, so a silent -inf point lies on the
            // bottom line. top may be the smaller number: with top 0 and bottom 6, a value of 3
            // gives t = 0.5, the middle, so reduction hangs downward.
            const double t = (top - std::clamp (value, std::min (top, bottom), std::max (top, bottom))) / (top - bottom);
            return area.getY() + (float) t * area.getHeight();
        }
    };

    juce::Path lineThrough (const std::vector<float>& values, const Axes& axes)
    {
        // Builds one sub-path joining the points in order; no values give an empty path.
        juce::Path path;
        for (size_t p = 0; p < values.size(); ++p)
        {
            const juce::Point<float> at { axes.x (p), axes.y (values[p]) };
            if (p == 0)
                path.startNewSubPath (at);
            else
                path.lineTo (at);
        }
        return path;
    }

    void drawPanel (juce::Graphics& g, const Axes& axes, double step, const juce::String& unit)
    {
        g.setColour (panel);
        g.fillRect (axes.area);
        g.setFont (regularFont (13.0f));
        const double low = std::min (axes.top, axes.bottom), high = std::max (axes.top, axes.bottom);
        // A non-finite range or a step that is not positive leaves the panel filled but with no
        // grid and no unit.
        if (! std::isfinite (low) || ! std::isfinite (high) || ! (step > 0.0))
            return;
        // With the loudness panel running from -6 down to -42 at a 6 LU step, 36 / 6 + 1 gives 7
        // lines.
        const int lines = (int) std::min ((high - low) / step + 1.0, (double) maxGridLines);
        for (int line = 0; line < lines; ++line)
        {
            // Lines start at the first multiple of step at or above the low end: a low of -40 with
            // step 6 starts at -36.
            const double v = std::ceil (low / step) * step + line * step;
            const float y = axes.y (v);
            g.setColour (grid);
            g.drawHorizontalLine ((int) std::round (y), axes.area.getX(), axes.area.getRight());
            g.setColour (label);
            g.drawText (juce::String ((int) std::round (v)), juce::Rectangle<float> (0.0f, y - 9.0f, margin - 10.0f, 18.0f),
                        juce::Justification::centredRight);
        }
        g.drawText (unit, juce::Rectangle<float> (axes.area.getRight() + 8.0f, axes.area.getY() - 9.0f, margin - 12.0f, 18.0f),
                    juce::Justification::centredLeft);
    }

    void drawTimeAxis (juce::Graphics& g, const Axes& axes)
    {
        // The span is the point count times the seconds each point covers.
        const double seconds = (double) axes.points * ProgramAnalyzer::secondsPerPoint;
        const double step = timeStep (seconds);
        g.setFont (regularFont (13.0f));
        // The small tolerance keeps the last label when the span is a whole multiple of the step.
        for (double t = 0.0; t <= seconds + 1e-9; t += step)
        {
            // Time runs over the panel's whole width; the max only guards a zero span.
            const float x = axes.area.getX() + axes.area.getWidth() * (float) (t / std::max (seconds, 1e-9));
            g.setColour (grid);
            g.drawVerticalLine ((int) std::round (x), axes.area.getBottom(), axes.area.getBottom() + 6.0f);
            g.setColour (label);
            g.drawText (timeText (t), juce::Rectangle<float> (x - 30.0f, axes.area.getBottom() + 8.0f, 60.0f, 18.0f),
                        juce::Justification::centred);
        }
    }

    void drawLegend (juce::Graphics& g, juce::Rectangle<float> area, const std::vector<std::pair<juce::String, juce::Colour>>& items)
    {
        g.setFont (regularFont (13.0f));
        float x = area.getX();
        for (const auto& [text, colour] : items)
        {
            g.setColour (colour);
            g.fillRect (x, area.getCentreY() - 1.5f, 18.0f, 3.0f);
            g.setColour (label);
            // Each item advances by its swatch, its text width and a gap, so the items sit in one
            // row.
            const float width = (float) g.getCurrentFont().getStringWidth (text) + 12.0f;
            g.drawText (text, juce::Rectangle<float> (x + 24.0f, area.getY(), width, area.getHeight()), juce::Justification::centredLeft);
            x += 24.0f + width + 14.0f;
        }
    }

    /** Each point replaced by the largest and the mean value of its second (ten points): drum hits
        take most off the peaks in one window and little in the next, so the raw points only flicker. */
    std::pair<std::vector<float>, std::vector<float>> perSecond (const std::vector<float>& values)
    {
        constexpr size_t pointsPerSecond = 10;
        std::vector<float> largest (values.size()), mean (values.size());
        // Points are taken in blocks of ten from the start; the last block may be shorter and its
        // mean divides by its own count, so 3 points of 2, 4 and 6 dB get a largest of 6 and a
        // mean of 4.
        for (size_t start = 0; start < values.size(); start += pointsPerSecond)
        {
            const size_t end = std::min (values.size(), start + pointsPerSecond);
            // The largest starts at 0, so a block of only negative values shows 0.
            float top = 0.0f, sum = 0.0f;
            for (size_t p = start; p < end; ++p)
            {
                top = std::max (top, values[p]);
                sum += values[p];
            }
            for (size_t p = start; p < end; ++p)
            {
                largest[p] = top;
                mean[p] = sum / (float) (end - start);
            }
        }
        return { largest, mean };
    }

    // Shows one decimal: -14.03 becomes "-14.0 LUFS".
    juce::String dbText (double value, const char* unit) { return juce::String (value, 1) + " " + unit; }
} // namespace

namespace
{
    /** The true peak over which a point counts as an over of the ceiling. */
    float overThreshold (const Measurements& m) { return std::pow (10.0f, (m.ceilingDb + overToleranceDb) / 20.0f); }
} // namespace

int truePeakOvers (const Measurements& m)
{
    // Counts timeline points, not samples, above the ceiling plus its tolerance: with a -1 dBTP
    // ceiling the threshold is 10^(-0.99/20), about 0.892.
    int overs = 0;
    for (float peak : m.timeline.outputTruePeak)
        overs += peak > overThreshold (m) ? 1 : 0;
    return overs;
}

juce::Image drawPlot (const Measurements& m, const juce::String& title, std::optional<double> targetLufs)
{
    // JUCE's software renderer keeps one glyph cache for all threads and draws a cached glyph outside
    // the cache's lock, while another thread may be making that slot into another glyph: the plots
    // of a batch, rendered side by side, are drawn one at a time.
    static std::mutex drawing;
    const std::lock_guard<std::mutex> oneAtATime (drawing);

    // An RGB image, cleared when made, on the software renderer whose glyph cache the lock guards.
    juce::Image picture (juce::Image::RGB, PlotSize::width, PlotSize::height, true, juce::SoftwareImageType());
    juce::Graphics g (picture);
    g.fillAll (background);

    const auto& t = m.timeline;
    // Both series share one horizontal scale, set by the longer one; at least two points keep the
    // x step defined.
    const size_t points = std::max<size_t> (2, std::max (t.inputShortTermLufs.size(), t.outputShortTermLufs.size()));
    const float width = (float) PlotSize::width - 2.0f * margin;
    // Whatever height remains after the title, the gap and the two axis strips is split between
    // the panels.
    const float panelsHeight = (float) PlotSize::height - titleHeight - gapBetweenPanels - 2.0f * axisHeight;
    const juce::Rectangle<float> loudnessArea { margin, titleHeight, width, panelsHeight * loudnessShare };
    // The reduction panel starts below the loudness panel's axis strip and the gap.
    const juce::Rectangle<float> reductionArea { margin, loudnessArea.getBottom() + axisHeight + gapBetweenPanels, width,
                                                 panelsHeight * (1.0f - loudnessShare) };

    // Title: the file and what became of it.
    g.setColour (titleColour);
    g.setFont (mediumFont (18.0f));
    // The title shares its row with the version line, which is drawn right-aligned after it.
    g.drawText (title, juce::Rectangle<float> (margin, 8.0f, width, 24.0f), juce::Justification::centredLeft);
    g.setColour (label);
    g.setFont (regularFont (13.0f));
    g.drawText ("integrated " + dbText (m.input.integratedLufs, "LUFS") + " -> " + dbText (m.output.integratedLufs, "LUFS")
                    + "    true peak " + dbText (m.output.truePeakDb(), "dBTP") + "    loudness range "
                    + dbText (m.input.loudnessRangeLu, "LU") + " -> " + dbText (m.output.loudnessRangeLu, "LU"),
                juce::Rectangle<float> (margin, 30.0f, width, 20.0f), juce::Justification::centredLeft);
    // What made it, so that the picture alone says how to make the file again.
    g.drawText ("ORVAN " ORVAN_VERSION_STRING "    " + juce::String (juce::roundToInt (m.sampleRate)) + " Hz    " + formatName (m.format)
                    + (bitsOf (m.format) == 16 ? (m.dither == Dither::tpdf ? ", TPDF dither" : ", no dither") : juce::String())
                    + (m.gainOnly ? "    gain only" : juce::String()),
                juce::Rectangle<float> (margin, 8.0f, width, 24.0f), juce::Justification::centredRight);
    // The final true lets an overlong settings text end in an ellipsis rather than spill over.
    g.drawText ("settings: " + changedSettingsText (m.settings), juce::Rectangle<float> (margin, 50.0f, width, 20.0f),
                juce::Justification::centredLeft, true);

    // Short-term loudness, the top of the scale just over the loudest point.
    float loudest = -70.0f;
    // Non-finite points such as -inf are skipped; the scale starts from -70 when nothing louder is
    // found.
    for (const auto* series : { &t.inputShortTermLufs, &t.outputShortTermLufs })
        for (float v : *series)
            loudest = std::isfinite (v) ? std::max (loudest, v) : loudest;
    if (targetLufs)
        loudest = std::max (loudest, (float) *targetLufs);
    // The top is the loudest point plus 2 LU, rounded up to a multiple of 6 and never above 0: a
    // loudest of -9.3 gives -7.3, so the top is -6 and the bottom -42.
    const double top = std::min (0.0, std::ceil ((loudest + 2.0) / gridStepLu) * gridStepLu);
    const Axes loudness { loudnessArea, points, top, top - loudnessSpanLu };
    drawPanel (g, loudness, gridStepLu, "LUFS");
    // Clipping to the panel between save and restore keeps the curves and target line out of the
    // margins while later drawing stays unclipped.
    g.saveState();
    g.reduceClipRegion (loudnessArea.toNearestInt());
    if (targetLufs)
    {
        const float y = loudness.y (*targetLufs);
        const float dashes[] = { 8.0f, 6.0f };
        g.setColour (targetColour);
        // The dashes are 8 pixels on and 6 off, 1.5 pixels thick.
        g.drawDashedLine ({ loudnessArea.getX(), y, loudnessArea.getRight(), y }, dashes, 2, 1.5f);
    }
    g.setColour (inputColour);
    g.strokePath (lineThrough (t.inputShortTermLufs, loudness), juce::PathStrokeType (1.6f));
    g.setColour (outputColour);
    // The output is drawn last and thicker, so it lies on top of the input.
    g.strokePath (lineThrough (t.outputShortTermLufs, loudness), juce::PathStrokeType (2.0f));
    g.restoreState();
    std::vector<std::pair<juce::String, juce::Colour>> legend { { "input short-term", inputColour },
                                                                { "output short-term", outputColour } };
    if (targetLufs)
        legend.push_back ({ "target " + dbText (*targetLufs, "LUFS"), targetColour });
    // The legend sits in the strip under the loudness panel, where the reduction panel has its
    // time labels instead.
    drawLegend (g, { loudnessArea.getX(), loudnessArea.getBottom() + 26.0f, width, 18.0f }, legend);

    // Peak reduction, hanging from the top of its panel.
    float deepest = 0.0f;
    for (float v : t.reductionDb)
        deepest = std::isfinite (v) ? std::max (deepest, v) : deepest;
    // The depth is rounded up to a multiple of 3 dB and is at least 6: a deepest of 7.2 dB gives
    // 9, with a grid every 3 dB; past 12 dB the grid steps by 6.
    const double depth = std::max (6.0, std::ceil (deepest / 3.0) * 3.0);
    // With a top of 0 and a bottom of depth, more reduction reaches further down.
    const Axes reduction { reductionArea, points, 0.0, depth };
    drawPanel (g, reduction, depth > 12.0 ? 6.0 : 3.0, "dB");
    if (! t.reductionDb.empty())
    {
        const auto [largest, mean] = perSecond (t.reductionDb);
        juce::Path area = lineThrough (largest, reduction);
        // Closing the largest curve along the top edge fills the area between no reduction and the
        // most in each second.
        area.lineTo (reduction.x (largest.size() - 1), reductionArea.getY());
        area.lineTo (reductionArea.getX(), reductionArea.getY());
        area.closeSubPath();
        g.setColour (reductionColour.withAlpha (0.45f));
        g.fillPath (area);
        g.setColour (reductionColour);
        g.strokePath (lineThrough (mean, reduction), juce::PathStrokeType (1.6f));
    }

    // True-peak overs of the ceiling, as marks across both panels.
    g.setColour (overColour);
    // Each over is a 2-pixel mark through both panels; the loudness axes give its x, since both
    // panels share their width and point count.
    for (size_t p = 0; p < t.outputTruePeak.size(); ++p)
        if (t.outputTruePeak[p] > overThreshold (m))
            g.fillRect (juce::Rectangle<float> (loudness.x (p) - 1.0f, loudnessArea.getY(), 2.0f,
                                                reductionArea.getBottom() - loudnessArea.getY()));
    const int overs = truePeakOvers (m);
    g.setFont (regularFont (13.0f));
    // The caption takes the over colour when there is any over.
    g.setColour (overs > 0 ? overColour : label);
    g.drawText ("peak reduction by clipper and limiter: most in each second (area), mean (line), at most " + dbText (m.peakReductionDb, "dB") + "    "
                    + (overs > 0 ? juce::String (overs) + " true-peak overs of the ceiling"
                                 : "no true-peak over of the ceiling (" + dbText (m.ceilingDb, "dBTP") + ")"),
                juce::Rectangle<float> (margin, reductionArea.getY() - 24.0f, width, 18.0f), juce::Justification::centredLeft);
    // Only the reduction panel gets a time axis, beneath it.
    drawTimeAxis (g, reduction);
    return picture;
}

std::unique_ptr<StagedFile> stagePlot (const juce::Image& picture, const juce::File& file, const juce::String& shownName)
{
    auto staged = std::make_unique<StagedFile> (file, "the picture '" + shownName + "'");
    {
        // The stream lives only in this inner block, so it is closed before the staged file is
        // finished.
        auto stream = staged->openStream();
        juce::PNGImageFormat png;
        // A failed encode throws before finish, and the staged file goes out of scope with its
        // unique_ptr.
        if (! png.writeImageToStream (picture, *stream))
            throw Failure { "cannot write the picture '" + shownName + "'" };
    }
    // The file is finished but not committed: the caller puts it in place.
    staged->finish();
    return staged;
}
} // namespace orvan::render
