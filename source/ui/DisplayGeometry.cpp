/*
 * Converts levels, gains and tone responses into base-coordinate positions for the waveform,
 * meters, transfer curve and tone plot. The curve functions share one display range taken from the
 * ceiling, so curveX and curveY map -range..+range onto the same plot on both axes. curvePoints
 * and operatingPoint both place their points through curvePoint. The clipper and tone maths are
 * the engine's own functions, so the plot follows the engine's curves.
 */
#include "ui/DisplayGeometry.h"

#include "engine/ClipCurves.h"
#include "engine/DspMath.h"
#include "engine/ToneStage.h"

#include <cmath>

namespace orui::geometry
{
namespace
{
    constexpr float curveLeft = 846.0f, curveWidth = 250.0f;
    constexpr float meterFloorDb = -48.0f;
    constexpr float reductionFullScaleDb = 12.0f;
    constexpr float toneSampleRate = 48000.0f, toneRangeDb = 9.0f;

    // Maps -range..+range onto 846..1096: with range 1.3, input -1.3 gives 846, 0 gives 971 and
    // 1.3 gives 1096.
    float curveX (float input, float range)
    {
        return (input + range) / (2.0f * range) * curveWidth + curveLeft;
    }

    // Output +range lands 103 pixels above the centre line at y 126, and -range lands 103 below
    // it; larger outputs go past the plot.
    float curveY (float output, float range)
    {
        return curveCentreY - output / range * curveHalfHeight;
    }
} // namespace

juce::Range<float> waveformSpan (float minimum, float maximum)
{
    // The top comes from the maximum because y grows downward: maximum 1 and minimum -1 give 149.8
    // to 309.2.
    return { waveformCentreY - maximum * waveformPixelsPerUnit, waveformCentreY - minimum * waveformPixelsPerUnit + 1.0f };
}

float waveformCeilingOffset (float ceilingDb)
{
    return waveformPixelsPerUnit * orvan::dbToGain (ceilingDb);
}

float meterFraction (float gain)
{
    // The negated comparison makes NaN, zero and negative gains give 0 as well, and none of them
    // reaches gainToDb.
    if (! (gain > 1.0e-5f))
        return 0.0f;
    // Example: -24 dB gives (-24 + 48) / 48 = 0.5; gains above 0 dBFS give more than 1.
    return (orvan::gainToDb (gain) - meterFloorDb) / -meterFloorDb;
}

float reductionBarLength (float reductionDb, float fullLength)
{
    // 6 dB on a 200-pixel bar gives 100; negative reductions give 0, and anything past 12 dB stays
    // at full length.
    return juce::jlimit (0.0f, fullLength, fullLength * reductionDb / reductionFullScaleDb);
}

float curveDisplayRange (float ceilingDb)
{
    // A ceiling gain of 0.5 would give 0.8, so the 1.3 floor keeps the axes from shrinking below
    // that.
    return std::max (1.3f, 1.6f * orvan::dbToGain (ceilingDb));
}

float curveKnee (const CurveSettings& s)
{
    return s.masterEngine ? orvan::kneeFromShare (s.soft, s.clipShareDb) : s.soft;
}

float curveOutput (const CurveSettings& s, float input)
{
    // The curve sees only the magnitude and the sign is put back afterwards, so non-tape shapes
    // come out odd-symmetric; tape also receives the sign.
    const float c = orvan::dbToGain (s.ceilingDb), knee = curveKnee (s), magnitude = std::abs (input);
    const float out = s.shape == orvan::shapeTape ? orvan::tapeCurve (magnitude, input < 0.0f, c, knee)
                                                  : orvan::clipCurve (magnitude, c, knee, s.shape);
    return input < 0.0f ? -out : out;
}

juce::Point<float> curvePoint (const CurveSettings& s, float input, float output)
{
    const float range = curveDisplayRange (s.ceilingDb);
    return { curveX (input, range), curveY (output, range) };
}

std::vector<juce::Point<float>> curvePoints (const CurveSettings& s)
{
    const float range = curveDisplayRange (s.ceilingDb);
    std::vector<juce::Point<float>> points;
    points.reserve (curvePointCount);
    for (int i = 0; i < curvePointCount; ++i)
    {
        // The points are evenly spaced: i 0 gives -range, i 80 gives 0 and i 160 gives +range.
        const float x = 2.0f * range * (float) i / (float) (curvePointCount - 1) - range;
        points.push_back (curvePoint (s, x, curveOutput (s, x)));
    }
    return points;
}

juce::Point<float> operatingPoint (const CurveSettings& s, float drivenPeak)
{
    // Only the upper end is limited, so a peak past the display range sits on the plot's right
    // edge.
    const float level = std::min (drivenPeak, curveDisplayRange (s.ceilingDb));
    const int shape = s.shape == orvan::shapeTape ? orvan::shapeSoft : s.shape;
    return curvePoint (s, level, orvan::clipCurve (level, orvan::dbToGain (s.ceilingDb), curveKnee (s), shape));
}

float toneX (float f)
{
    // 20 Hz maps to 664 and 20 kHz to 1206, three decades over 542 pixels; 200 Hz lands at about
    // 844.7.
    return std::log10 (f / 20.0f) / 3.0f * 542.0f + 664.0f;
}

float toneY (float db)
{
    // The value is limited to plus or minus 9 dB: +9 gives y 158 and -9 gives 388.
    return toneZeroY - juce::jlimit (-toneRangeDb, toneRangeDb, db) / toneRangeDb * 115.0f;
}

float toneResponseDb (const ToneCurveSettings& s, float f)
{
    const orvan::ToneSettings tone { s.balance, s.lowDb, s.midDb, s.highDb, s.air };
    return (float) orvan::toneResponseDb (tone, f, toneSampleRate);
}

std::vector<juce::Point<float>> tonePoints (const ToneCurveSettings& s)
{
    std::vector<juce::Point<float>> points;
    points.reserve (tonePointCount);
    for (int i = 0; i < tonePointCount; ++i)
    {
        // Log spacing: i 0 gives 20 Hz, i 100 about 632 Hz and i 200 gives 20 kHz.
        const float f = 20.0f * std::pow (1000.0f, (float) i / (float) (tonePointCount - 1));
        points.push_back ({ toneX (f), toneY (toneResponseDb (s, f)) });
    }
    return points;
}
} // namespace orui::geometry
