#include "TestHelpers.h"
#include "engine/ClipCurves.h"
#include "engine/RefinedClipper.h"
#include "state/Parameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace orvan;

TEST (ClipCurve, EdgeValues)
{
    struct Case
    {
        int shape;
        float knee, x, expected, tolerance;
    };
    const Case cases[] = {
        { shapeHard, 0.0f, 1.5f, 1.0f, 1e-6f },  { shapeHard, 0.0f, 0.5f, 0.5f, 0.0f },
        { shapeHard, 1.0f, 0.5f, 0.5f, 0.0f },   { shapeHard, 1.0f, 1.0f, 0.875f, 1e-6f },
        { shapeHard, 1.0f, 1.5f, 1.0f, 1e-6f },  { shapeSoft, 0.35f, 0.6f, 0.6f, 0.0f },
        { shapeSoft, 0.0f, 1.5f, 1.0f, 1e-6f },  { shapeRound, 0.0f, 1.5f, 1.0f, 1e-6f },
        { shapeSoft, 0.35f, 0.6675f, 0.6675f, 1e-6f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (clipCurve (c.x, 1.0f, c.knee, c.shape), c.expected, c.tolerance)
            << "shape " << c.shape << " knee " << c.knee << " x " << c.x;
}

TEST (ClipCurve, SoftShapesNeverExceedTheCeiling)
{
    for (float ceiling : { 0.25f, 1.0f })
        for (float knee : { 0.0f, 0.35f, 1.0f })
            for (int shape = 0; shape < 3; ++shape)
                for (int i = 0; i <= 20000; ++i)
                {
                    const float x = ceiling * 100.0f * (float) i / 20000.0f;
                    const float y = clipCurve (x, ceiling, knee, shape);
                    // With knee 0 the curve's 1e-6 range floor is the only overshoot.
                    const float limit = knee == 0.0f ? ceiling + 1e-6f : ceiling;
                    ASSERT_LE (y, limit) << shape << " " << knee << " " << x;
                    ASSERT_LE (y, x + 1e-7f);
                }
}

TEST (ClipCurve, RoundStaysBelowSoftAboveTheSharedThreshold)
{
    const float knee = 0.35f, t = (1.0f - 0.95f * knee);
    EXPECT_EQ (clipCurve (t, 1.0f, knee, shapeRound), clipCurve (t, 1.0f, knee, shapeSoft));
    for (float x = t + 0.01f; x < 5.0f; x += 0.01f)
        ASSERT_LT (clipCurve (x, 1.0f, knee, shapeRound), clipCurve (x, 1.0f, knee, shapeSoft)) << x;
}

TEST (ClipCurve, TapeBendsNegativeHalfWavesEarlier)
{
    const float knee = 0.5f;
    // positive threshold (1 - 0.95 * 0.4) = 0.62, negative (1 - 0.95 * 0.675) = 0.35875
    EXPECT_EQ (tapeCurve (0.62f, false, 1.0f, knee), 0.62f);
    EXPECT_LT (tapeCurve (0.63f, false, 1.0f, knee), 0.63f);
    EXPECT_EQ (tapeCurve (0.3587f, true, 1.0f, knee), 0.3587f);
    EXPECT_LT (tapeCurve (0.37f, true, 1.0f, knee), 0.37f);
}

TEST (ClipCurve, KneeFromShare)
{
    EXPECT_FLOAT_EQ (kneeFromShare (0.0f, 0.0f), 0.02f);
    EXPECT_FLOAT_EQ (kneeFromShare (1.0f, 0.05f), 0.02f);
    EXPECT_FLOAT_EQ (kneeFromShare (0.5f, 0.0f), kneeFromShare (0.5f, 0.05f));
    EXPECT_NEAR (kneeFromShare (0.5f, 6.0f), 0.525f, 0.002f);
    EXPECT_LE (kneeFromShare (1.0f, 6.0f), 1.0f);
}

namespace
{
/** The curves as plain formulas with the library's tanh, for checking the vectorised ones. */
double referenceCurve (double x, double ceiling, double knee, int shape)
{
    if (shape == shapeHard)
    {
        const double w = std::max (0.5 * knee * ceiling, 1e-6);
        if (x <= ceiling - w)
            return x;
        if (x >= ceiling + w)
            return ceiling;
        const double d = x - (ceiling - w);
        return x - d * d / (4.0 * w);
    }
    const double t = (1.0 - 0.95 * knee) * ceiling;
    if (x <= t)
        return x;
    const double r = std::max (ceiling - t, 1e-6);
    const double u = (x - t) / r;
    return t + r * (shape == shapeRound ? u / std::sqrt (1.0 + u * u) : std::tanh (u));
}

double referenceGain (double magnitude, double clipped) { return magnitude <= 1e-9 ? 1.0 : clipped / magnitude; }

/** One pair through the clip operation, written out from its description. */
std::pair<double, double> referenceClip (double left, double right, int shape, double knee, double ceiling, double link)
{
    auto channelGain = [&] (double x) {
        const double a = std::abs (x);
        if (shape != shapeTape)
            return referenceGain (a, referenceCurve (a, ceiling, knee, shape));
        const double tapeKnee = x < 0.0 ? std::min (1.25 * knee + 0.05, 1.0) : 0.8 * knee;
        return referenceGain (a, referenceCurve (a, ceiling, tapeKnee, shapeSoft));
    };
    const double m = std::max (std::abs (left), std::abs (right));
    const double linked = referenceGain (m, referenceCurve (m, ceiling, knee, shape == shapeTape ? shapeSoft : shape));
    const double gL = (1.0 - link) * channelGain (left) + link * linked;
    const double gR = (1.0 - link) * channelGain (right) + link * linked;
    return { left * gL, right * gR };
}
} // namespace

TEST (ClipCurve, SoftCurveFollowsTanhToFloatPrecision)
{
    for (float ceiling : { 0.25f, 1.0f })
        for (float knee : { 0.02f, 0.35f, 1.0f })
            for (int i = 0; i <= 200000; ++i)
            {
                const float x = ceiling * 40.0f * (float) i / 200000.0f;
                ASSERT_NEAR (clipCurve (x, ceiling, knee, shapeSoft), referenceCurve (x, ceiling, knee, shapeSoft), 3e-7 * ceiling)
                    << knee << " " << x;
            }
}

TEST (ClipOperation, BlockMatchesTheCurvesAndPassesQuietPairsExactly)
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> level (-3.0f, 3.0f);
    constexpr int length = 1000; // not a multiple of any internal stretch
    for (int shape = 0; shape < 4; ++shape)
        for (float link : { 0.0f, 0.0005f, 0.3f, 1.0f })
        {
            const float knee = 0.5f, ceiling = 0.8f;
            std::vector<float> left (length), right (length);
            for (int i = 0; i < length; ++i)
            {
                const float scale = i % 3 == 0 ? 0.2f : 1.0f; // plenty of pairs under the threshold
                left[(size_t) i] = scale * level (rng);
                right[(size_t) i] = i % 7 == 0 ? 0.0f : scale * level (rng);
            }
            const auto inL = left, inR = right;
            ClipContext c { shape, knee, ceiling, link };
            clipBlock (left.data(), right.data(), length, c);

            float peakIn = 0.0f, peakOut = 0.0f;
            for (size_t i = 0; i < (size_t) length; ++i)
            {
                const float m = std::max (std::abs (inL[i]), std::abs (inR[i]));
                peakIn = std::max (peakIn, m);
                peakOut = std::max ({ peakOut, std::abs (left[i]), std::abs (right[i]) });
                if (m <= c.passThreshold)
                {
                    ASSERT_EQ (left[i], inL[i]);
                    ASSERT_EQ (right[i], inR[i]);
                    continue;
                }
                const double effectiveLink = link > 0.001f ? link : 0.0;
                const auto [refL, refR] = referenceClip (inL[i], inR[i], shape, knee, ceiling, effectiveLink);
                ASSERT_NEAR (left[i], refL, 1e-6) << "shape " << shape << " link " << link << " at " << i;
                ASSERT_NEAR (right[i], refR, 1e-6) << "shape " << shape << " link " << link << " at " << i;
            }
            EXPECT_EQ (c.peakBefore, peakIn);
            EXPECT_EQ (c.peakAfter, peakOut);
        }
}

TEST (ClipOperation, StereoLink)
{
    // Link 1: the silent channel stays silent and the loud one is clipped as if alone.
    ClipContext linked { shapeSoft, 0.35f, 1.0f, 1.0f };
    float l = 3.0f, r = 0.0f;
    clipPair (l, r, linked);
    EXPECT_NEAR (l, clipCurve (3.0f, 1.0f, 0.35f, shapeSoft), 1e-6f);
    EXPECT_EQ (r, 0.0f);

    // Link shares the loud channel's gain with a quiet one.
    auto clipWithLink = [] (float link) {
        ClipContext c { shapeHard, 0.0f, 1.0f, link };
        float a = 2.0f, b = 0.5f;
        clipPair (a, b, c);
        return b;
    };
    EXPECT_EQ (clipWithLink (0.001f), 0.5f);
    EXPECT_NEAR (clipWithLink (0.0011f), 0.5f * (1.0f - 0.0011f * 0.5f), 1e-6f);
    EXPECT_NEAR (clipWithLink (1.0f), 0.25f, 1e-6f);
}

TEST (ClipOperation, PeaksAndActivity)
{
    ClipContext c { shapeHard, 0.0f, 1.0f, 0.0f };
    float l = 2.0f, r = -0.5f;
    clipPair (l, r, c);
    EXPECT_FLOAT_EQ (c.peakBefore, 2.0f);
    EXPECT_NEAR (c.peakAfter, 1.0f, 1e-6f);
    EXPECT_TRUE (c.clippingActive());

    ClipContext quiet { shapeHard, 0.0f, 1.0f, 0.0f };
    float a = 0.5f, b = 0.5f;
    clipPair (a, b, quiet);
    EXPECT_FALSE (quiet.clippingActive());
}

TEST (ClipOperation, MidSideWithMonoInputPeaksAtHalfTheCeiling)
{
    // L = R = M: M is clipped at half the ceiling and decoding gives M + 0 in both channels. The
    // clipper's own peaks say so exactly; the output, band-limited after the clipper, peaks there too
    // but for the ringing of that band limit.
    using namespace orvan::test;
    const double sr = 48000.0;
    auto p = makeProcessor (sr);
    setNeutral (*p);
    setParam (*p, ParamID::engine, 1.0f); // its clip meter reads the clipper's own peaks
    setParam (*p, ParamID::clipshare, 6.0f);
    setParam (*p, ParamID::glue, 0.0f);
    setParam (*p, ParamID::ms, 1.0f);
    setParam (*p, ParamID::drive, 12.0f);
    const auto x = sine (48000, 1000.0, sr, 0.2f);
    const auto out = processSignal (*p, { x, x }, 512);
    EXPECT_EQ (out[0], out[1]);
    EXPECT_LE (peakOf (out[0], 24000), 0.5f * 1.1f);
    EXPECT_GT (peakOf (out[0], 24000), 0.49f);
    // Nothing reaches the limiter 6 dB over the ceiling; M peaks at 0.8 and leaves the clipper at 0.5.
    EXPECT_NEAR (p->getMeters().clipReductionDb(), 20.0f * std::log10 (0.8f / 0.5f), 0.1f);
}

TEST (TapeDcBlocker, RemovesTheOffsetOfAnAsymmetricSine)
{
    using namespace orvan::test;
    const double sr = 48000.0;
    TapeDcBlocker blocker;
    blocker.prepare (sr);
    const auto x = sine (3 * 48000, 100.0, sr, 2.0f);
    double rawMean = 0.0, blockedMean = 0.0;
    float peak = 0.0f;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const float a = std::abs (x[i]);
        const float clipped = std::copysign (tapeCurve (a, x[i] < 0.0f, 1.0f, 0.5f), x[i]);
        const float y = blocker.process (0, clipped);
        if (i >= x.size() - 48000)
        {
            rawMean += clipped;
            blockedMean += y;
            peak = std::max (peak, std::abs (y));
        }
    }
    rawMean /= 48000.0;
    blockedMean /= 48000.0;
    EXPECT_GT (std::abs (rawMean), 1e-3); // the tape curve does create an offset
    EXPECT_LT (std::abs (blockedMean), 1e-4 * peak);
}

