/*
 * Turns what the chain measured in a block into values the editor can read. Once per block,
 * publishBlock converts the taps into clip and limiter reductions in dB and lets the held peaks
 * fall by an amount scaled to the block's length. It takes the larger of the sample peak and the
 * inter-sample peak for the true-peak hold and feeds the output to the loudness meter. addWaveform
 * packs left-channel samples into fixed-size columns that the fifo hands to a reader thread.
 * Resets happen in two steps: publishReset zeroes the published values on the message thread, and
 * clearHolds later clears the audio thread's own states.
 */
#include "engine/Metering.h"

#include <algorithm>
#include <cmath>

namespace orvan
{
namespace
{
    // How fast the held peaks fall: time constants, so that they fall alike whatever the host's
    // block size (what 0.995 and 0.999 per 512-sample block at 48 kHz gave).
    constexpr double peakHoldSeconds = 2.13, truePeakHoldSeconds = 10.66;
    // Reference levels at or below this count as silence, so a near-silent block reads 0 dB of
    // reduction instead of a huge ratio.
    constexpr float reductionFloor = 1e-6f;
    constexpr float maxLimiterReductionDb = 60.0f;

    // The dB by which above exceeds below, or 0 when it does not. For example, above 1.0 and below
    // 0.5 give 20·log10(2) ≈ 6.02 dB.
    float ratioDb (float above, float below) noexcept
    {
        return above > below && below > reductionFloor ? 20.0f * std::log10 (above / below) : 0.0f;
    }
} // namespace

bool WaveformFifo::push (const WaveformColumn& c) noexcept
{
    // AbstractFifo keeps one slot free, so with a capacity of 4096 at most 4095 columns wait; a
    // full queue drops the new column.
    if (fifo.getFreeSpace() < 1)
        return false;
    int start1, size1, start2, size2;
    fifo.prepareToWrite (1, start1, size1, start2, size2);
    // A single item lands in the first region unless the write position has just wrapped, in which
    // case it lands in the second.
    columns[(size_t) (size1 > 0 ? start1 : start2)] = c;
    fifo.finishedWrite (1);
    return true;
}

void Metering::prepare (double sampleRate, int maxBlockSize)
{
    truePeakUpsampler.prepare (maxBlockSize);
    loudness.prepare (sampleRate);
    // In double: raised to a block's length, a float's rounding would grow a thousandfold.
    peakHoldFall = std::exp (-1.0 / (peakHoldSeconds * sampleRate));
    // At 48 kHz, exp(-1/(2.13·48000)) raised to 512 samples is about 0.995, and the true-peak
    // factor raised to 512 is about 0.999.
    truePeakHoldFall = std::exp (-1.0 / (truePeakHoldSeconds * sampleRate));
}

void Metering::clearHolds() noexcept
{
    // The internal hold states restart from zero, so the next block's peaks become the new holds;
    // loudness integration starts over as well.
    inputHoldState = outputHoldState = truePeakState = 0.0f;
    clipHold.store (0.0f);
    loudness.reset();
}

void Metering::publishReset (uint32_t nowMs) noexcept
{
    // Zeroes only the published atomics, so the editor shows the reset at once; the audio thread's
    // own states are cleared later by clearHolds.
    for (auto* value : { &inputHold, &outputHold, &truePeak, &clipHold, &clip })
        value->store (0.0f);
    loudness.publishSilence();
    resetTime.store (nowMs);
}

void Metering::addWaveform (const float* drivenLeft, const float* processedLeft, const float* clipAmounts, int numSamples) noexcept
{
    for (int start = 0; start < numSamples;)
    {
        // A column carries over between calls. For example, with 100 samples already gathered and
        // 50 arriving, 28 complete the column and 22 start the next one.
        const int end = start + std::min (numSamples - start, samplesPerColumn - columnCount);
        for (int i = start; i < end; ++i)
        {
            column.beforeMin = std::min (column.beforeMin, drivenLeft[i]);
            column.beforeMax = std::max (column.beforeMax, drivenLeft[i]);
            column.afterMin = std::min (column.afterMin, processedLeft[i]);
            column.afterMax = std::max (column.afterMax, processedLeft[i]);
            column.clip = std::max (column.clip, clipAmounts[i]);
        }
        columnCount += end - start;
        start = end;
        if (columnCount == samplesPerColumn)
        {
            // The return value is ignored: when the reader falls behind, finished columns are lost
            // instead of blocking the audio thread.
            fifo.push (column);
            column = {};
            columnCount = 0;
        }
    }
}

float Metering::clipReduction (const BlockTaps& taps, bool masterEngine) const noexcept
{
    // The master engine compares the clip curve's own peaks before and after clipping; the plain
    // clipper compares the driven reference peak with the processed peak.
    return masterEngine ? ratioDb (taps.clipPeakBefore, taps.clipPeakAfter)
                        : ratioDb (taps.drivenReferencePeak, taps.processedPeak);
}

float Metering::blockTruePeak (const juce::AudioBuffer<float>& output, int numSamples) noexcept
{
    return truePeakUpsampler.blockPeak (output.getReadPointer (0), output.getReadPointer (1), numSamples);
}

void Metering::publishBlock (const BlockTaps& taps, bool masterEngine, const juce::AudioBuffer<float>& output,
                             int numSamples, bool monoOutput) noexcept
{
    const float reduction = clipReduction (taps, masterEngine);
    clip.store (reduction);
    clipHold.store (std::max (clipHold.load(), reduction));

    // Raising the per-sample fall to the block length makes the holds fall at the same speed per
    // second whatever block size the host uses.
    const auto peakHoldDecay = (float) std::pow (peakHoldFall, numSamples);
    inputHoldState = std::max (inputHoldState * peakHoldDecay, taps.inputPeak);
    outputHoldState = std::max (outputHoldState * peakHoldDecay, taps.outputPeak);
    inputHold.store (inputHoldState);
    outputHold.store (outputHoldState);

    outLeft.store (output.getMagnitude (0, 0, numSamples));
    outRight.store (output.getMagnitude (1, 0, numSamples));

    const float interSamplePeak = blockTruePeak (output, numSamples);
    // The larger of the sample peak and the interpolated peak enters the hold, so the true-peak
    // hold is never below the sample peak.
    truePeakState = std::max (truePeakState * (float) std::pow (truePeakHoldFall, numSamples), std::max (taps.outputPeak, interSamplePeak));
    truePeak.store (truePeakState);

    const float* left = output.getReadPointer (0);
    // With a mono output, the left channel is fed as both channels.
    const float* right = output.getReadPointer (monoOutput ? 0 : 1);
    loudness.process (left, right, numSamples);

    driven.store (taps.drivenPeak);
    for (size_t b = 0; b < bands.size(); ++b)
        bands[b].store (masterEngine ? taps.bandReduction[b] : 0.0f);
    const float minGain = taps.minLimiterGain;
    // A gain at or below zero reads the 60 dB maximum; otherwise the reading is clamped at 60. For
    // example, 0.5 gives about 6.02 dB, and 1e-4 gives 80 dB, which is clamped to 60.
    limiter.store (minGain <= 0.0f ? maxLimiterReductionDb
                                   : -std::max (20.0f * std::log10 (minGain), -maxLimiterReductionDb));
}
} // namespace orvan
