/*
 * Above 50 kHz, adds to the clipped signal the part above roughly 24 kHz of what clipping changed.
 * Here "what clipping changed" is the unclipped input, run through the selected oversampler's
 * response, less the clipped output. Above the cutoff the output then follows the unclipped
 * response, and the cost is a delay of half the FIR's length. prepare designs a Kaiser-windowed
 * sinc and sizes history lines that carry length − 1 samples between blocks. Each process call
 * takes the block before and after clipping. Filtering turns off once quietAfter samples have
 * passed with no clip.
 */
#include "engine/ClipResidualFilter.h"

#include "engine/FirRun.h"
#include "engine/Kaiser.h"
#include "engine/VectorMath.h"

#include <algorithm>
#include <cmath>

namespace orvan
{
namespace
{
    // At or below this rate prepare leaves no taps and a latency of 0.
    constexpr double activeAboveHz = 50000.0;
    // The band of the oversampler's first half-band stage at 48 kHz: transition 0.06 of 96 kHz around 24 kHz.
    constexpr double passHz = 21120.0, stopHz = 26880.0, stopbandDb = 70.0;
    constexpr int run = 32;
} // namespace

std::vector<float> ClipResidualFilter::designLowPass (double sampleRate)
{
    const double pi = 3.14159265358979323846;
    const double beta = kaiserBeta (stopbandDb);
    // The transition is given as a fraction of the rate: at 96 kHz, (26880 − 21120) / 96000 =
    // 0.06.
    int length = kaiserLength (stopbandDb, (stopHz - passHz) / sampleRate);
    // An odd length puts the centre tap at a whole-sample delay of half = length/2.
    length += length % 2 == 0 ? 1 : 0;
    const int half = length / 2;
    // The cutoff sits midway at 24000 Hz, which is 0.25 cycles per sample at 96 kHz.
    const double cutoff = (passHz + stopHz) / 2.0 / sampleRate; // cycles per sample
    std::vector<double> h ((size_t) length);
    double sum = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const int m = i - half;
        const double r = (double) m / half;
        // The centre tap uses the sinc's limit of 2·cutoff, which avoids dividing by m = 0.
        const double sinc = m == 0 ? 2.0 * cutoff : std::sin (2.0 * pi * cutoff * m) / (pi * m);
        h[(size_t) i] = sinc * kaiserWindow (r, beta);
        sum += h[(size_t) i];
    }
    std::vector<float> taps ((size_t) length);
    for (int i = 0; i < length; ++i)
        taps[(size_t) i] = (float) (h[(size_t) i] / sum); // unit gain at DC
    return taps;
}

void ClipResidualFilter::prepare (double sampleRate, int maxBlockSize,
                                  const std::array<HalfBandOversampler, oversamplingSlots>& oversamplers)
{
    lowPass.clear();
    latency = 0;
    if (sampleRate <= activeAboveHz)
        return;

    lowPass = designLowPass (sampleRate);
    latency = (int) lowPass.size() / 2;
    residualTail = 0;
    for (size_t slot = 1; slot < oversamplers.size(); ++slot)
    {
        responses[slot].prepare (oversamplers[slot], maxBlockSize);
        // Slot 0 has no response. residualTail is twice the largest stage latency, rounded up,
        // plus 2: the residual is still computed for this many samples after the last clip.
        residualTail = std::max (residualTail, 2 * (int) std::ceil (oversamplers[slot].getLatencyInSamples()) + 2);
    }
    // Filtering lasts a full filter length beyond the residual tail, so the zeros written
    // afterwards fill the FIR's history before it is bypassed.
    quietAfter = residualTail + (int) lowPass.size();
    // The run extra samples let the last, partial run of 32 read past numSamples within the line.
    const auto size = lowPass.size() - 1 + (size_t) maxBlockSize + run;
    for (auto* lines : { &residuals, &outputs })
        for (auto& line : *lines)
            line.assign (size, 0.0f);
    for (auto& channel : unclipped)
        channel.assign ((size_t) maxBlockSize, 0.0f);
    reset();
}

void ClipResidualFilter::reset() noexcept
{
    for (auto* lines : { &residuals, &outputs })
        for (auto& line : *lines)
            std::fill (line.begin(), line.end(), 0.0f);
    for (auto& r : responses)
        r.reset();
    // Starting as if long quiet means nothing is filtered until a clip arrives.
    sinceClipped = quietAfter;
}

void ClipResidualFilter::selectOversampler (int newIndex) noexcept
{
    index = newIndex;
    // A newly picked response starts from cleared state. Index 0 uses the clip input as it is.
    if (isActive() && index > 0)
        responses[(size_t) index].reset();
}

ORVAN_VECTORISED void ClipResidualFilter::process (const float* const* clipInput, float* const* clipped, int numSamples,
                                                   bool clippedNow) noexcept
{
    if (! isActive())
        return;
    if (clippedNow)
        sinceClipped = 0;
    const bool residualWanted = sinceClipped < residualTail;
    const bool filtering = sinceClipped < quietAfter;
    const int length = (int) lowPass.size(), past = length - 1;

    // x': the block through the oversampler's response, kept current even when it is not wanted.
    for (int ch = 0; ch < 2; ++ch)
        std::copy (clipInput[ch], clipInput[ch] + numSamples, unclipped[(size_t) ch].begin());
    if (index > 0)
        responses[(size_t) index].process (unclipped[0].data(), unclipped[1].data(), numSamples, residualWanted);

    for (int ch = 0; ch < 2; ++ch)
    {
        float* r = residuals[(size_t) ch].data();
        float* y = outputs[(size_t) ch].data();
        // New samples land after the past samples carried over from the previous block.
        std::copy (clipped[ch], clipped[ch] + numSamples, y + past);
        const float* expected = unclipped[(size_t) ch].data();
        for (int i = 0; i < numSamples; ++i)
            r[past + i] = residualWanted ? expected[i] - y[past + i] : 0.0f;

        if (filtering)
        {
            float sums[run];
            for (int start = 0; start < numSamples; start += run)
            {
                fir::symmetricRun<run> (r + start, lowPass.data(), length, sums);
                const int count = std::min (run, numSamples - start);
                for (int i = 0; i < count; ++i)
                {
                    const int at = start + i + latency;
                    // This is y + r − LP(r), taken at the centre tap so the sample lines up with
                    // the FIR's delay of latency.
                    clipped[ch][start + i] = y[at] + (r[at] - sums[i]);
                }
            }
        }
        else
        {
            // When bypassed, the path keeps only the delay, so the latency does not change with
            // the clipping state.
            std::copy (y + latency, y + latency + numSamples, clipped[ch]);
        }
        // The last past samples stay as history for the next block.
        std::copy (r + numSamples, r + numSamples + past, r);
        std::copy (y + numSamples, y + numSamples + past, y);
    }
    // The counter saturates at quietAfter, so long stretches without clipping cannot overflow it.
    sinceClipped = std::min (sinceClipped + numSamples, quietAfter);
}
} // namespace orvan
