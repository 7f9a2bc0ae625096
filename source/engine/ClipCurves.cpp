#include "engine/ClipCurves.h"

#include "engine/VectorMath.h"

#include <algorithm>
#include <cmath>

namespace orvan
{
namespace
{
    constexpr float silenceFloor = 1e-9f;
    constexpr float rangeFloor = 1e-6f;
    constexpr float tanhSaturation = 20.0f; // tanh is 1 in float well before this

    float softThreshold (float ceiling, float knee) noexcept { return (1.0f - 0.95f * knee) * ceiling; }

    float tapeKnee (bool negative, float knee) noexcept
    {
        return negative ? std::min (1.25f * knee + 0.05f, 1.0f) : 0.8f * knee;
    }

    float hardKneeHalfWidth (float ceiling, float knee) noexcept { return std::max (0.5f * knee * ceiling, rangeFloor); }

    // The curves below are written without branches (both sides computed, one selected) so that
    // the loops over a block vectorise; the single-value functions use the same arithmetic.

    /** tanh (u) for u >= 0 (anything else is treated as 0); never above 1. */
    inline float tanhOfNonNegative (float u) noexcept
    {
        const float v = u > 0.0f ? (u < tanhSaturation ? u : tanhSaturation) : 0.0f;
        return 1.0f - 2.0f / (vectormath::expOfNonNegative (2.0f * v) + 1.0f);
    }

    template <int shape>
    inline float curveAt (const CurveConstants& c, float x) noexcept
    {
        if constexpr (shape == shapeHard)
        {
            const float d = x - c.start;
            const float bent = x - d * d / (4.0f * c.range);
            const float upper = x >= c.ceiling + c.range ? c.ceiling : bent;
            return x <= c.start ? x : upper;
        }
        else
        {
            const float u = (x - c.start) / c.range;
            if constexpr (shape == shapeRound)
            {
                const float bent = c.start + c.range * (u / std::sqrt (1.0f + u * u));
                return x <= c.start ? x : bent;
            }
            else
            {
                // Up to start the tanh term is exactly 0, so the minimum is x. Above it the curve
                // lies under x (tanh u < u), and the minimum holds that through rounding too. It
                // vectorises where a select on x <= start does not (in the AVX2 build).
                return std::min (x, c.start + c.range * tanhOfNonNegative (u));
            }
        }
    }

    inline float gainFor (float magnitude, float clipped) noexcept
    {
        const float gain = clipped / std::max (magnitude, silenceFloor);
        return magnitude <= silenceFloor ? 1.0f : gain;
    }

    /** Gain of one channel clipped on its own (the tape curve bends by polarity). */
    template <int shape>
    inline float channelGain (float magnitude, bool negative, const ClipContext& ctx) noexcept
    {
        if constexpr (shape == shapeTape)
        {
            const CurveConstants c { negative ? ctx.tapeNegative.start : ctx.tapePositive.start,
                                     negative ? ctx.tapeNegative.range : ctx.tapePositive.range, ctx.curve.ceiling };
            return gainFor (magnitude, curveAt<shapeSoft> (c, magnitude));
        }
        else
        {
            return gainFor (magnitude, curveAt<shape> (ctx.curve, magnitude));
        }
    }

    /** The gains for one pair: 1 where the pair is at or below the pass threshold. */
    template <int shape, bool perChannel, bool linked>
    inline void pairGains (float left, float right, const ClipContext& ctx, float& gainL, float& gainR) noexcept
    {
        const float aL = std::abs (left), aR = std::abs (right);
        const float m = std::max (aL, aR);

        // Fully linked, (1 - link) times a channel's own gain is exactly 0: those curves are skipped.
        float gL = 1.0f, gR = 1.0f;
        if constexpr (perChannel)
        {
            gL = channelGain<shape> (aL, left < 0.0f, ctx);
            gR = channelGain<shape> (aR, right < 0.0f, ctx);
        }
        if constexpr (linked)
        {
            constexpr int linkShape = shape == shapeTape ? shapeSoft : shape;
            const float gLink = gainFor (m, curveAt<linkShape> (ctx.curve, m));
            gL = (1.0f - ctx.link) * gL + ctx.link * gLink;
            gR = (1.0f - ctx.link) * gR + ctx.link * gLink;
        }

        // In theory every gain is 1 there; exactly 1 keeps the pair bit-exact whatever rounding
        // the link blend left.
        const bool untouched = m <= ctx.passThreshold;
        gainL = untouched ? 1.0f : gL;
        gainR = untouched ? 1.0f : gR;
    }

