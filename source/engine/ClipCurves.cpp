#include "engine/ClipCurves.h"

#include <algorithm>
#include <cmath>

namespace orvan
{
namespace
{
    constexpr float silenceFloor = 1e-9f;
    constexpr float rangeFloor = 1e-6f;

    float softThreshold (float ceiling, float knee) noexcept { return (1.0f - 0.95f * knee) * ceiling; }

    float gainFor (float magnitude, float clipped) noexcept
    {
        return magnitude <= silenceFloor ? 1.0f : clipped / magnitude;
    }

    float tapeKnee (bool negative, float knee) noexcept
    {
        return negative ? std::min (1.25f * knee + 0.05f, 1.0f) : 0.8f * knee;
    }

    float hardKneeHalfWidth (float ceiling, float knee) noexcept { return std::max (0.5f * knee * ceiling, rangeFloor); }
} // namespace

float clipCurve (float x, float ceiling, float knee, int shape) noexcept
{
    if (shape == shapeHard)
    {
        const float w = hardKneeHalfWidth (ceiling, knee);
        if (x <= ceiling - w)
            return x;
        if (x >= ceiling + w)
            return ceiling;
        const float d = x - (ceiling - w);
        return x - d * d / (4.0f * w);
    }

    const float t = softThreshold (ceiling, knee);
    if (x <= t)
        return x;

    const float r = std::max (ceiling - t, rangeFloor);
    const float u = (x - t) / r;
    if (shape == shapeRound)
        return t + r * u / std::sqrt (1.0f + u * u);
    return t + r * std::tanh (u);
}

float tapeCurve (float x, bool negative, float ceiling, float knee) noexcept
{
    return clipCurve (x, ceiling, tapeKnee (negative, knee), shapeSoft);
}

float kneeFromShare (float soft, float clipShareDb) noexcept
{
    const float q = std::max (clipShareDb, 0.05f);
    const float k = (1.0f - std::pow (10.0f, -q / 20.0f)) / 0.95f * (0.8f * soft + 0.6f);
    return std::clamp (k, 0.02f, 1.0f);
}

float clipPassThreshold (int shape, float ceiling, float knee) noexcept
{
    if (shape == shapeHard)
        return ceiling - hardKneeHalfWidth (ceiling, knee);
    const float linked = softThreshold (ceiling, knee);
    if (shape != shapeTape)
        return linked;
    return std::min ({ linked, softThreshold (ceiling, tapeKnee (false, knee)), softThreshold (ceiling, tapeKnee (true, knee)) });
}

namespace
{
    /** Gain of one channel clipped on its own (the tape curve bends by polarity). */
    float channelGain (float magnitude, bool negative, const ClipContext& ctx) noexcept
    {
        const float clipped = ctx.shape == shapeTape ? tapeCurve (magnitude, negative, ctx.ceiling, ctx.knee)
                                                     : clipCurve (magnitude, ctx.ceiling, ctx.knee, ctx.shape);
        return gainFor (magnitude, clipped);
    }
} // namespace

void clipPair (float& left, float& right, ClipContext& ctx) noexcept
{
    const float aL = std::abs (left), aR = std::abs (right);
    const float m = std::max (aL, aR);
    ctx.peakBefore = std::max (ctx.peakBefore, m);

    if (m <= ctx.passThreshold) // every gain would be exactly 1
    {
        ctx.peakAfter = std::max (ctx.peakAfter, m);
        return;
    }

    // Fully linked, (1 - link) times a channel's own gain is exactly 0: those curves are skipped.
    float gL = 1.0f, gR = 1.0f;
    if (ctx.link < 1.0f)
    {
        gL = channelGain (aL, left < 0.0f, ctx);
        gR = channelGain (aR, right < 0.0f, ctx);
    }

    if (ctx.link > 0.001f)
    {
        const int linkShape = ctx.shape == shapeTape ? shapeSoft : ctx.shape;
        const float gLink = gainFor (m, clipCurve (m, ctx.ceiling, ctx.knee, linkShape));
        gL = (1.0f - ctx.link) * gL + ctx.link * gLink;
        gR = (1.0f - ctx.link) * gR + ctx.link * gLink;
    }

    left *= gL;
    right *= gR;
    ctx.peakAfter = std::max (ctx.peakAfter, std::max (std::abs (left), std::abs (right)));
}

void TapeDcBlocker::prepare (double sampleRate) noexcept
{
    const double p = std::exp (-2.0 * 3.14159265358979323846 * 6.0 / sampleRate);
    for (auto& f : filters)
    {
        f.c = { 1.0, -1.0, 0.0, -p, 0.0 };
        f.clear();
    }
}
} // namespace orvan
