#include "engine/OutputStage.h"

#include "engine/DspMath.h"
#include "engine/VectorMath.h"

#include <cmath>

namespace orvan
{
namespace
{
    constexpr double matchRampSeconds = 0.4;
    // The level match's power meters: a one-pole average over 20000 samples at 48 kHz (0.42 s).
    constexpr double meanSquareSamplesAt48k = 20000.0;
    constexpr double matchFloor = 1e-12;
    constexpr double minMatchGain = 0.06, maxMatchGain = 4.0;
    // In Master Limpio the waveform marks every column of a block in which the clipper worked.
    constexpr float masterClipAmount = 0.01f;
} // namespace

double OutputStage::meanSquareStep (double meanSquare, float left, float right) const noexcept
{
    return meanSquareKeep * meanSquare + meanSquareAdd * ((double) left * left + (double) right * right) / 2.0;
}

void OutputStage::prepare (double sampleRate, int maxBlockSize, float mix, float gain, const Oversamplers& oversamplers)
{
    for (auto* d : { &dryDelay, &drivenDelay, &bypassDelay })
        d->prepare (maxBlockSize);
    for (size_t index = 1; index < oversamplers.size(); ++index)
    {
        dryResponses[index].prepare (oversamplers[index], maxBlockSize);
        drivenResponses[index].prepare (oversamplers[index], maxBlockSize);
    }
    meanSquareKeep = keepAtRate (perSampleKeep (meanSquareSamplesAt48k), sampleRate);
    meanSquareAdd = 1.0 - meanSquareKeep;
    dryPhase.prepare (sampleRate);
    drivenPhase.prepare (sampleRate);
    dcBlocker.prepare (sampleRate);
    for (auto* b : { &delayedDry, &bypassedDry })
        b->setSize (2, maxBlockSize);
    finalGains.setSize (1, maxBlockSize);
    clipAmounts.setSize (1, maxBlockSize);

    mixAmount.reset (sampleRate, parameterRampSeconds);
    outputGain.reset (sampleRate, parameterRampSeconds);
    mixAmount.setCurrentAndTargetValue (mix);
    outputGain.setCurrentAndTargetValue (gain);
    matchGain.reset (sampleRate, matchRampSeconds);
    oversamplingIndex = 0;
    reset();
}

void OutputStage::reset() noexcept
{
    for (auto* d : { &dryDelay, &drivenDelay, &bypassDelay })
        d->reset();
    for (auto* responses : { &dryResponses, &drivenResponses })
        for (auto& r : *responses)
            r.reset();
    dryPhase.reset();
    drivenPhase.reset();
    dcBlocker.reset();
    mixAmount.setCurrentAndTargetValue (mixAmount.getTargetValue());
    outputGain.setCurrentAndTargetValue (outputGain.getTargetValue());
    matchGain.setCurrentAndTargetValue (1.0f);
    comparing = false;
    inputMeanSquare = outputMeanSquare = 0.0;
}

void OutputStage::setAlignment (int lookAheadDelay, int index, int oversamplerLatency) noexcept
{
    dryDelay.setDelay (lookAheadDelay);
    drivenDelay.setDelay (lookAheadDelay);
    bypassDelay.setDelay (lookAheadDelay + oversamplerLatency);
    // A newly chosen oversampler starts from cleared filters, and so do the references' copies.
    oversamplingIndex = index;
    dryResponses[(size_t) index].reset();
    drivenResponses[(size_t) index].reset();
}

void OutputStage::setTargets (float mix, float gain) noexcept
{
    mixAmount.setTargetValue (mix);
    outputGain.setTargetValue (gain);
}

void OutputStage::alignReferences (const juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& driven, int numSamples,
                                   bool master, bool dryWanted, bool drivenWanted) noexcept
{
    float* dryL = delayedDry.getWritePointer (0);
    float* dryR = delayedDry.getWritePointer (1);
    float* bypassL = bypassedDry.getWritePointer (0);
    float* bypassR = bypassedDry.getWritePointer (1);
    float* drivenL = driven.getWritePointer (0);
    float* drivenR = driven.getWritePointer (1);
    for (auto* copy : { &delayedDry, &bypassedDry })
        for (int ch = 0; ch < 2; ++ch)
            copy->copyFrom (ch, 0, dry, ch, 0, numSamples);
    dryDelay.process (dryL, dryR, numSamples);
    bypassDelay.process (bypassL, bypassR, numSamples);
    drivenDelay.process (drivenL, drivenR, numSamples);
    if (master)
    {
        processInPlace (dryPhase, dryL, dryR, drivenPhase, drivenL, drivenR, numSamples);
    }
    // The oversampler's response only where its exact result is used: on the dry reference by a
    // mix below 100 %, on the driven one by delta and by the Clipper engine's clip meters (Master
    // Limpio measures its clipping inside the clipper; the waveform's before trace only needs it
    // lined up).
    if (oversamplingIndex > 0)
    {
        dryResponses[(size_t) oversamplingIndex].process (dryL, dryR, numSamples, dryWanted);
        drivenResponses[(size_t) oversamplingIndex].process (drivenL, drivenR, numSamples, drivenWanted);
    }
}

void OutputStage::process (const juce::AudioBuffer<float>& processed, const juce::AudioBuffer<float>& dry,
                           juce::AudioBuffer<float>& driven, juce::AudioBuffer<float>& output, int numSamples,
                           const Settings& s, BlockTaps& taps, Metering& meters) noexcept
{
    const bool dryWanted = ! s.delta && (mixAmount.isSmoothing() || mixAmount.getTargetValue() < 1.0f);
    alignReferences (dry, driven, numSamples, s.master, dryWanted, s.delta || ! s.master);

    float* y[2] = { output.getWritePointer (0), output.getWritePointer (1) };
    const float* d[2] = { driven.getReadPointer (0), driven.getReadPointer (1) };
    decode (processed, y[0], y[1], numSamples, s);

    for (int ch = 0; ch < 2; ++ch)
    {
        taps.processedPeak = std::max (taps.processedPeak, vectormath::peakMagnitude (y[ch], numSamples));
        taps.drivenReferencePeak = std::max (taps.drivenReferencePeak, vectormath::peakMagnitude (d[ch], numSamples));
    }
    float* clip = clipAmounts.getWritePointer (0);
    if (s.master)
        std::fill (clip, clip + numSamples, s.clippingActive ? masterClipAmount : 0.0f);
    else
        for (int j = 0; j < numSamples; ++j)
            clip[j] = std::abs (d[0][j]) - std::abs (y[0][j]);
    meters.addWaveform (d[0], y[0], clip, numSamples);

    if (s.delta)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int j = 0; j < numSamples; ++j)
                y[ch][j] = d[ch][j] - y[ch][j];
        for (int j = 0; j < numSamples; ++j)
            mixAmount.getNextValue(); // the mix ramp runs on unheard
    }
    else
        mixWithDry (y[0], y[1], numSamples);

    levelAndGains (dry, y[0], y[1], numSamples, s);

    // Bypass, and the original for comparing, play the delayed input as it left its delay.
    if (s.bypass || s.original)
        for (int ch = 0; ch < 2; ++ch)
            std::copy_n (bypassedDry.getReadPointer (ch), numSamples, y[ch]);
}

