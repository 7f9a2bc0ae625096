/*
 * A JUCE audio processor that holds the mastering chain. Each block it reads the raw parameter
 * values once into BlockSettings and the smoother and stage targets. It then runs the stages in
 * order over its own two-channel buffers, writes the result back to the host's buffer and
 * publishes the meters. The reported latency depends on the oversampling index, and changes to it
 * reach the host through an async update on the message thread. Saving and restoring state, undo
 * and A/B all go through stateLock. prepareToPlay must run before any block is processed, because
 * process returns at once until the prepared flag is set.
 */
#include "engine/OrvanProcessor.h"

#include "engine/DspMath.h"
#include "engine/Oversamplers.h"
#include "state/Parameters.h"
#include "state/SettingsFiles.h"

#include <cmath>
#include <limits>

using namespace orvan;

namespace
{
// The smallest block size that buffers are prepared for; larger blocks than the announced size are
// split by process instead.
constexpr int minPreparedBlockSize = 32;

// The type of the parameter tree, also passed to readStateBlob to check that a restored tree has
// the right type.
const juce::Identifier stateType ("ORVANPARAMS");

// Replaces NaN and infinities with 0 and leaves every finite value as it is.
float sanitise (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }
} // namespace

// One piece's switch values, read once, so every stage of the piece sees the same set. knee comes
// from kneeFromShare in the master engine and equals soft otherwise; limiterThreshold is a linear
// gain.
struct OrvanProcessor::BlockSettings
{
    int shape = shapeSoft;
    bool master = true;
    float knee = 0.0f;
    bool drum = false, midSide = false, match = false, delta = false, bypass = false;
    float link = 1.0f;
    float limiterThreshold = 1.0f;
    int oversamplingIndex = 0;
};

OrvanProcessor::OrvanProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, stateType, createParameterLayout()),
      presets (parameters, { ParamID::bypass, ParamID::match, ParamID::delta }),
      history (parameters, presets)
{
    // Each pointer is bound by the same name as its ID, so no two can be crossed.
#define ORVAN_BIND_PARAMETER(id) raw.id = parameters.getRawParameterValue (ParamID::id)
    ORVAN_BIND_PARAMETER (drive);
    ORVAN_BIND_PARAMETER (ceiling);
    ORVAN_BIND_PARAMETER (soft);
    ORVAN_BIND_PARAMETER (shape);
    ORVAN_BIND_PARAMETER (output);
    ORVAN_BIND_PARAMETER (mix);
    ORVAN_BIND_PARAMETER (drum);
    ORVAN_BIND_PARAMETER (punch);
    ORVAN_BIND_PARAMETER (attack);
    ORVAN_BIND_PARAMETER (body);
    ORVAN_BIND_PARAMETER (release);
    ORVAN_BIND_PARAMETER (link);
    ORVAN_BIND_PARAMETER (ms);
    ORVAN_BIND_PARAMETER (os);
    ORVAN_BIND_PARAMETER (match);
    ORVAN_BIND_PARAMETER (delta);
    ORVAN_BIND_PARAMETER (bypass);
    ORVAN_BIND_PARAMETER (engine);
    ORVAN_BIND_PARAMETER (glue);
    ORVAN_BIND_PARAMETER (balance);
    ORVAN_BIND_PARAMETER (lowg);
    ORVAN_BIND_PARAMETER (midg);
    ORVAN_BIND_PARAMETER (highg);
    ORVAN_BIND_PARAMETER (air);
    ORVAN_BIND_PARAMETER (width);
    ORVAN_BIND_PARAMETER (clipshare);
#undef ORVAN_BIND_PARAMETER

    themeIndex = readThemeIndex();
    // Only the oversampling choice is listened to, because it alone changes the latency.
    parameters.addParameterListener (ParamID::os, this);
}

OrvanProcessor::~OrvanProcessor()
{
    // The listener is removed and any pending async update cancelled so that neither can reach a
    // destroyed object.
    parameters.removeParameterListener (ParamID::os, this);
    cancelPendingUpdate();
}

juce::AudioProcessorParameter* OrvanProcessor::getBypassParameter() const
{
    return parameters.getParameter (ParamID::bypass);
}

