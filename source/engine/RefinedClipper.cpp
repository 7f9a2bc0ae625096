#include "engine/RefinedClipper.h"

#include "engine/Kaiser.h"
#include "engine/VectorMath.h"

#include <algorithm>
#include <cmath>

namespace orvan
{
namespace
{
    constexpr double stopbandDb = 90.0;
    constexpr double pi = 3.14159265358979323846;
} // namespace

std::vector<float> RefinedClipper::designInterpolator (int refineFactor, double bandFraction)
{
    // The band ends at bandFraction of the finer rate; its first image starts at 1 / refineFactor
    // minus that. A sinc cut midway, at half the oversampled rate, keeps every original sample.
    const double beta = kaiserBeta (stopbandDb);
    const int minimumLength = kaiserLength (stopbandDb, 1.0 / refineFactor - 2.0 * bandFraction);
    int halfDelay = 1; // the delay at the oversampled rate is 2 × halfDelay: even, so the centre is an original sample
    while (2 * refineFactor * halfDelay + 1 < minimumLength)
        ++halfDelay;
    const int length = 2 * refineFactor * halfDelay + 1, centre = length / 2;
    std::vector<float> h ((size_t) length);
    for (int k = 0; k < length; ++k)
    {
        const double t = (double) (k - centre) / refineFactor;
        const double r = (double) (k - centre) / centre;
        const double sinc = k == centre ? 1.0 : std::sin (pi * t) / (pi * t);
        const bool zero = k != centre && (k - centre) % refineFactor == 0;
        h[(size_t) k] = zero ? 0.0f : (float) (sinc * kaiserWindow (r, beta));
    }
    return h;
}

void RefinedClipper::prepare (double rate, double baseRate, int refineFactor, int maxBlockSize)
{
    factor = std::max (1, refineFactor);
    taps = factor == 1 ? std::vector<float> { 1.0f } : designInterpolator (factor, baseRate / 2.0 / (rate * factor));
    delay = ((int) taps.size() - 1) / factor;

    phases.assign ((size_t) factor, {});
    overshootBound = 0.0f;
    for (int p = 0; p < factor; ++p)
    {
        float sum = 0.0f;
        for (size_t k = (size_t) p; k < taps.size(); k += (size_t) factor)
        {
            phases[(size_t) p].push_back (taps[k]);
            sum += std::abs (taps[k]);
        }
        overshootBound = std::max (overshootBound, sum);
    }
    overshootBound *= 1.0001f; // and the sums' rounding

    for (auto& channel : inputs)
        channel.assign ((size_t) (delay + maxBlockSize), 0.0f);
    for (auto& channel : residuals)
        channel.assign (taps.size() - 1 + (size_t) (factor * maxBlockSize), 0.0f);
    fineLeft.assign ((size_t) ClipDcBalance::chunkLength, 0.0f);
    fineRight.assign ((size_t) ClipDcBalance::chunkLength, 0.0f);
    reset();
}

void RefinedClipper::reset() noexcept
{
    for (auto* lines : { &inputs, &residuals })
        for (auto& line : *lines)
            std::fill (line.begin(), line.end(), 0.0f);
    sinceResidual = (int) taps.size();
}

ORVAN_VECTORISED void RefinedClipper::interpolate (int channel, int at, int count, float* fine) const noexcept
{
    // Finer sample factor × i + p from the inputs up to position i, a phase at a time.
    const float* u = inputs[(size_t) channel].data() + delay + at;
    float sums[ClipDcBalance::chunkLength];
    for (int p = 0; p < factor; ++p)
    {
        const auto& h = phases[(size_t) p];
        std::fill (sums, sums + count, 0.0f);
        for (size_t m = 0; m < h.size(); ++m)
        {
            const float c = h[m];
            const float* x = u - (int) m;
            for (int i = 0; i < count; ++i)
                sums[i] += c * x[i];
        }
        for (int i = 0; i < count; ++i)
            fine[factor * i + p] = sums[i];
    }
}

void RefinedClipper::clipStretch (int at, int count, ClipContext& context, ClipDcBalance& balance) noexcept
{
    float* u[2] = { inputs[0].data() + delay, inputs[1].data() + delay };
    if (! balance.isIdle())
        for (int ch = 0; ch < 2; ++ch)
        {
            const float* offsets = balance.offsets (ch); // at the finer rate
            for (int i = 0; i < count; ++i)
                u[ch][at + i] += offsets[factor * i];
        }

    // The finer samples of the stretch come from the inputs back to `delay` before it; the block's
    // peak bounds them first, so that a quiet block skips the stretches' own peaks.
    float reach = quietBound;
    if (reach * overshootBound > context.passThreshold)
    {
        reach = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            reach = std::max (reach, vectormath::peakMagnitude (u[ch] + at - delay, count + delay));
    }
    const int fineCount = factor * count;
    float* residualL = residuals[0].data() + taps.size() - 1 + (size_t) (factor * at);
    float* residualR = residuals[1].data() + taps.size() - 1 + (size_t) (factor * at);
    if (reach * overshootBound <= context.passThreshold)
    {
        std::fill (residualL, residualL + fineCount, 0.0f);
        std::fill (residualR, residualR + fineCount, 0.0f);
        balance.advance (fineCount, nullptr, nullptr);
        sinceResidual = std::min (sinceResidual + fineCount, (int) taps.size());
        return;
    }

    interpolate (0, at, count, residualL);
    interpolate (1, at, count, residualR);
    std::copy (residualL, residualL + fineCount, fineLeft.begin());
    std::copy (residualR, residualR + fineCount, fineRight.begin());
    clipBlock (fineLeft.data(), fineRight.data(), fineCount, context);
    for (int j = 0; j < fineCount; ++j)
    {
        residualL[j] -= fineLeft[(size_t) j];
        residualR[j] -= fineRight[(size_t) j];
    }
    balance.advance (fineCount, residualL, residualR);
    sinceResidual = 0;
}

void RefinedClipper::decimateResidual (int channel, int numSamples, float* out) const noexcept
{
    // out[i] = sum over k of taps[k] / factor × residual[factor × i - k]: what was taken, back at the
    // oversampled rate, through the interpolator's filter once more.
    const float* r = residuals[(size_t) channel].data() + taps.size() - 1;
    const float scale = 1.0f / (float) factor;
    const int length = (int) taps.size();
    for (int i = 0; i < numSamples; ++i)
    {
        float sum = 0.0f;
        for (int k = 0; k < length; ++k)
            sum += taps[(size_t) k] * r[factor * i - k];
        out[i] -= sum * scale;
    }
}

void RefinedClipper::process (float* left, float* right, int numSamples, ClipContext& context, ClipDcBalance& balance) noexcept
{
    if (factor == 1)
    {
        clipBlock (left, right, numSamples, context, &balance);
        return;
    }
    float* io[2] = { left, right };
    for (int ch = 0; ch < 2; ++ch)
        std::copy (io[ch], io[ch] + numSamples, inputs[(size_t) ch].begin() + delay);

    // The block's peak, the offsets' largest reach included, bounds every stretch of it.
    float blockPeak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        blockPeak = std::max (blockPeak, vectormath::peakMagnitude (inputs[(size_t) ch].data(), delay + numSamples));
    context.peakBefore = std::max (context.peakBefore, blockPeak); // below the threshold these pass as they are
    context.peakAfter = std::max (context.peakAfter, std::min (blockPeak, context.passThreshold));
    quietBound = blockPeak + balance.largestOffset();

    // What was taken before this block still reaches into it while the filter remembers it.
    bool taken = sinceResidual < (int) taps.size();
    for (int at = 0; at < numSamples;)
    {
        // Stretches end where the DC balance's chunks end, counted at the finer rate.
        const int count = std::min (numSamples - at, std::max (1, balance.toChunkEnd() / factor));
        clipStretch (at, count, context, balance);
        taken = taken || sinceResidual == 0;
        at += count;
    }

    // The output: the inputs `delay` back, less what was taken wherever any of it is near.
    for (int ch = 0; ch < 2; ++ch)
    {
        std::copy (inputs[(size_t) ch].begin(), inputs[(size_t) ch].begin() + numSamples, io[ch]);
        if (taken)
            decimateResidual (ch, numSamples, io[ch]);
    }

    const size_t fineBlock = (size_t) (factor * numSamples);
    for (int ch = 0; ch < 2; ++ch)
    {
        auto& u = inputs[(size_t) ch];
        std::copy (u.begin() + numSamples, u.begin() + numSamples + delay, u.begin());
        auto& r = residuals[(size_t) ch];
        std::copy (r.begin() + (long) fineBlock, r.begin() + (long) (fineBlock + taps.size() - 1), r.begin());
    }
}
} // namespace orvan
