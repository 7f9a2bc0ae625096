#include "engine/ThreeBandGlue.h"

#include "engine/DspMath.h"
#include "engine/VectorMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace orvan
{
const ThreeBandGlue::Band ThreeBandGlue::bands[numBands] = {
    // weight, offset, slope, maxSlope, maxBase, attack, release
    { 0.9f, 3.0f, 3.0f, 4.0f, 1.5f, 10.0f, 250.0f }, // low, below 150 Hz
    { 1.0f, 3.0f, 3.0f, 4.0f, 1.5f, 3.0f, 120.0f }, // mid
    { 0.9f, 11.0f, 3.0f, 4.0f, 1.5f, 4.0f, 50.0f }, // high, above 3 kHz
};

namespace
{
    constexpr float glueOffThreshold = 0.0005f;
    constexpr double offDecayAt48k = perSampleKeep (1000.0); // the shown reductions fade over 21 ms once the glue is off
    constexpr double meanSquareSeconds = 1.2;
    constexpr double reductionSeconds = 3.0;
    constexpr double levelGatePower = 3.1622776601683795e-07; // -65 dB as a mean square
    constexpr float silenceLevel = 5.6234132519034908e-04f; // -65 dBFS: a band this quiet holds its averages
    constexpr double restartAfterSilenceSeconds = 1.5; // then a new start: the next music is measured afresh
    constexpr double activityReleaseSeconds = 0.02;
    constexpr double settledWeight = 1.0 - 1e-9; // an average's weight from here on is 1
    constexpr float settledWeightFloat = 1.0f - 1e-6f;
    constexpr float envelopeFloor = 1e-6f;
    constexpr float decibelsPerOctave = 3.0102999566398120f; // 10 log10 (2): power ratio to dB
} // namespace

void ThreeBandGlue::prepare (double sampleRate)
{
    const auto lowPass150 = butterworthLowPass (lowSplitHz, sampleRate);
    const auto highPass150 = butterworthHighPass (lowSplitHz, sampleRate);
    const auto lowPass3000 = butterworthLowPass (highSplitHz, sampleRate);
    const auto highPass3000 = butterworthHighPass (highSplitHz, sampleRate);
    const BiquadCoefficients designs[numSections] = { lowPass150,  lowPass150,  crossoverAllPass (highSplitHz, sampleRate),
                                                      highPass150, highPass150, lowPass3000,
                                                      lowPass3000, highPass3000, highPass3000 };
    for (int n = 0; n < numSections; ++n)
        for (auto& channel : sections[n])
            channel.c = designs[n];

    for (int k = 0; k < lanes; ++k)
    {
        const Band& b = bands[std::min (k, numBands - 1)]; // the idle lane copies the last band
        attack[k] = onePoleCoefficient (b.attackMs * 0.001, sampleRate);
        release[k] = onePoleCoefficient (b.releaseMs * 0.001, sampleRate);
    }
    meanSquareCoeff = onePoleCoefficient (meanSquareSeconds, sampleRate);
    reductionCoeff = onePoleCoefficient (reductionSeconds, sampleRate);
    restartAfterSamples = (int) std::lround (restartAfterSilenceSeconds * sampleRate);
    activityRelease = onePoleCoefficient (activityReleaseSeconds, sampleRate);
    offDecay = (float) keepAtRate (offDecayAt48k, sampleRate);
    reset();
}

void ThreeBandGlue::reset() noexcept
{
    for (auto& section : sections)
        for (auto& channel : section)
            channel.clear();
    for (int k = 0; k < lanes; ++k)
    {
        envelope[k] = reduction[k] = peakReduction[k] = activity[k] = 0.0f;
        restartAverages (k);
    }
}

void ThreeBandGlue::restartAverages (int k) noexcept
{
    meanSquare[k] = meanSquareWeight[k] = 0.0;
    smoothed[k] = smoothedWeight[k] = 0.0f;
    silentFor[k] = 0;
}

float ThreeBandGlue::reductionFor (int band, float glue, float crestDb) noexcept
{
    const Band& b = bands[band];
    const float g = glue * b.weight;
    const float excess = crestDb - (b.offsetDb - g * b.slope);

    // Written as selects so that the loop over a block vectorises.
    const float rising = (excess + 3.0f) * (excess + 3.0f) / 12.0f;
    const float kneeValue = excess <= -3.0f ? 0.0f : (excess < 3.0f ? rising : excess);

    return std::min (b.maxBaseDb + g * b.maxSlopeDb, (1.0f - 1.0f / (1.0f + g * b.slope)) * kneeValue);
}

void ThreeBandGlue::process (float* left, float* right, const float* glue, int numSamples) noexcept
{
    std::fill (std::begin (peakReduction), std::end (peakReduction), 0.0f);
    for (int start = 0; start < numSamples; start += stretch)
    {
        const int count = std::min (stretch, numSamples - start);
        split (left + start, right + start, count);
        applyGains (left + start, right + start, glue + start, count);
    }
}

// The nine sections in four-lane steps, each lane computing what its section computes alone:
// low1 and high1 side by side, then low2 and high2, then the low band's all-pass beside mid1, then
// top1 beside mid2, then top2. Their states stay in registers for the stretch.
ORVAN_VECTORISED void ThreeBandGlue::split (const float* left, const float* right, int count) noexcept
{
    using Quad = QuadBiquad::Quad;
    Biquad idle[2];
    auto lanesOf = [this] (Section a, Section b) {
        return std::array<Biquad*, 4> { &sections[a][0], &sections[a][1], &sections[b][0], &sections[b][1] };
    };
    const std::array<Biquad*, 4> order[] = { lanesOf (low1, high1), lanesOf (low2, high2), lanesOf (lowPhase, mid1),
                                             lanesOf (top1, mid2), { &sections[top2][0], &sections[top2][1], &idle[0], &idle[1] } };
    constexpr size_t steps = std::size (order);
    QuadBiquad step[steps];
    for (size_t n = 0; n < steps; ++n)
        step[n].load (order[n]);

    for (int i = 0; i < count; ++i)
    {
        const Quad x = { left[i], right[i], left[i], right[i] };
        Quad lowAndHigh, lowAndHigh2, lowBandAndMid1, top1AndMidBand, topBand;
        step[0].process (x, lowAndHigh);
        step[1].process (lowAndHigh, lowAndHigh2);
        step[2].process (lowAndHigh2, lowBandAndMid1);
        const Quad toTop1AndMid2 = { lowAndHigh2[2], lowAndHigh2[3], lowBandAndMid1[2], lowBandAndMid1[3] };
        step[3].process (toTop1AndMid2, top1AndMidBand);
        const Quad toTop2 = { top1AndMidBand[0], top1AndMidBand[1], 0.0, 0.0 };
        step[4].process (toTop2, topBand);
        for (int ch = 0; ch < 2; ++ch)
        {
            bandSamples[i][ch][0] = lowBandAndMid1[ch];
            bandSamples[i][ch][1] = top1AndMidBand[2 + ch];
            bandSamples[i][ch][2] = topBand[ch];
        }
    }

    for (size_t n = 0; n < steps; ++n)
        step[n].store (order[n]);
}

ORVAN_VECTORISED void ThreeBandGlue::applyGains (float* left, float* right, const float* glue, int count) noexcept
{
    // The envelopes, mean squares and smoothed reductions are recursions, worked one sample after
    // another with the three bands side by side; the logarithms, the reduction law and the
    // exponentials in between run over the whole stretch at once.
    measureCrests (glue, count);
    for (int k = 0; k < numBands; ++k)
        for (int i = 0; i < count; ++i)
        {
            // One logarithm for the crest factor: 20 log10 (envelope) - 10 log10 (mean square).
            const float r = reductionFor (k, glue[i], decibelsPerOctave * vectormath::log2 (crestRatio[k][i]));
            instant[k][i] = crestRatio[k][i] > 0.0f ? r : 0.0f;
        }
    smoothReductions (glue, count);
    for (int k = 0; k < numBands; ++k)
        for (int i = 0; i < count; ++i)
        {
            // 10^(dB / 20) as a power of two.
            const float db = decibels[k][i];
            gains[k][i] = db <= -100.0f ? 0.0 : (double) vectormath::dbToGain (db);
        }

    for (int ch = 0; ch < 2; ++ch)
    {
        float* out = ch == 0 ? left : right;
        for (int i = 0; i < count; ++i)
        {
            const double* band = bandSamples[i][ch];
            const double unchanged = band[0] + band[1] + band[2];
            double glued = 0.0;
            for (int k = 0; k < numBands; ++k)
                glued += gains[k][i] * band[k];
            out[i] = (float) (glue[i] <= glueOffThreshold ? unchanged : glued);
        }
    }
}

namespace
{
    using namespace vectormath;

    // Lanes to and from the glue's [band][sample] rows through registers: a vector read back from
    // scalar stores (or the reverse through a small array) stalls the pipeline.
    template <size_t length>
    inline void scatter (float (&rows)[ThreeBandGlue::numBands][length], int i, const Floats4& lanes) noexcept
    {
        for (int k = 0; k < ThreeBandGlue::numBands; ++k)
            rows[k][i] = lanes[k];
    }

    template <size_t length>
    inline Floats4 gather (const float (&rows)[ThreeBandGlue::numBands][length], int i) noexcept
    {
        return Floats4 { rows[0][i], rows[1][i], rows[2][i], 0.0f };
    }
} // namespace

// Each band's lane computes, operation for operation, what a scalar loop over the bands computed.
ORVAN_VECTORISED void ThreeBandGlue::measureCrests (const float* glue, int count) noexcept
{
    const double cMs = meanSquareCoeff;
    const Doubles4 keep = { cMs, cMs, cMs, cMs }, add = 1.0 - keep, one = { 1.0, 1.0, 1.0, 1.0 };
    Floats4 env, act, rising, falling;
    Doubles4 power, weight;
    Mask4 quietFor;
    load (env, envelope);
    load (act, activity);
    load (rising, attack);
    load (falling, release);
    load (power, meanSquare);
    load (weight, meanSquareWeight);
    load (quietFor, silentFor);

    for (int i = 0; i < count; ++i)
    {
        Floats4 crest {}, trust {}; // no reduction: glue off, or too quiet to measure
        if (glue[i] > glueOffThreshold)
        {
            Doubles4 bL, bR;
            load (bL, bandSamples[i][0]);
            load (bR, bandSamples[i][1]);
            Doubles4 sizeL = bL, sizeR = bR;
            absolute (sizeL);
            absolute (sizeR);
            const Floats4 x = __builtin_convertvector (sizeL < sizeR ? sizeR : sizeL, Floats4);
            env = x + (env - x) * (x > env ? rising : falling);
            const Floats4 decayed = act * activityRelease;
            act = x < decayed ? decayed : x;

            const Mask4 quiet = act < silenceLevel;
            quietFor = quiet ? quietFor + 1 : Mask4 {};
            const Mask4 restart = quietFor >= restartAfterSamples;
            if (__builtin_expect ((restart[0] | restart[1] | restart[2] | restart[3]) != 0, 0))
                for (int k = 0; k < lanes; ++k)
                    if (restart[k] != 0)
                    {
                        restartAverages (k);
                        power[k] = weight[k] = 0.0;
                        quietFor[k] = 0;
                    }

            const WideMask4 sounding = __builtin_convertvector (~quiet, WideMask4);
            const Doubles4 newPower = (bL * bL + bR * bR) * 0.5 * add + keep * power;
            const Doubles4 newWeight = weight >= settledWeight ? one : add + keep * weight;
            power = sounding ? newPower : power;
            weight = sounding ? newWeight : weight;

            // The crest factor over the corrected mean square (ms / w), with the weight moved to the
            // other side so that it still takes one division.
            const Doubles4 weightedPower = power + 1e-20 * weight;
            const Doubles4 e = __builtin_convertvector (env, Doubles4);
            const WideMask4 measurable = sounding & (weightedPower > levelGatePower * weight) & (e > (double) envelopeFloor);
            const Floats4 ratio = __builtin_convertvector (e * e * weight / weightedPower, Floats4);
            crest = __builtin_convertvector (measurable, Mask4) ? ratio : Floats4 {};
            trust = quiet ? Floats4 {} : __builtin_convertvector (weight, Floats4);
        }
        scatter (crestRatio, i, crest);
        scatter (confidence, i, trust);
    }

    store (envelope, env);
    store (activity, act);
    store (meanSquare, power);
    store (meanSquareWeight, weight);
    store (silentFor, quietFor);
}

ORVAN_VECTORISED void ThreeBandGlue::smoothReductions (const float* glue, int count) noexcept
{
    const float c = reductionCoeff;
    Floats4 average, averageWeight, peak, r {};
    load (average, smoothed);
    load (averageWeight, smoothedWeight);
    load (peak, peakReduction);
    for (int i = 0; i < count; ++i)
    {
        Floats4 shown {};
        r = gather (instant, i);
        if (glue[i] <= glueOffThreshold)
            average *= offDecay; // the output ignores the gain while off
        else
        {
            const Floats4 a = (1.0f - c) * gather (confidence, i);
            average = average * (1.0f - a) + a * r;
            averageWeight = averageWeight >= settledWeightFloat ? Floats4 { 1.0f, 1.0f, 1.0f, 1.0f }
                                                                 : averageWeight * (1.0f - a) + a;
            const Floats4 mean = averageWeight > 0.0f ? average / averageWeight : Floats4 {};
            shown = mean - r;
        }
        peak = peak < r ? r : peak;
        scatter (decibels, i, shown);
    }
    store (smoothed, average);
    store (smoothedWeight, averageWeight);
    store (peakReduction, peak);
    store (reduction, r); // 0 while off
}
} // namespace orvan