namespace
{
/** The refined clipper done the long way: every sample interpolated to the finer rate, every one
    clipped, what was taken brought back through the same filter and taken from the delayed input. */
std::vector<std::vector<float>> clipEverySampleFiner (const std::vector<std::vector<float>>& u, int factor, double rate,
                                                      double baseRate, ClipContext context)
{
    const auto h = RefinedClipper::designInterpolator (factor, baseRate / 2.0 / (rate * factor));
    const int n = (int) u[0].size(), length = (int) h.size(), delay = (length - 1) / factor;
    std::vector<std::vector<float>> fine (2, std::vector<float> ((size_t) (n * factor), 0.0f)), out (u);
    for (int ch = 0; ch < 2; ++ch)
        for (int j = 0; j < n * factor; ++j)
            for (int k = 0; k < length; ++k)
                if ((j - k) % factor == 0 && j - k >= 0)
                    fine[(size_t) ch][(size_t) j] += h[(size_t) k] * u[(size_t) ch][(size_t) ((j - k) / factor)];
    auto clipped = fine;
    clipBlock (clipped[0].data(), clipped[1].data(), n * factor, context);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
        {
            double taken = 0.0;
            for (int k = 0; k < length; ++k)
                if (factor * i - k >= 0)
                    taken += h[(size_t) k] / factor * (fine[(size_t) ch][(size_t) (factor * i - k)] - clipped[(size_t) ch][(size_t) (factor * i - k)]);
            out[(size_t) ch][(size_t) i] = (i >= delay ? u[(size_t) ch][(size_t) (i - delay)] : 0.0f) - (float) taken;
        }
    return out;
}
} // namespace

