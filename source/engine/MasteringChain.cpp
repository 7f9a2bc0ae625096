#include "engine/MasteringChain.h"

#include "engine/DspMath.h"
#include "engine/Oversamplers.h"
#include "engine/VectorMath.h"

#include <cmath>
#include <limits>

namespace orvan
{
namespace
{
    constexpr int minPreparedBlockSize = 32;
    constexpr float minimumGain = 1e-6f; // an output gain of silence still divides safely

    float sanitise (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

    float peakOfBoth (const float* left, const float* right, int numSamples) noexcept
    {
        return std::max (vectormath::peakMagnitude (left, numSamples), vectormath::peakMagnitude (right, numSamples));
    }

    /** The smoother's next values; a smoother at rest gives its target for the whole block. */
    template <typename Smoother>
    void fillFromSmoother (Smoother& smoother, float* values, int numSamples) noexcept
    {
        if (! smoother.isSmoothing())
        {
            std::fill (values, values + numSamples, smoother.getTargetValue());
            return;
        }
        for (int j = 0; j < numSamples; ++j)
            values[j] = smoother.getNextValue();
    }
} // namespace

/** What a block's settings come to for the stages: switches, the knee and the limiter's threshold. */
struct MasteringChain::BlockPlan
{
    int shape = shapeSoft;
    bool master = true;
    float knee = 0.0f;
    bool drum = false, midSide = false, match = false, delta = false, bypass = false, original = false;
    float link = 1.0f;
    float limiterThreshold = 1.0f;
    int oversamplingIndex = 0;
};

MasteringChain::MasteringChain() = default;

int MasteringChain::getOversamplerLatency (int index) const noexcept
{
    if (! prepared || index <= 0)
        return 0;
    return juce::roundToInt (oversamplers[(size_t) index].getLatencyInSamples());
}

int MasteringChain::clipperDelayFor (int index) const noexcept
{
    return lookAhead.getLatencySamples() + getOversamplerLatency (index) + clipResidual.getLatencySamples();
}

int MasteringChain::latencyFor (int oversamplingChoice) const noexcept
{
    // Every stage that delays the signal, in chain order; the output stage's reference delays line
    // the dry and driven signals up with the clipper's output, so they add nothing.
    return clipperDelayFor (oversamplingIndexFor (oversamplingChoice, sampleRate)) + safetyLimiter.getDelaySamples();
}

void MasteringChain::prepare (double newSampleRate, int maximumBlockSize, const ChainSettings& settings)
{
    sampleRate = newSampleRate;
    maxBlock = std::max (minPreparedBlockSize, maximumBlockSize);

    for (int stages = 1; stages < autoOversamplingSlot; ++stages)
    {
        oversamplers[(size_t) stages].prepare (stages, maxBlock);
        juceOversamplers[(size_t) stages] = juceOversamplingForTesting ? makeClipperOversampler (stages, maxBlock)
                                                                       : nullptr;
    }
    const auto automatic = autoOversamplingFor (sampleRate);
    const int autoFactor = 1 << automatic.juceStages;
    refinedClipper.prepare (sampleRate * autoFactor, sampleRate, automatic.refineFactor, maxBlock * autoFactor);
    oversamplers[(size_t) autoOversamplingSlot].prepare (automatic.juceStages, maxBlock, refinedClipper.getDelaySamples());
    prepared = true;
    meters.prepare (sampleRate, maxBlock);

    for (auto* b : { &workBuffer, &dryCopy, &drivenCopy, &outputCopy, &clipInput })
        b->setSize (2, maxBlock);
    glueValues.setSize (1, maxBlock);
    inputGainValues.setSize (1, maxBlock);

    drumShaper.prepare (sampleRate);
    safetyLimiter.prepare (sampleRate, maxBlock);
    glue.prepare (sampleRate);
    lookAhead.prepare (sampleRate);
    tone.prepare (sampleRate);
    width.prepare (sampleRate);
    outputStage.prepare (sampleRate, maxBlock, settings.mix01, dbToGain (settings.outputDb), oversamplers);
    clipResidual.prepare (sampleRate, maxBlock, oversamplers);

    for (auto* s : { &driveGain, &ceilingGain, &glueAmount })
        s->reset (sampleRate, parameterRampSeconds);
    glueAmount.setCurrentAndTargetValue (settings.glue01);
    driveGain.setCurrentAndTargetValue (dbToGain (settings.driveDb));
    ceilingGain.setCurrentAndTargetValue (dbToGain (settings.ceilingDb));

    oversamplingIndexInUse = -1;
    limiterInputsToSilence = 0;
    clipBalance.reset();
}

void MasteringChain::reset() noexcept
{
    if (! prepared)
        return;
    for (auto& os : oversamplers)
        os.reset();
    for (auto& reference : juceOversamplers)
        if (reference != nullptr)
            reference->reset();
    drumShaper.reset();
    tone.reset();
    width.reset();
    glue.reset();
    lookAhead.reset();
    clipResidual.reset();
    clipBalance.reset();
    refinedClipper.reset();
    outputStage.reset();
    safetyLimiter.reset();
    for (auto* s : { &driveGain, &ceilingGain, &glueAmount })
        s->setCurrentAndTargetValue (s->getTargetValue());
}

void MasteringChain::discardOutputStart (juce::int64 samples) noexcept
{
    limiterInputsToSilence = std::max<juce::int64> (0, samples - safetyLimiter.getDelaySamples());
}

void MasteringChain::resetMeters()
{
    meterResetRequested.store (true);
    meters.publishReset (juce::Time::getMillisecondCounter());
}

void MasteringChain::process (juce::AudioBuffer<float>& buffer, const ChainSettings& settings) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    if (! prepared || buffer.getNumChannels() < 1)
        return;

