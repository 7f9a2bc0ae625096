#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace orvan
{
/** One 2x stage with the half-band equiripple FIR filters that JUCE's dsp::Oversampling designs,
    computing exactly what JUCE's stage computes, output for output and bit for bit, but as
    polyphase filters over runs of consecutive outputs: the history moves once per block instead
    of after every sample, and only the taps that are not zero by design are visited. Each output
    still adds the same products in the same order. */
class HalfBandStage
{
public:
    /** Designs the up-sampling filter (normalised transition width, stopband in dB) and sizes its
        buffers for up to maxInputSamples samples of the lower rate. */
    void prepareUp (float transition, float stopbandDb, int maxInputSamples);
    /** The same for the down-sampling filter (a stage used only upward leaves it out). */
    void prepareDown (float transition, float stopbandDb, int maxInputSamples);
    void reset() noexcept;

    /** n samples in, 2n out (this stage's own buffer). */
    void processUp (int channel, const float* input, int numSamples) noexcept;
    /** 2n samples of this stage's buffer in, n out. */
    void processDown (int channel, float* output, int numSamples) noexcept;

    float* getBuffer (int channel) noexcept { return buffers[(size_t) channel].data(); }
    /** Latency in samples at this stage's higher rate, as JUCE reports it (both filters designed). */
    float getLatencyInSamples() const noexcept { return (float) (up.halfLength + down.halfLength); }

private:
    /** The taps of a half-band filter of N = 2M + 1 taps: the even ones before the centre
        (h[0], h[2], ..., h[M - 1]; the odd ones are zero) and the centre h[M]. */
    struct HalfBand
    {
        std::vector<float> sideTaps;
        float centre = 0.0f;
        int halfLength = 0; // M
        void design (float transition, float stopbandDb);
    };

    struct Channel
    {
        std::vector<float> upHistory; // M past inputs (doubled), then the block, then padding
        std::vector<float> downEven; // M past even samples of the higher rate, then the block
        std::vector<float> downOdd; // (M + 1) / 2 past odd samples, then the block
    };

    HalfBand up, down;
    std::array<Channel, 2> channels;
    std::array<std::vector<float>, 2> buffers; // 2n outputs of processUp; the input of processDown
};

/** Peak of a block after 4x up-sampling with the true-peak meter's oversampler: JUCE's two
    half-band equiripple stages at normal quality, computed exactly as JUCE computes them. */
class TruePeakUpsampler
{
public:
    static constexpr int factor = 4;

    void prepare (int maxBlockSize);
    void reset() noexcept;

    /** Largest magnitude of the up-sampled block over both channels; the filters run across blocks. */
    float blockPeak (const float* left, const float* right, int numSamples) noexcept;

private:
    std::array<HalfBandStage, 2> stages;
};

/** JUCE's integer-latency fractional delay: delayWhole whole samples, then a first-order Thiran
    all-pass, computed as JUCE computes it, with a short linear history per channel. */
class FractionalDelay
{
public:
    /** Sizes the history for blocks of up to maxBlockSize samples and clears it. */
    void prepare (float delaySamples, int maxBlockSize);
    void reset() noexcept;
    /** A block of one channel, in place. */
    void process (int channel, float* samples, int numSamples) noexcept;

private:
    int delayWhole = 0;
    float delayFraction = 0.0f, alpha = 0.0f;
    std::array<std::vector<float>, 2> history;
    std::array<float, 2> allPassState {};
};

/** The clipper's oversampler: 1, 2 or 3 half-band stages (2x, 4x, 8x) at maximum quality with
    integer latency, equal to the last bit to JUCE's dsp::Oversampling at the same arguments,
    including the Thiran all-pass that makes its latency a whole number of samples. */
class HalfBandOversampler
{
public:
    static constexpr int maxStages = 3;

    /** delayAtTopRate: whole samples at the highest rate that what runs between up and down adds
        (the refined clipper's); counted in the latency, its fractional delay and the response. */
    void prepare (int numStages, int maxBlockSize, int delayAtTopRate = 0);
    void reset() noexcept;

    /** Up-samples n frames of both channels; the result is n × factor frames in getUpSampled. */
    void processUp (const float* left, const float* right, int numSamples) noexcept;
    float* getUpSampled (int channel) noexcept;

    /** Down-samples the (processed) up-sampled frames back into n frames. */
    void processDown (float* left, float* right, int numSamples) noexcept;

    int getFactor() const noexcept { return 1 << numStages; }
    /** JUCE's figure: the stages' latency plus the fractional delay, in samples of the base rate. */
    float getLatencyInSamples() const noexcept { return uncompensatedLatency + fractionalDelaySamples; }
    /** The fractional delay that tops the stages' latency up to a whole number of samples. */
    float getFractionalDelay() const noexcept { return fractionalDelaySamples; }

    /** The impulse response at the base rate of the stages up and then down with nothing between
        them (the fractional delay left out): a finite, time-invariant filter, since every output
        of the lower rate is formed from the same phase of the higher one. */
    std::vector<float> stagesImpulseResponse() const;

private:
    void processDownStages (int channel, float* output, int numSamples) noexcept;

    int numStages = 0, maxBlock = 0, topRateDelay = 0;
    std::array<HalfBandStage, maxStages> stages;
    float uncompensatedLatency = 0.0f, fractionalDelaySamples = 0.0f;
    FractionalDelay fractionalDelay;
};

/** What the clipper's oversampler does to a signal that it does not clip, at the base rate: the
    stages' up and down filters folded into one FIR, then the same fractional delay. The dry and
    driven references go through it, so that delta and mix meet the processed signal with its phase
    and its passband, at a fraction of the cost of a second oversampler. */
class OversamplerResponse
{
public:
    /** Designs the filter of this oversampler (allocates). */
    void prepare (const HalfBandOversampler& oversampler, int maxBlockSize);
    void reset() noexcept;

    /** A block of both channels, in place. When the exact result is not wanted, the block only takes
        the response's bulk delay (whole samples: lined up, not filtered) while the filter keeps its
        history; the fractional delay, the one recursive part, then starts again from the history
        when the result is wanted, so it is exact from its first sample. */
    void process (float* left, float* right, int numSamples, bool wanted) noexcept;

private:
    void filter (const float* history, float* out, int numSamples) const noexcept;

    std::vector<float> taps; // reversed: taps[j] multiplies the input j samples after the oldest
    bool symmetric = false;
    int bulkDelay = 0; // the whole samples nearest the response's delay
    std::array<std::vector<float>, 2> history; // the taps' length - 1 + warm-up past inputs, the block, padding
    std::vector<float> warmUp;
    FractionalDelay fractionalDelay;
    bool hasFractionalDelay = false, wasWanted = false;
};
} // namespace orvan