bool OrvanProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    // Mono or stereo only, with the input set equal to the output set.
    return (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo())
           && layouts.getMainInputChannelSet() == out;
}

int OrvanProcessor::getOversamplerLatency (int index) const noexcept
{
    // Index 0 means no oversampling, so it has no latency; before prepareToPlay the oversamplers
    // have no size yet.
    if (! prepared || index <= 0)
        return 0;
    return juce::roundToInt (oversamplers[(size_t) index].getLatencyInSamples());
}

int OrvanProcessor::clipperDelayFor (int index) const noexcept
{
    // The clipper's output lags the input by the look-ahead delay plus the oversampler's delay.
    return lookAhead.getLatencySamples() + getOversamplerLatency (index);
}

int OrvanProcessor::totalLatencyFor (int index) const noexcept
{
    // Every stage that delays the signal, in chain order; the output stage's reference delays line
    // the dry and driven signals up with the clipper's output, so they add nothing.
    return clipperDelayFor (index) + SafetyLimiter::delaySamples;
}

void OrvanProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    preparedSampleRate = sampleRate;
    // For example, a host announcing 16 samples gets buffers of 32.
    preparedBlockSize = std::max (minPreparedBlockSize, maximumExpectedSamplesPerBlock);

    // Every oversampler slot from 1 up to maxStages is prepared here, so switching the factor
    // while playing never allocates. The JUCE reference oversamplers exist only in testing mode;
    // otherwise they are null and runClipper uses its own.
    for (int stages = 1; stages <= HalfBandOversampler::maxStages; ++stages)
    {
        oversamplers[(size_t) stages].prepare (stages, preparedBlockSize);
        juceOversamplers[(size_t) stages] = juceOversamplingForTesting ? makeClipperOversampler (stages, preparedBlockSize)
                                                                       : nullptr;
    }
    prepared = true;
    meters.prepare (sampleRate, preparedBlockSize);

    // Always two channels, even on a mono bus, so every stage can write a right channel.
    for (auto* b : { &workBuffer, &dryCopy, &drivenCopy, &outputCopy })
        b->setSize (2, preparedBlockSize);
    glueValues.setSize (1, preparedBlockSize);

    drumShaper.prepare (sampleRate);
    safetyLimiter.prepare (sampleRate, preparedBlockSize);
    glue.prepare (sampleRate);
    lookAhead.prepare (sampleRate);
    tone.prepare (sampleRate);
    width.prepare (sampleRate);
    outputStage.prepare (sampleRate, preparedBlockSize, raw.mix->load(), dbToGain (raw.output->load()), oversamplers);

    // The ramp length is set for the new rate, then each smoother jumps to its current parameter
    // value, so playback does not start with a ramp.
    for (auto* s : { &driveGain, &ceilingGain, &glueAmount })
        s->reset (sampleRate, parameterRampSeconds);
    glueAmount.setCurrentAndTargetValue (raw.glue->load());
    driveGain.setCurrentAndTargetValue (dbToGain (raw.drive->load()));
    ceilingGain.setCurrentAndTargetValue (dbToGain (raw.ceiling->load()));

    // -1 matches no index, so the first block always runs selectOversampling, which resets the
    // chosen oversampler and sets the output stage's alignment.
    oversamplingIndexInUse = -1;
    // Clears any silencing left over from an earlier render.
    limiterInputsToSilence = 0;
    // Never concurrent with processBlock, so the latency is set here directly.
    const int latency = latencyForChoice();
    reportedLatency.store (latency);
    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

int OrvanProcessor::latencyForChoice() const noexcept
{
    // The index depends on the prepared rate as well as the choice.
    return totalLatencyFor (oversamplingIndexFor (choiceIndex (raw.os->load()), preparedSampleRate));
}

void OrvanProcessor::discardOutputStart (juce::int64 samples) noexcept
{
    // The safety limiter's own delay already covers the first delaySamples of the discarded span,
    // so only the rest must be silenced at its input. For example, discarding delaySamples + 10
    // silences 10 inputs, and discarding fewer than delaySamples silences none.
    limiterInputsToSilence = std::max<juce::int64> (0, samples - SafetyLimiter::delaySamples);
}

void OrvanProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, false);
}

void OrvanProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The host's bypass runs the whole chain with bypass forced on, so the smoothers, filters and
    // meters keep running.
    process (buffer, true);
}

OrvanProcessor::BlockSettings OrvanProcessor::readBlockSettings (bool forceBypass) noexcept
{
    BlockSettings s;
    const float soft = raw.soft->load();
    // The shape index is clamped to the four shapes 0 to 3.
    s.shape = juce::jlimit (0, 3, choiceIndex (raw.shape->load()));
    s.master = isOn (raw.engine->load());
    const float clipShare = raw.clipshare->load();
    s.knee = s.master ? kneeFromShare (soft, clipShare) : soft;
    s.drum = isOn (raw.drum->load());
    s.midSide = isOn (raw.ms->load());
    s.match = isOn (raw.match->load());
    s.delta = isOn (raw.delta->load());
    s.bypass = forceBypass || isOn (raw.bypass->load());
    s.link = raw.link->load();

    const float ceilingDb = raw.ceiling->load();
    // Besides returning the switches, this moves the smoother and stage targets, so it must run
    // once per piece, before any stage.
    driveGain.setTargetValue (dbToGain (raw.drive->load()));
    ceilingGain.setTargetValue (dbToGain (ceilingDb));
    outputStage.setTargets (raw.mix->load(), dbToGain (raw.output->load()));
    drumShaper.setParameters (raw.punch->load(), raw.body->load(), raw.attack->load(), raw.release->load());
    glueAmount.setTargetValue (raw.glue->load());
    tone.setSettings ({ raw.balance->load(), raw.lowg->load(), raw.midg->load(), raw.highg->load(), raw.air->load() });
    width.setWidth (raw.width->load());
    // The look-ahead limiter's threshold lies clipShare dB above the ceiling. For example, a
    // ceiling of -0.1 dB with a share of 1 dB gives +0.9 dB, about 1.109 linear.
    s.limiterThreshold = dbToGain (ceilingDb + clipShare);
    s.oversamplingIndex = oversamplingIndexFor (choiceIndex (raw.os->load()), preparedSampleRate);
    return s;
}

void OrvanProcessor::selectOversampling (int index) noexcept
{
    // An unchanged index keeps the oversampler's filter state from block to block.
    if (index == oversamplingIndexInUse)
        return;

    oversamplingIndexInUse = index;
    // The newly chosen oversampler may still hold samples from when it was last used, so its
    // history is cleared first.
    oversamplers[(size_t) index].reset();
    if (auto* reference = juceOversamplers[(size_t) index].get())
        reference->reset();

    // The output stage's reference delays are set to the new clipper delay so the dry and driven
    // signals stay aligned.
    outputStage.setAlignment (lookAhead.getLatencySamples(), index, getOversamplerLatency (index));
    // The factor is 2 to the power of the index; for example, index 2 shows 4x.
    oversamplingFactorShown.store (1 << index);

    // A change made on the message thread (the editor, a restored state) has posted its update
    // already, and then this finds it pending and posts nothing. Only a host automating `os` from
    // the audio thread gets here with news for the message thread.
    if (totalLatencyFor (index) != reportedLatency.load())
        triggerAsyncUpdate();
}

void OrvanProcessor::parameterChanged (const juce::String&, float)
{
    // Changes made on the audio thread are not handled here; selectOversampling catches them.
    // Repeated triggers before the callback runs collapse into one update.
    if (juce::MessageManager::existsAndIsCurrentThread())
        triggerAsyncUpdate();
}

void OrvanProcessor::handleAsyncUpdate()
{
    if (! prepared)
        return; // prepareToPlay sets the latency itself
    const int latency = latencyForChoice();
    reportedLatency.store (latency);
    // The host is told only when the value differs from the latency it already has.
    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

void OrvanProcessor::process (juce::AudioBuffer<float>& buffer, bool forceBypass) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    // Unprepared, or with no channels, the buffer passes through untouched.
    if (! prepared || buffer.getNumChannels() < 1)
        return;

    // A host may hand over more samples than it announced: such a block runs in pieces of the
    // prepared size, exactly as if the host had sent them one by one.
    const int total = buffer.getNumSamples();
    if (total <= preparedBlockSize)
    {
        processPiece (buffer, forceBypass);
        return;
    }
    const int channels = std::min (buffer.getNumChannels(), 2); // within the buffer's own channel space: no allocation
    for (int start = 0; start < total; start += preparedBlockSize)
    {
        // A view into the host's own channel memory at an offset. For example, 1000 samples with a
        // prepared size of 512 run as pieces of 512 and 488.
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), channels, start,
                                        std::min (preparedBlockSize, total - start));
        processPiece (piece, forceBypass);
    }
}