    // A host may hand over more samples than it announced: such a block runs in pieces of the
    // prepared size, exactly as if the host had sent them one by one.
    const int total = buffer.getNumSamples();
    if (total <= maxBlock)
    {
        processPiece (buffer, settings);
        return;
    }
    const int channels = std::min (buffer.getNumChannels(), 2); // within the buffer's own channel space: no allocation
    for (int start = 0; start < total; start += maxBlock)
    {
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), channels, start,
                                        std::min (maxBlock, total - start));
        processPiece (piece, settings);
    }
}

MasteringChain::BlockPlan MasteringChain::planBlock (const ChainSettings& c) noexcept
{
    BlockPlan s;
    s.shape = juce::jlimit (0, 3, c.shape);
    s.master = c.masterEngine;
    s.knee = s.master ? kneeFromShare (c.soft01, c.clipShareDb) : c.soft01;
    s.drum = c.drums;
    s.midSide = c.midSide;
    s.match = c.match;
    s.delta = c.delta;
    s.bypass = c.bypass;
    s.original = c.original;
    s.link = c.link01;

    driveGain.setTargetValue (dbToGain (c.driveDb));
    ceilingGain.setTargetValue (dbToGain (c.ceilingDb));
    outputStage.setTargets (c.mix01, dbToGain (c.outputDb));
    drumShaper.setParameters (c.punchDb, c.bodyDb, c.attackMs, c.releaseMs);
    glueAmount.setTargetValue (c.glue01);
    tone.setSettings (c.tone);
    width.setWidth (c.width01);
    s.limiterThreshold = dbToGain (c.ceilingDb + c.clipShareDb);
    s.oversamplingIndex = oversamplingIndexFor (c.oversamplingChoice, sampleRate);
    return s;
}

void MasteringChain::selectOversampling (int index) noexcept
{
    if (index == oversamplingIndexInUse)
        return;

    oversamplingIndexInUse = index;
    oversamplers[(size_t) index].reset();
    if (auto* reference = juceOversamplers[(size_t) index].get())
        reference->reset();

    clipResidual.selectOversampler (index);
    outputStage.setAlignment (lookAhead.getLatencySamples() + clipResidual.getLatencySamples(), index,
                              getOversamplerLatency (index));
    int factor = index == 0 ? 1 : oversamplers[(size_t) index].getFactor();
    if (index == autoOversamplingSlot)
    {
        refinedClipper.reset();
        factor *= refinedClipper.getRefineFactor();
    }
    clipBalance.setRate (sampleRate * factor);
    oversamplingFactorShown.store (factor);
}