// Only the stretches that can reach the curve are taken to the finer rate; the rest is provably
// untouched there. So the result must be what clipping every sample at the finer rate gives.
TEST (RefinedClipper, EqualsClippingEverySampleAtTheFinerRate)
{
    struct Case
    {
        int factor;
        double rate, baseRate;
        int shape;
        float knee, loud;
        double lowHz, highHz;
    };
    // The last: high tones whose samples stay under a hard ceiling while the waveform between them
    // goes over it, which only the interpolator's bound sees coming.
    const Case cases[] = { { 4, 192000.0, 48000.0, shapeSoft, 0.35f, 1.6f, 3000.0, 7100.0 },
                           { 4, 176400.0, 44100.0, shapeHard, 0.0f, 1.6f, 3000.0, 7100.0 },
                           { 4, 192000.0, 96000.0, shapeRound, 0.5f, 1.6f, 3000.0, 7100.0 },
                           { 2, 384000.0, 192000.0, shapeSoft, 0.1f, 1.6f, 3000.0, 7100.0 },
                           { 4, 192000.0, 48000.0, shapeHard, 0.0f, 1.02f, 19000.0, 21500.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.factor) + "x at " + juce::String (c.rate));
        const int n = 3000;
        // Quiet stretches, then loud ones that clip: both kinds of stretch and their borders.
        std::vector<std::vector<float>> u (2, std::vector<float> ((size_t) n));
        for (int i = 0; i < n; ++i)
        {
            const float level = (i / 400) % 2 == 0 ? 0.2f : c.loud;
            u[0][(size_t) i] = level * (float) std::sin (2.0 * M_PI * c.lowHz * i / c.rate);
            u[1][(size_t) i] = level * (float) std::sin (2.0 * M_PI * c.highHz * i / c.rate + 1.0);
        }
        const ClipContext context (c.shape, c.knee, 1.0f, 1.0f);
        const auto expected = clipEverySampleFiner (u, c.factor, c.rate, c.baseRate, context);

        RefinedClipper refined;
        refined.prepare (c.rate, c.baseRate, c.factor, 256);
        ClipDcBalance still; // at an endless time constant its offsets never move from 0
        still.setRate (1e300);
        auto out = u;
        ClipContext ctx = context;
        for (int start = 0; start < n; start += 256)
        {
            const int count = std::min (256, n - start);
            refined.process (out[0].data() + start, out[1].data() + start, count, ctx, still);
        }
        ASSERT_EQ (still.largestOffset(), 0.0f);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                ASSERT_NEAR (out[(size_t) ch][(size_t) i], expected[(size_t) ch][(size_t) i], 1e-5f) << ch << " " << i;
        EXPECT_GE (ctx.peakBefore, c.loud * 0.99f);
        EXPECT_LE (ctx.peakAfter, 1.0f);
    }
}