void OrvanProcessor::processPiece (juce::AudioBuffer<float>& buffer, bool forceBypass) noexcept
{
    const int numSamples = buffer.getNumSamples();
    // exchange consumes the request once, so the holds are cleared before this piece is published.
    if (meterResetRequested.exchange (false))
        meters.clearHolds();

    const auto settings = readBlockSettings (forceBypass);
    // Chosen before any stage runs, so the oversampler and the alignment match this piece.
    selectOversampling (settings.oversamplingIndex);

    // The chain, in order.
    taps = {};
    runInputStages (buffer, numSamples, settings); // drive and drum shaper, tone, width
    // The glue runs only in the master engine, so the band reductions otherwise stay at zero.
    if (settings.master)
        runGlue (numSamples);
    runLookAhead (numSamples, settings); // and mid/side encoding

    // skip moves the ceiling smoother by the whole piece and returns its value at the end, so one
    // ceiling applies to the entire piece.
    const float ceiling = ceilingGain.skip (numSamples);
    // In mid/side, left is m + s and right is m − s, so holding each at half the ceiling keeps
    // both left and right within the ceiling.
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
    output.clippingActive = clip.clippingActive();
    // The output stage works into outputCopy, which the safety step and the meters then read.
    outputStage.process (workBuffer, dryCopy, drivenCopy, outputCopy, numSamples, output, taps, meters);
    runSafetyAndOutputGain (buffer, numSamples, settings, ceiling);
    // A single-channel host buffer is metered as mono.
    meters.publishBlock (taps, settings.master, outputCopy, numSamples, buffer.getNumChannels() < 2);
}

void OrvanProcessor::runInputStages (juce::AudioBuffer<float>& buffer, int numSamples, const BlockSettings& s) noexcept
{
    const float* inLeft = buffer.getReadPointer (0);
    // A mono input feeds its only channel to both sides.
    const float* inRight = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : inLeft;

    for (int j = 0; j < numSamples; ++j)
    {
        // A broken upstream plug-in can send NaN or Inf; they would poison every recursive filter.
        const float inL = sanitise (inLeft[j]), inR = sanitise (inRight[j]);
        dryCopy.setSample (0, j, inL);
        dryCopy.setSample (1, j, inR);
        taps.inputPeak = std::max ({ taps.inputPeak, std::abs (inL), std::abs (inR) });

        // Drive and the drum shaper's gain combine per sample; the drum shaper sees the input
        // before drive.
        float g = driveGain.getNextValue();
        if (s.drum)
            g *= drumShaper.process (inL, inR);

        const float l = g * inL, r = g * inR;
        drivenCopy.setSample (0, j, l);
        drivenCopy.setSample (1, j, r);
        taps.drivenPeak = std::max ({ taps.drivenPeak, std::abs (l), std::abs (r) });

        workBuffer.setSample (0, j, l);
        workBuffer.setSample (1, j, r);
        // The glue smoother advances every sample even when the glue does not run, so its ramp
        // keeps time.
        glueValues.setSample (0, j, glueAmount.getNextValue());
    }

    float* left = workBuffer.getWritePointer (0);
    float* right = workBuffer.getWritePointer (1);
    // Tone and width are skipped when they would change nothing.
    if (! tone.isFlat())
        tone.process (left, right, numSamples);
    if (width.isActive())
        width.process (left, right, numSamples);
}

void OrvanProcessor::runGlue (int numSamples) noexcept
{
    glue.process (workBuffer.getWritePointer (0), workBuffer.getWritePointer (1), glueValues.getReadPointer (0), numSamples);
    for (int b = 0; b < ThreeBandGlue::numBands; ++b)
        taps.bandReduction[(size_t) b] = glue.peakReductionDb (b);
}

