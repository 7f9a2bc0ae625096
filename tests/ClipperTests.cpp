#include "TestHelpers.h"
#include "engine/ClipCurves.h"
#include "state/Parameters.h"

#include <gtest/gtest.h>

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
    using namespace orvan::test;
    auto p = makeProcessor (192000.0);
    setNeutral (*p);
    setParam (*p, ParamID::ms, 1.0f);
    setParam (*p, ParamID::drive, 12.0f);
    const auto x = sine (48000, 1000.0, 192000.0, 0.9f);
    const auto out = processSignal (*p, { x, x }, 512);
    // L = R = M: M is clipped at half the ceiling, decoding gives M + 0.
    EXPECT_LE (peakOf (out[0], 24000), 0.5f + 1e-5f);
    EXPECT_GT (peakOf (out[0], 24000), 0.49f);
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