    // The gains of a stretch of pairs are worked out first and applied after, so that each loop
    // is straight-line code the compiler vectorises. With a DC balance, stretches end where its
    // chunks end, and the pairs are offset first.
    template <int shape, bool perChannel, bool linked>
    ORVAN_VECTORISED void clipRun (float* left, float* right, int numSamples, ClipContext& context,
                                   ClipDcBalance* balance) noexcept
    {
        const ClipContext ctx = context; // a local copy cannot alias the samples
        constexpr int stretch = ClipDcBalance::chunkLength;
        float gainL[stretch], gainR[stretch], cutL[stretch], cutR[stretch];
        // Peaks are kept per position in the stretch: a running maximum across positions would be
        // a reduction, which the compiler does not vectorise for floats.
        float before[stretch] {}, after[stretch] {};
        float quietPeak = 0.0f; // of the stretches that passed as they were
        for (int start = 0; start < numSamples;)
        {
            int count = std::min (stretch, numSamples - start);
            float* l = left + start;
            float* r = right + start;
            if (balance != nullptr)
            {
                count = std::min (count, balance->toChunkEnd());
                if (! balance->isIdle())
                {
                    const float* offsetL = balance->offsets (0);
                    const float* offsetR = balance->offsets (1);
                    for (int i = 0; i < count; ++i)
                    {
                        l[i] += offsetL[i];
                        r[i] += offsetR[i];
                    }
                }
            }
            // A stretch that stays under the pass threshold passes as it is.
            const float stretchPeak = std::max (vectormath::peakMagnitude (l, count), vectormath::peakMagnitude (r, count));
            if (stretchPeak <= ctx.passThreshold)
            {
                quietPeak = std::max (quietPeak, stretchPeak);
                if (balance != nullptr)
                    balance->advance (count, nullptr, nullptr);
                start += count;
                continue;
            }
            for (int i = 0; i < count; ++i)
            {
                before[i] = std::max (before[i], std::max (std::abs (l[i]), std::abs (r[i])));
                pairGains<shape, perChannel, linked> (l[i], r[i], ctx, gainL[i], gainR[i]);
            }
            for (int i = 0; i < count; ++i)
            {
                const float yl = l[i] * gainL[i], yr = r[i] * gainR[i];
                cutL[i] = l[i] - yl;
                cutR[i] = r[i] - yr;
                l[i] = yl;
                r[i] = yr;
                after[i] = std::max (after[i], std::max (std::abs (yl), std::abs (yr)));
            }
            if (balance != nullptr)
                balance->advance (count, cutL, cutR);
            start += count;
        }
        context.peakBefore = std::max (context.peakBefore, quietPeak);
        context.peakAfter = std::max (context.peakAfter, quietPeak);
        for (int i = 0; i < stretch; ++i)
        {
            context.peakBefore = std::max (context.peakBefore, before[i]);
            context.peakAfter = std::max (context.peakAfter, after[i]);
        }
    }

    template <int shape>
    void clipWithShape (float* left, float* right, int numSamples, ClipContext& ctx, ClipDcBalance* balance) noexcept
    {
        const bool perChannel = ctx.link < 1.0f, linked = ctx.link > 0.001f;
        if (perChannel && linked)
            clipRun<shape, true, true> (left, right, numSamples, ctx, balance);
        else if (perChannel)
            clipRun<shape, true, false> (left, right, numSamples, ctx, balance);
        else
            clipRun<shape, false, true> (left, right, numSamples, ctx, balance);
    }

    constexpr double dcBalanceSeconds = 0.05;
    constexpr float dcBalanceSettled = 1e-9f; // an offset this small, with nothing cut, is none
} // namespace

void ClipDcBalance::setRate (double clipRate) noexcept
{
    keep = std::exp (-1.0 / (dcBalanceSeconds * clipRate));
    // The chunk under way ends here, so that chunks start afresh at the new rate.
    if (filled > 0)
    {
        for (auto& channel : cuts)
            std::fill (channel + filled, channel + chunkLength, 0.0f);
        endChunk();
    }
}

void ClipDcBalance::reset() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        state[ch] = 0.0;
        std::fill (current[ch], current[ch] + chunkLength, 0.0f);
    }
    idle = true;
    cutSomething = false;
    filled = 0;
}