void MasteringChain::processPiece (juce::AudioBuffer<float>& buffer, const ChainSettings& chainSettings) noexcept
{
    const int numSamples = buffer.getNumSamples();
    if (meterResetRequested.exchange (false))
        meters.clearHolds();

    const auto settings = planBlock (chainSettings);
    selectOversampling (settings.oversamplingIndex);

    // The chain, in order.
    taps = {};
    runInputStages (buffer, numSamples, settings); // drive and drum shaper, tone, width
    if (settings.master)
        runGlue (numSamples);
    runLookAhead (numSamples, settings); // and mid/side encoding

    const float ceiling = ceilingGain.skip (numSamples);
    ClipContext clip { settings.shape, settings.knee, settings.midSide ? ceiling * 0.5f : ceiling, settings.link };
    runClipper (numSamples, clip);
    taps.clipPeakBefore = clip.peakBefore;
    taps.clipPeakAfter = clip.peakAfter;

    OutputStage::Settings output;
    output.midSide = settings.midSide;
    output.tape = settings.shape == shapeTape;
    output.master = settings.master;
    output.delta = settings.delta;
    output.match = settings.match;
    output.bypass = settings.bypass;
    output.original = settings.original;
    output.clippingActive = clip.clippingActive();
    outputStage.process (workBuffer, dryCopy, drivenCopy, outputCopy, numSamples, output, taps, meters);
    runSafetyAndOutputGain (buffer, numSamples, settings, ceiling);
    meters.publishBlock (taps, settings.master, outputCopy, numSamples, buffer.getNumChannels() < 2);
}

void MasteringChain::runInputStages (juce::AudioBuffer<float>& buffer, int numSamples, const BlockPlan& s) noexcept
{
    const float* inLeft = buffer.getReadPointer (0);
    const float* inRight = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : inLeft;

    float* dryL = dryCopy.getWritePointer (0);
    float* dryR = dryCopy.getWritePointer (1);
    for (int j = 0; j < numSamples; ++j)
    {
        // A broken upstream plug-in can send NaN or Inf; they would poison every recursive filter.
        dryL[j] = sanitise (inLeft[j]);
        dryR[j] = sanitise (inRight[j]);
    }
    taps.inputPeak = peakOfBoth (dryL, dryR, numSamples);

    float* gains = inputGainValues.getWritePointer (0);
    if (s.drum)
    {
        drumShaper.process (dryL, dryR, gains, numSamples);
        for (int j = 0; j < numSamples; ++j)
            gains[j] = driveGain.getNextValue() * gains[j];
    }
    else
        fillFromSmoother (driveGain, gains, numSamples);

    // The driven signal is kept for delta and mix, and goes on through the stages in the work buffer.
    float* drivenL = drivenCopy.getWritePointer (0);
    float* drivenR = drivenCopy.getWritePointer (1);
    float* left = workBuffer.getWritePointer (0);
    float* right = workBuffer.getWritePointer (1);
    for (int j = 0; j < numSamples; ++j)
    {
        left[j] = drivenL[j] = gains[j] * dryL[j];
        right[j] = drivenR[j] = gains[j] * dryR[j];
    }
    taps.drivenPeak = peakOfBoth (drivenL, drivenR, numSamples);
    fillFromSmoother (glueAmount, glueValues.getWritePointer (0), numSamples);

    if (! tone.isFlat())
        tone.process (left, right, numSamples);
    if (width.isActive())
        width.process (left, right, numSamples);
}

void MasteringChain::runGlue (int numSamples) noexcept
{
    glue.process (workBuffer.getWritePointer (0), workBuffer.getWritePointer (1), glueValues.getReadPointer (0), numSamples);
    for (int b = 0; b < ThreeBandGlue::numBands; ++b)
        taps.bandReduction[(size_t) b] = glue.peakReductionDb (b);
}

