/*
 * Builds oversampling from 2x half-band FIR stages in polyphase form and puts them to three uses.
 * A two-stage upsampler measures a block's inter-sample peak. A chained oversampler ends its down
 * path in a first-order all-pass delay that rounds its total latency up to whole base-rate
 * samples. An OversamplerResponse measures that chain's impulse response once, then replays it as
 * one FIR at the base rate. Each stage keeps per-channel histories whose last samples carry over
 * between blocks, so prepare must run before processing, and blocks may not exceed the size given
 * there. Going down, each stage reads its own buffer and writes into the buffer of the stage below
 * it.
 */
#include "engine/HalfBandOversampler.h"

#include "engine/FirRun.h"
#include "engine/VectorMath.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace orvan
{
namespace
{
    // Outputs computed side by side: enough independent sums to fill the vector pipeline.
    constexpr int run = 64;

    // JUCE's integer-latency delay line holds at most 8 samples.
    constexpr float maxFractionalDelay = 8.0f;
    // A fraction below this is taken with one more whole sample when one can be borrowed, so the
    // all-pass then sees between 0.618 and 1.618 samples and its coefficient stays within about
    // ±0.236.
    constexpr float thiranThreshold = 0.618f;
} // namespace

// Keeps only the taps that are not zero: for 7 taps (halfLength 3), sideTaps holds h[0] and h[2]
// (mirrored by h[6] and h[4]) and centre is h[3], while h[1] and h[5] are the half band's zeros.
void HalfBandStage::HalfBand::design (float transition, float stopbandDb)
{
    const auto coefficients = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (transition, stopbandDb);
    const int numTaps = (int) coefficients->getFilterOrder() + 1;
    const float* h = coefficients->getRawCoefficients();
    halfLength = numTaps / 2;
    // JUCE's stages rely on this shape too: 2M + 1 taps with M odd, so the centre's neighbours at
    // even distances are the zeros of a half band.
    jassert (numTaps % 2 == 1 && halfLength % 2 == 1);
    sideTaps.clear();
    // Even k lie at an odd distance from the centre because halfLength is odd, and only the first
    // half is stored because halfBandRun adds each mirrored pair of inputs before multiplying.
    for (int k = 0; k < halfLength; k += 2)
        sideTaps.push_back (h[k]);
    centre = h[halfLength];
}

// The padding lets the last run of a block read past its end; those lanes are thrown away.
void HalfBandStage::prepareUp (float transition, float stopbandDb, int maxInputSamples)
{
    up.design (transition, stopbandDb);
    for (auto& c : channels)
        c.upHistory.assign ((size_t) (up.halfLength + maxInputSamples + run), 0.0f);
    for (auto& b : buffers)
        b.assign ((size_t) (2 * maxInputSamples), 0.0f);
}

void HalfBandStage::prepareDown (float transition, float stopbandDb, int maxInputSamples)
{
    down.design (transition, stopbandDb);
    for (auto& c : channels)
    {
        c.downEven.assign ((size_t) (down.halfLength + maxInputSamples + run), 0.0f);
        // The odd branch is only a delay of (halfLength + 1) / 2 samples read one at a time, so it
        // needs no run padding.
        c.downOdd.assign ((size_t) ((down.halfLength + 1) / 2 + maxInputSamples), 0.0f);
    }
}

void HalfBandStage::reset() noexcept
{
    for (auto& c : channels)
        for (auto* v : { &c.upHistory, &c.downEven, &c.downOdd })
            std::fill (v->begin(), v->end(), 0.0f);
    for (auto& b : buffers)
        std::fill (b.begin(), b.end(), 0.0f);
}

namespace
{
    /** out[i] = sum over j of (x[i + j] + x[i + M - j]) × taps[j], in j order, for a run of outputs. */
    inline void halfBandRun (const float* x, const float* taps, int numTaps, int halfLength, float* sums) noexcept
    {
        // At the low rate the mirrored side taps sit j and halfLength - j samples into the window,
        // so each output spans halfLength + 1 inputs; for halfLength 3 the pairs are (0, 3) and
        // (1, 2).
        float acc[run] {};
        for (int j = 0; j < numTaps; ++j)
        {
            const float c = taps[j];
            const float* older = x + j;
            const float* newer = x + halfLength - j;
            for (int lane = 0; lane < run; ++lane)
                acc[lane] += (older[lane] + newer[lane]) * c;
        }
        std::copy (acc, acc + run, sums);
    }
} // namespace

ORVAN_VECTORISED void HalfBandStage::processUp (int channel, const float* input, int numSamples) noexcept
{
    auto& c = channels[(size_t) channel];
    float* history = c.upHistory.data();
    const int m = up.halfLength;
    for (int i = 0; i < numSamples; ++i)
        history[m + i] = 2.0f * input[i];

    // Even outputs: the side taps over the doubled input; odd outputs: one sample times the centre.
    float* out = buffers[(size_t) channel].data();
    // The odd output's single input lies (m + 1) / 2 samples into the same window the even output
    // reads.
    const int centreOffset = (m + 1) / 2;
    float sums[run];
    for (int start = 0; start < numSamples; start += run)
    {
        halfBandRun (history + start, up.sideTaps.data(), (int) up.sideTaps.size(), m, sums);
        // The last run computes lanes from the padding past the block; only count of them are
        // kept.
        const int count = std::min (run, numSamples - start);
        for (int lane = 0; lane < count; ++lane)
        {
            const int i = start + lane;
            out[2 * i] = sums[lane];
            out[2 * i + 1] = history[i + centreOffset] * up.centre;
        }
    }
    // Carries the last m inputs to the front, where the next block's windows start.
    std::copy (history + numSamples, history + numSamples + m, history);
}

ORVAN_VECTORISED void HalfBandStage::processDown (int channel, float* output, int numSamples) noexcept
{
    auto& c = channels[(size_t) channel];
    const float* in = buffers[(size_t) channel].data();
    float* even = c.downEven.data();
    float* odd = c.downOdd.data();
    const int m = down.halfLength;
    // Polyphase split: even inputs go through the side taps, odd inputs through the centre tap
    // after this delay; numSamples is the low-rate output count, so 2 * numSamples inputs are
    // read.
    const int oddDelay = (m + 1) / 2;
    for (int i = 0; i < numSamples; ++i)
    {
        even[m + i] = in[2 * i];
        odd[oddDelay + i] = in[2 * i + 1];
    }

    float sums[run];
    for (int start = 0; start < numSamples; start += run)
    {
        halfBandRun (even + start, down.sideTaps.data(), (int) down.sideTaps.size(), m, sums);
        const int count = std::min (run, numSamples - start);
        for (int lane = 0; lane < count; ++lane)
            output[start + lane] = sums[lane] + odd[start + lane] * down.centre;
    }
    // Carries both branches' histories into the next block.
    std::copy (even + numSamples, even + numSamples + m, even);
    std::copy (odd + numSamples, odd + numSamples + oddDelay, odd);
}

// Stage 0 uses transition 0.06 and -70 dB; stage 1 uses 0.12 and -62 dB at twice the block size,
// because it takes stage 0's doubled output.
void TruePeakUpsampler::prepare (int maxBlockSize)
{
    // JUCE's arguments for normal quality (only the up-sampling filters are used).
    for (int s = 0; s < 2; ++s)
        stages[(size_t) s].prepareUp (0.12f * (s == 0 ? 0.5f : 1.0f), -70.0f + 8.0f * (float) s, maxBlockSize << s);
}

void TruePeakUpsampler::reset() noexcept
{
    for (auto& s : stages)
        s.reset();
}

// Each channel goes up through both stages in turn, and the largest magnitude at the upsampled
// rate over both channels is returned; the stages' histories keep the filtering continuous across
// blocks.
ORVAN_VECTORISED float TruePeakUpsampler::blockPeak (const float* left, const float* right, int numSamples) noexcept
{
    const float* inputs[2] = { left, right };
    float peak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
    {
        stages[0].processUp (ch, inputs[ch], numSamples);
        stages[1].processUp (ch, stages[0].getBuffer (ch), 2 * numSamples);
        peak = std::max (peak, vectormath::peakMagnitude (stages[1].getBuffer (ch), factor * numSamples));
    }
    return peak;
}

// For 2.3 samples, 2 whole plus 0.3 becomes 1 whole plus 1.3, so alpha = (1 - 1.3) / 2.3 ≈ -0.13;
// for 0.3 there is no whole sample to borrow, so alpha = 0.7 / 1.3 ≈ 0.54.
void FractionalDelay::prepare (float delaySamples, int maxBlockSize)
{
    const float delay = juce::jlimit (0.0f, maxFractionalDelay, delaySamples);
    delayWhole = (int) std::floor (delay);
    delayFraction = delay - (float) delayWhole;
    if (delayFraction < thiranThreshold && delayWhole >= 1)
    {
        ++delayFraction;
        --delayWhole;
    }
    alpha = (1.0f - delayFraction) / (1.0f + delayFraction);
    for (auto& h : history)
        h.assign ((size_t) (delayWhole + 1 + maxBlockSize), 0.0f);
    reset();
}

void FractionalDelay::reset() noexcept
{
    for (auto& h : history)
        std::fill (h.begin(), h.end(), 0.0f);
    allPassState = {};
}

void FractionalDelay::process (int channel, float* samples, int numSamples) noexcept
{
    // JUCE's Thiran delay: the sample delayWhole back, through a first-order all-pass.
    float* x = history[(size_t) channel].data();
    const int past = delayWhole + 1;
    std::copy (samples, samples + numSamples, x + past);
    float v = allPassState[(size_t) channel];
    for (int i = 0; i < numSamples; ++i)
    {
        // The input delayWhole samples back and one further; the all-pass adds the fraction as
        // older + alpha (newer - previous output), and a fraction of 0 only remains for a delay of
        // 0, where the input passes straight through.
        const float newer = x[past + i - delayWhole];
        const float older = x[past + i - delayWhole - 1];
        v = delayFraction == 0.0f ? newer : older + alpha * (newer - v);
        samples[i] = v;
    }
    // The all-pass output is kept per channel so the next block continues it.
    allPassState[(size_t) channel] = v;
    std::copy (x + numSamples, x + numSamples + past, x);
}

void HalfBandOversampler::prepare (int stageCount, int maxBlockSize, int delayAtTopRate)
{
    // Stages beyond numStages keep their last design and are skipped everywhere.
    numStages = juce::jlimit (1, maxStages, stageCount);
    maxBlock = maxBlockSize;
    topRateDelay = std::max (0, delayAtTopRate);
    uncompensatedLatency = 0.0f;
    int order = 1;
    for (int s = 0; s < numStages; ++s)
    {
        // JUCE's arguments for maximum quality, computed as JUCE computes them.
        const float firstStage = s == 0 ? 0.5f : 1.0f;
        auto& stage = stages[(size_t) s];
        // The up filter uses transition 0.05 on the first stage and 0.10 after it, and the down
        // filter a slightly wider one; each stage's stopband is 10 dB less deep than the one
        // before, and each is sized for maxBlockSize << s inputs.
        stage.prepareUp (0.10f * firstStage, -90.0f + 10.0f * (float) s, maxBlockSize << s);
        stage.prepareDown (0.12f * firstStage, -75.0f + 10.0f * (float) s, maxBlockSize << s);
        order *= 2;
        // order is the factor reached after stage s, and this stage's latency is divided by it to
        // count in base-rate samples; the top-rate delay is divided by the full factor.
        uncompensatedLatency += stages[(size_t) s].getLatencyInSamples() / (float) order;
    }
    uncompensatedLatency += (float) topRateDelay / (float) order;

    // Integer latency: a fractional delay that tops the latency up to the next whole sample.
    fractionalDelaySamples = 1.0f - (uncompensatedLatency - std::floor (uncompensatedLatency));
    if (fractionalDelaySamples == 1.0f)
        fractionalDelaySamples = 0.0f;
    else if (fractionalDelaySamples < thiranThreshold)
        fractionalDelaySamples += 1.0f;

    fractionalDelay.prepare (fractionalDelaySamples, maxBlockSize);
    reset();
}

void HalfBandOversampler::reset() noexcept
{
    for (int s = 0; s < numStages; ++s)
        stages[(size_t) s].reset();
    fractionalDelay.reset();
}

void HalfBandOversampler::processUp (const float* left, const float* right, int numSamples) noexcept
{
    const float* inputs[2] = { left, right };
    for (int ch = 0; ch < 2; ++ch)
    {
        const float* in = inputs[ch];
        int n = numSamples;
        for (int s = 0; s < numStages; ++s)
        {
            // Each stage reads the buffer the previous stage wrote, at twice the count.
            stages[(size_t) s].processUp (ch, in, n);
            in = stages[(size_t) s].getBuffer (ch);
            n *= 2;
        }
    }
}

float* HalfBandOversampler::getUpSampled (int channel) noexcept
{
    return stages[(size_t) numStages - 1].getBuffer (channel);
}

void HalfBandOversampler::processDownStages (int channel, float* output, int numSamples) noexcept
{
    // Stage s writes into stage s - 1's buffer, numSamples << s samples at its output rate, so the
    // signal reaches output at the base rate without the fractional delay.
    for (int s = numStages - 1; s > 0; --s)
        stages[(size_t) s].processDown (channel, stages[(size_t) s - 1].getBuffer (channel), numSamples << s);
    stages[0].processDown (channel, output, numSamples);
}

void HalfBandOversampler::processDown (float* left, float* right, int numSamples) noexcept
{
    float* outputs[2] = { left, right };
    for (int ch = 0; ch < 2; ++ch)
    {
        processDownStages (ch, outputs[ch], numSamples);
        // Zero only when the stages' latency is already whole.
        if (fractionalDelaySamples > 0.0f)
            fractionalDelay.process (ch, outputs[ch], numSamples);
    }
}

std::vector<float> HalfBandOversampler::stagesImpulseResponse() const
{
    // Long enough for any stage design: the response ends at the stages' latency times two.
    const int length = 2 * (int) std::ceil (uncompensatedLatency) + 2;
    // An impulse goes through a reset copy, so this oversampler's own state is untouched; only
    // channel 0 is taken down, as both channels get the same input.
    auto probe = *this;
    probe.reset();
    std::vector<float> response;
    std::vector<float> block ((size_t) maxBlock, 0.0f);
    const int topLength = maxBlock * getFactor();
    // Delays the top-rate signal by topRateDelay samples across blocks, matching the delay counted
    // into the latency.
    std::vector<float> topDelayLine ((size_t) (topRateDelay + topLength), 0.0f);
    block[0] = 1.0f;
    while ((int) response.size() < length)
    {
        probe.processUp (block.data(), block.data(), maxBlock);
        std::fill (block.begin(), block.end(), 0.0f);
        float* top = probe.getUpSampled (0);
        std::copy (top, top + topLength, topDelayLine.begin() + topRateDelay);
        std::copy (topDelayLine.begin(), topDelayLine.begin() + topLength, top);
        std::copy (topDelayLine.begin() + topLength, topDelayLine.end(), topDelayLine.begin());
        probe.processDownStages (0, block.data(), maxBlock);
        response.insert (response.end(), block.begin(), block.end());
        std::fill (block.begin(), block.end(), 0.0f);
    }
    response.resize ((size_t) length);
    // Trailing zeros add nothing to the filter and are dropped.
    while (! response.empty() && response.back() == 0.0f)
        response.pop_back();
    return response;
}


// The fractional delay's all-pass coefficient is at most 0.24 in size, so 32 samples of warm-up
// leave less than 1e-19 of its cleared state.
constexpr int fractionalDelayWarmUp = 32;

void OversamplerResponse::prepare (const HalfBandOversampler& oversampler, int maxBlockSize)
{
    taps = oversampler.stagesImpulseResponse();
    // At 2x and 4x the response is symmetric; at 8x its centre falls between two samples.
    symmetric = std::equal (taps.begin(), taps.end(), taps.rbegin());
    const auto peak = std::max_element (taps.begin(), taps.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
    // The largest tap's position plus the rounded fractional delay is the plain delay used in
    // place of the filter while no response is wanted.
    bulkDelay = (int) (peak - taps.begin()) + juce::roundToInt (oversampler.getFractionalDelay());
    // Reversed because fir::run multiplies x[i + j] by taps[j], which turns the correlation into a
    // convolution ending at the newest input.
    std::reverse (taps.begin(), taps.end());
    for (auto& h : history)
        h.assign ((size_t) ((int) taps.size() - 1 + fractionalDelayWarmUp + maxBlockSize + run), 0.0f);
    warmUp.assign ((size_t) (fractionalDelayWarmUp + run), 0.0f);

    hasFractionalDelay = oversampler.getFractionalDelay() > 0.0f;
    fractionalDelay.prepare (oversampler.getFractionalDelay(), maxBlockSize);
    reset();
}

void OversamplerResponse::reset() noexcept
{
    for (auto& h : history)
        std::fill (h.begin(), h.end(), 0.0f);
    fractionalDelay.reset();
    wasWanted = false;
}

void OversamplerResponse::process (float* left, float* right, int numSamples, bool wanted) noexcept
{
    const int past = (int) taps.size() - 1 + fractionalDelayWarmUp;
    float* channels[2] = { left, right };
    // The response is wanted now but was not in the last block, so the all-pass state is rebuilt
    // rather than carried on.
    const bool warming = wanted && ! wasWanted && hasFractionalDelay;
    if (warming)
        fractionalDelay.reset();
    for (int ch = 0; ch < 2; ++ch)
    {
        float* x = history[(size_t) ch].data();
        float* samples = channels[ch];
        std::copy (samples, samples + numSamples, x + past);
        if (! wanted)
        {
            // The input comes out delayed by bulkDelay, and the history is still filled, so a
            // later switch has past input to filter.
            std::copy (x + past - bulkDelay, x + past - bulkDelay + numSamples, samples);
        }
        else
        {
            if (warming)
            {
                // Filters the 32 inputs before the block through the cleared all-pass, so its
                // state matches a delay that had been running all along.
                filter (x, warmUp.data(), fractionalDelayWarmUp);
                fractionalDelay.process (ch, warmUp.data(), fractionalDelayWarmUp);
            }
            // Offset so that output i's window ends at this block's input i, at x[past + i].
            filter (x + fractionalDelayWarmUp, samples, numSamples);
            if (hasFractionalDelay)
                fractionalDelay.process (ch, samples, numSamples);
        }
        std::copy (x + numSamples, x + numSamples + past, x);
    }
    wasWanted = wanted;
}

// The last run of a block reads the history's padding like the stages do, and its extra lanes are
// dropped.
ORVAN_VECTORISED void OversamplerResponse::filter (const float* x, float* out, int numSamples) const noexcept
{
    const int length = (int) taps.size();
    float sums[run];
    for (int start = 0; start < numSamples; start += run)
    {
        if (symmetric)
            fir::symmetricRun<run> (x + start, taps.data(), length, sums);
        else
            fir::run<run> (x + start, taps.data(), length, sums);
        const int count = std::min (run, numSamples - start);
        std::copy (sums, sums + count, out + start);
    }
}
} // namespace orvan
