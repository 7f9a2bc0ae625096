#pragma once

#include "engine/Biquad.h"

#include <algorithm>
#include <cmath>

namespace orvan
{
enum ClipShape
{
    shapeHard = 0, // "Duro"
    shapeSoft = 1, // "Suave"
    shapeRound = 2, // "Redondo"
    shapeTape = 3 // "Cinta"
};

/** Clipped magnitude of x >= 0 against ceiling c with knee k (0..1); memoryless, single precision. */
float clipCurve (float x, float ceiling, float knee, int shape) noexcept;

/** The tape curve: the soft curve with a knee that bends negative half-waves earlier and harder. */
float tapeCurve (float x, bool negative, float ceiling, float knee) noexcept;

/** Knee used by the Master Limpio engine: wider as the clipper's share of the work grows. */
float kneeFromShare (float soft, float clipShareDb) noexcept;

/** Largest magnitude that every curve of the clip operation passes unchanged. */
float clipPassThreshold (int shape, float ceiling, float knee) noexcept;

/** One curve's constants, worked out once per block. */
struct CurveConstants
{
    float start = 0.0f; // the curve is the identity up to here
    float range = 1.0f; // soft shapes: from start to the ceiling; hard: half the knee's width
    float ceiling = 1.0f;
};

CurveConstants curveConstants (int shape, float ceiling, float knee) noexcept;

/** Everything the clip operation needs for one block, plus the peaks it measures. */
struct ClipContext
{
    ClipContext (int shapeIndex, float kneeAmount, float ceilingGain, float linkAmount) noexcept;

    int shape = shapeSoft;
    float link = 1.0f;
    float passThreshold = 0.0f; // pairs at or below it leave the clipper untouched
    CurveConstants curve; // the linked curve; also each channel's, except for tape
    CurveConstants tapePositive, tapeNegative; // tape's per-channel curves, by polarity
    float peakBefore = 0.0f;
    float peakAfter = 0.0f;

    /** True when the block's clipping removed more than about 0.03 dB. */
    bool clippingActive() const noexcept { return peakBefore > 1.003f * peakAfter; }
};

/** Keeps the symmetric curves from leaving DC. Clipping cuts an asymmetric waveform more on one side,
    so what it cuts has a mean, and the output the opposite one. The clipper adds to its input an
    offset that follows what it cuts through a one-pole low-pass of 50 ms, y = clip (x + b) with
    b = lowPass (x + b - y), which moves the clipping until the output has none. The output never
    leaves the ceiling, and nothing is offset while nothing has been clipped. The low-pass runs a
    chunk of chunkLength samples behind, so that the clipping of a chunk does not wait on itself;
    chunks are counted from reset, so the result does not depend on block sizes. */
class ClipDcBalance
{
public:
    static constexpr int chunkLength = 64;

    /** The rate the clipper runs at (the oversampled rate); keeps the offsets, ends the chunk under way. */
    void setRate (double clipRate) noexcept;
    void reset() noexcept;

    /** Samples to the end of the current chunk (1..chunkLength). */
    int toChunkEnd() const noexcept { return chunkLength - filled; }
    /** True while every offset of the current chunk is 0. */
    bool isIdle() const noexcept { return idle; }
    /** A channel's offsets for the rest of the current chunk. */
    const float* offsets (int channel) const noexcept { return current[channel] + filled; }
    /** No offset until the next cut is larger than this. */
    float largestOffset() const noexcept;

    /** count samples of the chunk were clipped, cutting these amounts (input less output) from each
        channel; nullptr where nothing was cut. */
    void advance (int count, const float* cutLeft, const float* cutRight) noexcept;

private:
    void endChunk() noexcept;

    double keep = 1.0; // per sample
    double state[2] {};
    float current[2][chunkLength] {}; // the offsets in use in this chunk
    float cuts[2][chunkLength] {}; // what this chunk has cut so far
    bool idle = true, cutSomething = false;
    int filled = 0;
};

/** Clips one stereo pair in place (with stereo link) and updates the context's peaks. */
void clipPair (float& left, float& right, ClipContext& context) noexcept;

/** Clips a block of stereo pairs in place; the same result as clipPair on each pair in turn, unless a
    DC balance (for the symmetric shapes) offsets them. */
void clipBlock (float* left, float* right, int numSamples, ClipContext& context, ClipDcBalance* balance = nullptr) noexcept;

/** Removes the DC offset the asymmetric tape curve leaves: a 6 Hz first-order high-pass per channel. */
class TapeDcBlocker
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    float process (int channel, float x) noexcept { return (float) filters[channel].process (x); }

private:
    Biquad filters[2];
};
} // namespace orvan