void OutputStage::decode (const juce::AudioBuffer<float>& processed, float* left, float* right, int numSamples,
                          const Settings& s) noexcept
{
    const float* l = processed.getReadPointer (0);
    const float* r = processed.getReadPointer (1);
    if (s.midSide)
        for (int j = 0; j < numSamples; ++j)
        {
            const float m = l[j], side = r[j];
            left[j] = m + side;
            right[j] = m - side;
        }
    else
    {
        std::copy_n (l, numSamples, left);
        std::copy_n (r, numSamples, right);
    }
    if (s.tape)
        for (int j = 0; j < numSamples; ++j)
        {
            left[j] = dcBlocker.process (0, left[j]);
            right[j] = dcBlocker.process (1, right[j]);
        }
}

// Mix takes the dry reference in phase; at a steady mix the same sum runs over the whole block.
void OutputStage::mixWithDry (float* left, float* right, int numSamples) noexcept
{
    const float* rL = delayedDry.getReadPointer (0);
    const float* rR = delayedDry.getReadPointer (1);
    if (mixAmount.isSmoothing())
        for (int j = 0; j < numSamples; ++j)
        {
            const float m = mixAmount.getNextValue();
            left[j] = (1.0f - m) * rL[j] + m * left[j];
            right[j] = (1.0f - m) * rR[j] + m * right[j];
        }
    else
    {
        const float m = mixAmount.getTargetValue();
        for (int j = 0; j < numSamples; ++j)
        {
            left[j] = (1.0f - m) * rL[j] + m * left[j];
            right[j] = (1.0f - m) * rR[j] + m * right[j];
        }
    }
}

// Both powers advance sample by sample, so the level match does not depend on the block size.
// Matching brings the master down to the input's power; comparing brings the original up (or down)
// to the master's, and with matching on as well the master already sounds at the input's level.
void OutputStage::levelAndGains (const juce::AudioBuffer<float>& dry, const float* left, const float* right,
                                 int numSamples, const Settings& s) noexcept
{
    const float* inL = dry.getReadPointer (0);
    const float* inR = dry.getReadPointer (1);
    float* gains = finalGains.getWritePointer (0);
    const bool matching = s.original || (s.match && ! s.delta);
    const bool raising = s.original && ! s.match;
    // Switching between master and original lands on the level already measured, not on a ramp.
    bool jump = matching && s.original != comparing;
    for (int j = 0; j < numSamples; ++j)
    {
        inputMeanSquare = meanSquareStep (inputMeanSquare, inL[j], inR[j]);
        outputMeanSquare = meanSquareStep (outputMeanSquare, left[j], right[j]);
        const float g = outputGain.getNextValue();
        if (matching)
        {
            const double in = inputMeanSquare + matchFloor, out = outputMeanSquare + matchFloor;
            const double ratio = s.original ? (raising ? std::sqrt (out / in) : 1.0) : std::sqrt (in / out);
            const auto target = (float) juce::jlimit (minMatchGain, maxMatchGain, ratio);
            if (jump)
                matchGain.setCurrentAndTargetValue (target);
            jump = false;
            matchGain.setTargetValue (target);
            gains[j] = g * matchGain.getNextValue();
        }
        else
            gains[j] = g;
    }
    if (numSamples > 0)
        comparing = s.original;
    if (! matching && numSamples > 0)
        matchGain.setCurrentAndTargetValue (1.0f);
}
} // namespace orvan
