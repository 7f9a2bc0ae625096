#include "engine/OutputStage.h"

#include "engine/DspMath.h"

#include <cmath>

namespace orvan
{
namespace
{
    constexpr double matchRampSeconds = 0.4;
    // The level match's power meters: a one-pole average over 20000 samples at any rate.
    constexpr double meanSquareSamples = 20000.0;
    constexpr double meanSquareKeep = perSampleKeep (meanSquareSamples), meanSquareAdd = 1.0 / meanSquareSamples;
    constexpr double matchFloor = 1e-12;
    constexpr double minMatchGain = 0.06, maxMatchGain = 4.0;
    // In Master Limpio the waveform marks every column of a block in which the clipper worked.
    constexpr float masterClipAmount = 0.01f;

    double meanSquareStep (double meanSquare, float left, float right) noexcept
    {
        return meanSquareKeep * meanSquare + meanSquareAdd * ((double) left * left + (double) right * right) / 2.0;
    }
} // namespace

void OutputStage::prepare (double sampleRate, int maxBlockSize, float mix, float gain, const Oversamplers& oversamplers)
{
    for (auto* d : { &dryDelay, &drivenDelay, &bypassDelay })
        d->prepare (maxBlockSize);
    for (size_t index = 1; index < oversamplers.size(); ++index)
    {
        dryResponses[index].prepare (oversamplers[index], maxBlockSize);
        drivenResponses[index].prepare (oversamplers[index], maxBlockSize);
    }
    dryPhase.prepare (sampleRate);
    drivenPhase.prepare (sampleRate);
    dcBlocker.prepare (sampleRate);
    for (auto* b : { &delayedDry, &bypassedDry })
        b->setSize (2, maxBlockSize);
    finalGains.setSize (1, maxBlockSize);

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
    const float* const input[2] = { dry.getReadPointer (0), dry.getReadPointer (1) };
    const bool dryWanted = ! s.delta && (mixAmount.isSmoothing() || mixAmount.getTargetValue() < 1.0f);
    alignReferences (dry, driven, numSamples, s.master, dryWanted, s.delta || ! s.master);

    // Bypass plays the delayed input as it left its delay; mix takes the dry reference in phase.
    const float* const bypassed[2] = { bypassedDry.getReadPointer (0), bypassedDry.getReadPointer (1) };
    const float* const mixDry[2] = { delayedDry.getReadPointer (0), delayedDry.getReadPointer (1) };
    const float* const reference[2] = { driven.getReadPointer (0), driven.getReadPointer (1) };
    float* gains = finalGains.getWritePointer (0);

    for (int j = 0; j < numSamples; ++j)
    {
        float yL = processed.getSample (0, j), yR = processed.getSample (1, j);
        if (s.midSide)
        {
            const float m = yL, side = yR;
            yL = m + side;
            yR = m - side;
        }
        if (s.tape)
        {
            yL = dcBlocker.process (0, yL);
            yR = dcBlocker.process (1, yR);
        }

        const float rL = mixDry[0][j], rR = mixDry[1][j];
        const float dL = reference[0][j], dR = reference[1][j];

        taps.processedPeak = std::max ({ taps.processedPeak, std::abs (yL), std::abs (yR) });
        taps.drivenReferencePeak = std::max ({ taps.drivenReferencePeak, std::abs (dL), std::abs (dR) });
        const float clipAmount = s.master ? (s.clippingActive ? masterClipAmount : 0.0f) : std::abs (dL) - std::abs (yL);
        meters.addWaveformSample (dL, yL, clipAmount);

        if (s.delta)
        {
            yL = dL - yL;
            yR = dR - yR;
        }
        const float m = mixAmount.getNextValue();
        if (! s.delta)
        {
            yL = (1.0f - m) * rL + m * yL;
            yR = (1.0f - m) * rR + m * yR;
        }

        // Both powers advance sample by sample, so the level match does not depend on the block size.
        inputMeanSquare = meanSquareStep (inputMeanSquare, input[0][j], input[1][j]);
        outputMeanSquare = meanSquareStep (outputMeanSquare, yL, yR);
        const float g = outputGain.getNextValue();
        float finalGain = g;
        if (s.match && ! s.delta)
        {
            const double ratio = std::sqrt ((inputMeanSquare + matchFloor) / (outputMeanSquare + matchFloor));
            matchGain.setTargetValue ((float) juce::jlimit (minMatchGain, maxMatchGain, ratio));
            finalGain = g * matchGain.getNextValue();
        }
        else
        {
            matchGain.setCurrentAndTargetValue (1.0f);
        }

        if (s.bypass)
        {
            yL = bypassed[0][j];
            yR = bypassed[1][j];
        }
        output.setSample (0, j, yL);
        output.setSample (1, j, yR);
        gains[j] = finalGain;
    }
}
} // namespace orvan