void OrvanProcessor::runLookAhead (int numSamples, const BlockSettings& s) noexcept
{
    float* left = workBuffer.getWritePointer (0);
    float* right = workBuffer.getWritePointer (1);
    for (int j = 0; j < numSamples; ++j)
    {
        float& l = left[j];
        float& r = right[j];
        // The look-ahead limiter runs on every sample, with the master flag passed on to it; the
        // lowest gain in the piece becomes the limiter meter's reading.
        lookAhead.process (l, r, s.limiterThreshold, s.master);
        taps.minLimiterGain = std::min (taps.minLimiterGain, lookAhead.lastGain());

        // The mid/side encoding is applied to the limited samples, right before the clipper.
        if (s.midSide)
        {
            const float m = (l + r) * 0.5f, side = (l - r) * 0.5f;
            l = m;
            r = side;
        }
    }
}

void OrvanProcessor::runClipper (int numSamples, ClipContext& context) noexcept
{
    float* left = workBuffer.getWritePointer (0);
    float* right = workBuffer.getWritePointer (1);
    // Index 0 clips at the base rate, with no oversampling.
    if (oversamplingIndexInUse == 0)
    {
        clipBlock (left, right, numSamples, context);
        return;
    }

    // A reference oversampler exists only in testing mode.
    if (auto* reference = juceOversamplers[(size_t) oversamplingIndexInUse].get())
    {
        juce::dsp::AudioBlock<float> block (workBuffer.getArrayOfWritePointers(), 2, (size_t) numSamples);
        auto up = reference->processSamplesUp (block);
        clipBlock (up.getChannelPointer (0), up.getChannelPointer (1), (int) up.getNumSamples(), context);
        reference->processSamplesDown (block);
        return;
    }

    auto& os = oversamplers[(size_t) oversamplingIndexInUse];
    os.processUp (left, right, numSamples);
    // The upsampled buffers hold numSamples times the factor; for example, 512 samples at 4x give
    // 2048.
    clipBlock (os.getUpSampled (0), os.getUpSampled (1), numSamples * os.getFactor(), context);
    os.processDown (left, right, numSamples);
}

void OrvanProcessor::runSafetyAndOutputGain (juce::AudioBuffer<float>& buffer, int numSamples, const BlockSettings& s,
                                             float ceiling) noexcept
{
    float* left = outputCopy.getWritePointer (0);
    float* right = outputCopy.getWritePointer (1);
    // The count runs across pieces and blocks until the whole discarded span has been silenced.
    if (limiterInputsToSilence > 0)
    {
        const int silenced = (int) std::min<juce::int64> (numSamples, limiterInputsToSilence);
        std::fill (left, left + silenced, 0.0f);
        std::fill (right, right + silenced, 0.0f);
        limiterInputsToSilence -= silenced;
    }
    // The last argument turns limiting on only when neither delta nor bypass is active.
    safetyLimiter.process (left, right, numSamples, ceiling, ! s.delta && ! s.bypass);

    float* outLeft = buffer.getWritePointer (0);
    float* outRight = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
    const float* gains = outputStage.getFinalGains();
    // "Solo recorte" at high drive and output gain can be far louder than the program: it is held at
    // the ceiling by a plain clamp, which leaves every sample under the ceiling exactly as it is.
    const float deltaLimit = s.delta && ! s.bypass ? ceiling : std::numeric_limits<float>::infinity();
    for (int j = 0; j < numSamples; ++j)
    {
        // In bypass, neither the final gains nor the clamp are applied.
        if (! s.bypass)
        {
            left[j] = juce::jlimit (-deltaLimit, deltaLimit, left[j] * gains[j]);
            right[j] = juce::jlimit (-deltaLimit, deltaLimit, right[j] * gains[j]);
        }
        // With a mono output only the left channel is written back.
        outLeft[j] = left[j];
        if (outRight != nullptr)
            outRight[j] = right[j];
        // The output peak is taken after gain and clamp, over both processed channels, even for a
        // mono output.
        taps.outputPeak = std::max ({ taps.outputPeak, std::abs (left[j]), std::abs (right[j]) });
    }
}

void OrvanProcessor::resetMeters()
{
    // The flag asks the audio thread to clear its holds on the next block, while publishReset
    // shows zeros to the editor at once.
    meterResetRequested.store (true);
    meters.publishReset (juce::Time::getMillisecondCounter());
}