void MasteringChain::runLookAhead (int numSamples, const BlockPlan& s) noexcept
{
    float* left = workBuffer.getWritePointer (0);
    float* right = workBuffer.getWritePointer (1);
    taps.minLimiterGain = std::min (taps.minLimiterGain, lookAhead.process (left, right, numSamples, s.limiterThreshold, s.master));
    if (s.midSide)
        for (int j = 0; j < numSamples; ++j)
        {
            const float m = (left[j] + right[j]) * 0.5f, side = (left[j] - right[j]) * 0.5f;
            left[j] = m;
            right[j] = side;
        }
}

void MasteringChain::runClipper (int numSamples, ClipContext& context) noexcept
{
    if (! clipResidual.isActive())
    {
        clipAtRate (numSamples, context);
        return;
    }
    for (int ch = 0; ch < 2; ++ch)
        clipInput.copyFrom (ch, 0, workBuffer, ch, 0, numSamples);
    clipAtRate (numSamples, context);
    clipResidual.process (clipInput.getArrayOfReadPointers(), workBuffer.getArrayOfWritePointers(), numSamples,
                          context.peakBefore > context.passThreshold);
}

void MasteringChain::clipAtRate (int numSamples, ClipContext& context) noexcept
{
    float* left = workBuffer.getWritePointer (0);
    float* right = workBuffer.getWritePointer (1);
    if (oversamplingIndexInUse == 0)
    {
        clipBlock (left, right, numSamples, context, &clipBalance);
        return;
    }

    if (auto* reference = juceOversamplers[(size_t) oversamplingIndexInUse].get())
    {
        juce::dsp::AudioBlock<float> block (workBuffer.getArrayOfWritePointers(), 2, (size_t) numSamples);
        auto up = reference->processSamplesUp (block);
        clipBlock (up.getChannelPointer (0), up.getChannelPointer (1), (int) up.getNumSamples(), context, &clipBalance);
        reference->processSamplesDown (block);
        return;
    }

    auto& os = oversamplers[(size_t) oversamplingIndexInUse];
    os.processUp (left, right, numSamples);
    if (oversamplingIndexInUse == autoOversamplingSlot)
        refinedClipper.process (os.getUpSampled (0), os.getUpSampled (1), numSamples * os.getFactor(), context, clipBalance);
    else
        clipBlock (os.getUpSampled (0), os.getUpSampled (1), numSamples * os.getFactor(), context, &clipBalance);
    os.processDown (left, right, numSamples);
}

void MasteringChain::runSafetyAndOutputGain (juce::AudioBuffer<float>& buffer, int numSamples, const BlockPlan& s,
                                             float ceiling) noexcept
{
    float* left = outputCopy.getWritePointer (0);
    float* right = outputCopy.getWritePointer (1);
    if (limiterInputsToSilence > 0)
    {
        const int silenced = (int) std::min<juce::int64> (numSamples, limiterInputsToSilence);
        std::fill (left, left + silenced, 0.0f);
        std::fill (right, right + silenced, 0.0f);
        limiterInputsToSilence -= silenced;
    }
    // "Solo recorte" at high drive and output gain can be far louder than the program: the safety
    // limiter holds its true peak at the ceiling after the output gain too, and leaves what stays
    // under it exactly as it is.
    const float* gains = outputStage.getFinalGains();
    float limiterCeiling = ceiling;
    if (s.delta) // the gain a sample leaves with, also while the output gain rises towards its target
        limiterCeiling = ceiling / std::max ({ vectormath::peakMagnitude (gains, numSamples),
                                               outputStage.getOutputGainTarget(), minimumGain });
    safetyLimiter.process (left, right, numSamples, limiterCeiling, ! s.bypass && ! s.original);

    float* outLeft = buffer.getWritePointer (0);
    float* outRight = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
    if (! s.bypass)
        for (int j = 0; j < numSamples; ++j)
        {
            left[j] *= gains[j];
            right[j] *= gains[j];
        }
    std::copy (left, left + numSamples, outLeft);
    if (outRight != nullptr)
        std::copy (right, right + numSamples, outRight);
    taps.outputPeak = peakOfBoth (left, right, numSamples);
}

} // namespace orvan
