#pragma once

#include "engine/LoudnessMeter.h"
#include "engine/HalfBandOversampler.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace orvan
{
/** One waveform column: 128 samples of the driven (before) and processed (after) left channel. */
struct WaveformColumn
{
    float beforeMin = 0.0f, beforeMax = 0.0f, afterMin = 0.0f, afterMax = 0.0f, clip = 0.0f;
};

/** Single-producer, single-consumer queue of waveform columns; full means new columns are dropped. */
class WaveformFifo
{
public:
    static constexpr int capacity = 4096;

    /** Audio thread. Returns false (and drops the column) when 4095 columns are already waiting. */
    bool push (const WaveformColumn& column) noexcept;

    /** Reader thread: hands every waiting column, oldest first, to sink, then frees them. */
    template <typename Sink>
    int drain (Sink&& sink)
    {
        int start1, size1, start2, size2;
        fifo.prepareToRead (fifo.getNumReady(), start1, size1, start2, size2);
        for (int i = 0; i < size1; ++i)
            sink (columns[(size_t) (start1 + i)]);
        for (int i = 0; i < size2; ++i)
            sink (columns[(size_t) (start2 + i)]);
        fifo.finishedRead (size1 + size2);
        return size1 + size2;
    }

private:
    juce::AbstractFifo fifo { capacity };
    std::array<WaveformColumn, capacity> columns {};
};

/** What the editor reads. Every value is published once per block by the audio thread. */
class MeterReadings
{
public:
    float inputPeakHold() const noexcept { return inputHold.load(); } ///< linear
    float outputPeakHold() const noexcept { return outputHold.load(); } ///< linear
    float truePeakHold() const noexcept { return truePeak.load(); } ///< linear
    float clipReductionHoldDb() const noexcept { return clipHold.load(); }
    float clipReductionDb() const noexcept { return clip.load(); }
    float outputPeakLeft() const noexcept { return outLeft.load(); } ///< linear, this block
    float outputPeakRight() const noexcept { return outRight.load(); } ///< linear, this block
    float drivenPeak() const noexcept { return driven.load(); } ///< linear, level entering the clip curve
    float bandReductionDb (int band) const noexcept { return bands[(size_t) band].load(); } ///< 0 low, 1 mid, 2 high
    float limiterReductionDb() const noexcept { return limiter.load(); }
    float shortTermLufs() const noexcept { return loudness.shortTerm(); }
    float integratedLufs() const noexcept { return loudness.integrated(); }
    uint32_t resetTimeMs() const noexcept { return resetTime.load(); } ///< millisecond counter at the last reset

protected:
    std::atomic<float> inputHold { 0.0f }, outputHold { 0.0f }, truePeak { 0.0f }, clipHold { 0.0f }, clip { 0.0f };
    std::atomic<float> outLeft { 0.0f }, outRight { 0.0f }, driven { 0.0f }, limiter { 0.0f };
    std::array<std::atomic<float>, 3> bands { { { 0.0f }, { 0.0f }, { 0.0f } } };
    std::atomic<uint32_t> resetTime { 0 };
    LoudnessMeter loudness;
};

/** Peaks and reductions gathered over one block by the signal chain. */
struct BlockTaps
{
    float inputPeak = 0.0f, drivenPeak = 0.0f;
    float processedPeak = 0.0f, drivenReferencePeak = 0.0f, outputPeak = 0.0f;
    float minLimiterGain = 1.0f;
    std::array<float, 3> bandReduction {};
    float clipPeakBefore = 0.0f, clipPeakAfter = 0.0f;
};

/** The audio thread's side of metering: holds, the waveform accumulator, true peak and loudness. */
class Metering : public MeterReadings
{
public:
    static constexpr int samplesPerColumn = 128;

    void prepare (double sampleRate, int maxBlockSize);

    /** Audio thread, start of a block after a reset request. */
    void clearHolds() noexcept;

    /** Message thread: show cleared values at once and stamp the reset time. */
    void publishReset (uint32_t nowMs) noexcept;

    /** Waveform taps of a stretch: processed (y) and delayed driven (d) left samples, and each sample's clip amount. */
    void addWaveform (const float* drivenLeft, const float* processedLeft, const float* clipAmounts, int numSamples) noexcept;

    /** End of block. output holds the block's final samples in two channels. */
    void publishBlock (const BlockTaps& taps, bool masterEngine, const juce::AudioBuffer<float>& output,
                       int numSamples, bool monoOutput) noexcept;

    WaveformFifo& waveform() noexcept { return fifo; }

private:
    float clipReduction (const BlockTaps& taps, bool masterEngine) const noexcept;
    float blockTruePeak (const juce::AudioBuffer<float>& output, int numSamples) noexcept;

    float inputHoldState = 0.0f, outputHoldState = 0.0f, truePeakState = 0.0f;
    double peakHoldFall = 1.0, truePeakHoldFall = 1.0; ///< per sample
    WaveformColumn column;
    int columnCount = 0;
    WaveformFifo fifo;
    TruePeakUpsampler truePeakUpsampler;
};
} // namespace orvan