void OrvanProcessor::setThemeIndex (int index)
{
    // Out-of-range indices are clamped to a valid theme before they are stored.
    themeIndex = juce::jlimit (0, numThemes - 1, index);
    writeThemeIndex (themeIndex);
}

bool OrvanProcessor::applyTypedValue (const juce::String& paramId, const juce::String& text)
{
    auto* parameter = parameters.getParameter (paramId);
    if (parameter == nullptr)
        return false;
    // An unknown parameter ID, or text that does not parse for the parameter's range, returns
    // false and changes nothing.
    const auto value = parseTypedValue (paramId, text, parameter->getNormalisableRange());
    if (! value)
        return false;
    if (wouldChange (*parameter, *value)) // no gesture for a value that is already there
        editWithUndo ([parameter, &value] { setParameterPlain (*parameter, *value); });
    return true;
}

void OrvanProcessor::toggleAB()
{
    // stateLock keeps the history, the presets and uiScale consistent with saving and restoring
    // state.
    const juce::ScopedLock lock (stateLock);
    history.toggleAB();
}

void OrvanProcessor::pushUndoSnapshot()
{
    const juce::ScopedLock lock (stateLock);
    history.pushUndoSnapshot();
}

juce::String OrvanProcessor::captureUndoSnapshot() const
{
    const juce::ScopedLock lock (stateLock);
    return history.makeSnapshot();
}

void OrvanProcessor::pushUndoSnapshot (const juce::String& snapshot)
{
    const juce::ScopedLock lock (stateLock);
    history.pushUndoSnapshot (snapshot);
}

void OrvanProcessor::undoLast()
{
    const juce::ScopedLock lock (stateLock);
    history.undoLast();
}

void OrvanProcessor::editWithUndo (const std::function<void()>& change)
{
    const juce::ScopedLock lock (stateLock);
    history.edit (change);
}

int OrvanProcessor::getUndoDepth() const
{
    const juce::ScopedLock lock (stateLock);
    return history.undoDepth();
}

juce::String OrvanProcessor::getAbSlot (int index) const
{
    const juce::ScopedLock lock (stateLock);
    return history.getSlot (index);
}

int OrvanProcessor::getAbIndex() const
{
    const juce::ScopedLock lock (stateLock);
    return history.getAbIndex();
}

float OrvanProcessor::getUiScale() const
{
    const juce::ScopedLock lock (stateLock);
    return uiScale;
}

void OrvanProcessor::setUiScale (float scale)
{
    const juce::ScopedLock lock (stateLock);
    uiScale = scale;
}

void OrvanProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock (stateLock);
    // Along with the parameters, the blob carries the preset name, both A/B slots, the active slot
    // and the UI scale.
    StateExtras extras { presets.getCurrentPresetName(), history.getSlot (0), history.getSlot (1), history.getAbIndex(),
                         uiScale };
    writeStateBlob (parameters, extras, destData);
}

void OrvanProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The tree's type as a constant: the tree itself may be replaced under the lock meanwhile.
    auto restored = readStateBlob (data, sizeInBytes, stateType);
    // A blob that cannot be read leaves the current state as it is.
    if (! restored)
        return;

    {
        const auto& e = restored->extras;
        // The blob is parsed before the lock is taken, so only the assignments run under it.
        const juce::ScopedLock lock (stateLock);
        presets.setCurrentPresetName (e.presetName);
        history.setSlots (e.slotA, e.slotB, e.abIndex);
        uiScale = e.uiScale;
        parameters.replaceState (restored->tree);
    }
    // Runs after the lock is released, so listeners do not run while stateLock is held.
    announceAllParameters();
}

void OrvanProcessor::announceAllParameters()
{
    // A restore notifies only the parameters whose value changed. JUCE's LV2 wrapper tells the host
    // only what it is notified of, so a host that shows parameters as LV2 properties (Ardour) would
    // keep showing its own stale values for the rest. Every value is announced, as an edit would be.
    // (The VST3 wrapper ignores these while it restores and reads all values itself afterwards.)
    for (auto* parameter : juce::AudioProcessor::getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}
