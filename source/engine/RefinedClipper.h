#pragma once

#include "engine/ClipCurves.h"

#include <array>
#include <vector>

namespace orvan
{
/** The clipper at a rate raised again, refineFactor times the oversampler's, only where it clips.

    A stretch of the oversampled signal whose neighbourhood stays under the curve's pass threshold,
    with the interpolator's overshoot, passes untouched; only around the peaks is the signal
    interpolated to the finer rate (a Kaiser-windowed sinc that keeps every original sample), clipped
    there, and what the clipper took brought back to the oversampled rate through the same filter and
    subtracted from the signal, delayed to match: y = u (delayed) - decimate (u' - clip (u')). Less of
    what the clipper makes folds back into the audible band, at the cost of the finer rate only where
    it is needed; nothing that is not clipped is changed. */
class RefinedClipper
{
public:
    /** rate: the oversampled rate it works at; baseRate: the rate of the band it carries (a half
        band of baseRate / 2). Allocates. */
    void prepare (double rate, double baseRate, int refineFactor, int maxBlockSize);
    void reset() noexcept;

    /** Samples (at the oversampled rate) by which the result trails its input: even, whole. */
    int getDelaySamples() const noexcept { return delay; }
    int getRefineFactor() const noexcept { return factor; }

    /** Clips a block in place, with the peaks and the DC balance's offsets of the clip operation. */
    void process (float* left, float* right, int numSamples, ClipContext& context, ClipDcBalance& balance) noexcept;

    /** The interpolator for a factor and the fraction of the finer rate its band fills: a Kaiser
        windowed sinc of refineFactor × delay + 1 taps whose every refineFactor-th tap but the
        centre is zero. */
    static std::vector<float> designInterpolator (int refineFactor, double bandFraction);

private:
    /** One stretch of `count` samples at `at`: finer only where its neighbourhood reaches the threshold. */
    void clipStretch (int at, int count, ClipContext& context, ClipDcBalance& balance) noexcept;
    void interpolate (int channel, int at, int count, float* fine) const noexcept;
    void decimateResidual (int channel, int numSamples, float* out) const noexcept;

    int factor = 1, delay = 0;
    std::vector<float> taps; // the interpolator (centre 1); decimation uses them over factor
    std::vector<std::vector<float>> phases; // phase p: taps[p + factor * m], m = 0..
    float overshootBound = 1.0f; // no interpolated sample exceeds the inputs' peak times this
    // Per channel: delay past inputs then the block (offset by the DC balance), and the residual at
    // the finer rate: taps - 1 past values then the block's.
    std::array<std::vector<float>, 2> inputs, residuals;
    std::vector<float> fineLeft, fineRight;
    int sinceResidual = 0; // finer samples since the last one that was not zero (capped)
    float quietBound = 0.0f; // the current block's peak with the offsets: under it, no stretch is clipped
};
} // namespace orvan