float ClipDcBalance::largestOffset() const noexcept
{
    // With nothing cut the low-pass only decays from its state, and this chunk's offsets are known.
    float largest = (float) std::max (std::abs (state[0]), std::abs (state[1]));
    if (! idle)
        for (int ch = 0; ch < 2; ++ch)
            for (float b : current[ch])
                largest = std::max (largest, std::abs (b));
    return largest;
}

void ClipDcBalance::advance (int count, const float* cutLeft, const float* cutRight) noexcept
{
    count = std::min (count, toChunkEnd()); // callers stop at the chunk's end
    const float* from[2] = { cutLeft, cutRight };
    for (int ch = 0; ch < 2; ++ch)
    {
        float* to = cuts[ch] + filled;
        if (from[ch] == nullptr)
        {
            std::fill (to, to + count, 0.0f);
            continue;
        }
        std::copy (from[ch], from[ch] + count, to);
        cutSomething = cutSomething || vectormath::peakMagnitude (to, count) > 0.0f;
    }
    filled += count;
    if (filled >= chunkLength)
        endChunk();
}

void ClipDcBalance::endChunk() noexcept
{
    filled = 0;
    if (! cutSomething && std::abs (state[0]) < dcBalanceSettled && std::abs (state[1]) < dcBalanceSettled)
    {
        // Nothing left to follow: exactly no offset, so that unclipped material passes bit for bit.
        state[0] = state[1] = 0.0;
        if (! idle)
            for (auto& channel : current)
                std::fill (channel, channel + chunkLength, 0.0f);
        idle = true;
        return;
    }
    for (int ch = 0; ch < 2; ++ch)
    {
        double y = state[ch];
        for (int i = 0; i < chunkLength; ++i)
        {
            y = cuts[ch][i] + (y - cuts[ch][i]) * keep;
            current[ch][i] = (float) y;
        }
        state[ch] = y;
    }
    idle = false;
    cutSomething = false;
}

CurveConstants curveConstants (int shape, float ceiling, float knee) noexcept
{
    if (shape == shapeHard)
    {
        const float w = hardKneeHalfWidth (ceiling, knee);
        return { ceiling - w, w, ceiling };
    }
    const float t = softThreshold (ceiling, knee);
    return { t, std::max (ceiling - t, rangeFloor), ceiling };
}

float clipCurve (float x, float ceiling, float knee, int shape) noexcept
{
    const auto c = curveConstants (shape, ceiling, knee);
    switch (shape)
    {
        case shapeHard: return curveAt<shapeHard> (c, x);
        case shapeRound: return curveAt<shapeRound> (c, x);
        default: return curveAt<shapeSoft> (c, x);
    }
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

ClipContext::ClipContext (int shapeIndex, float kneeAmount, float ceilingGain, float linkAmount) noexcept
    : shape (shapeIndex), link (linkAmount), passThreshold (clipPassThreshold (shapeIndex, ceilingGain, kneeAmount)),
      curve (curveConstants (shapeIndex, ceilingGain, kneeAmount)),
      tapePositive (curveConstants (shapeSoft, ceilingGain, tapeKnee (false, kneeAmount))),
      tapeNegative (curveConstants (shapeSoft, ceilingGain, tapeKnee (true, kneeAmount)))
{
}

void clipBlock (float* left, float* right, int numSamples, ClipContext& ctx, ClipDcBalance* balance) noexcept
{
    switch (ctx.shape)
    {
        case shapeHard: clipWithShape<shapeHard> (left, right, numSamples, ctx, balance); break;
        case shapeRound: clipWithShape<shapeRound> (left, right, numSamples, ctx, balance); break;
        case shapeTape: clipWithShape<shapeTape> (left, right, numSamples, ctx, nullptr); break; // its own DC blocker follows
        default: clipWithShape<shapeSoft> (left, right, numSamples, ctx, balance); break;
    }
}

void clipPair (float& left, float& right, ClipContext& ctx) noexcept
{
    clipBlock (&left, &right, 1, ctx);
}

void TapeDcBlocker::prepare (double sampleRate) noexcept
{
    const double p = std::exp (-2.0 * 3.14159265358979323846 * 6.0 / sampleRate);
    for (auto& f : filters)
        f.c = { 1.0, -1.0, 0.0, -p, 0.0 };
    reset();
}

void TapeDcBlocker::reset() noexcept
{
    for (auto& f : filters)
        f.clear();
}
} // namespace orvan
