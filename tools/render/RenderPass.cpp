/*
 * Turns the command line's presets and --set values into the plug-in's parameter values, and runs
 * one render pass over an input with them. valuesAfterSettings starts from every default and
 * applies each Setting in order, so later ones overwrite earlier ones. renderPass then builds the
 * chain settings from those values and the request's drive and output overrides. It feeds the
 * input block by block through the mastering chain, or through a plain gain. Each requested format
 * gets its own copy of every block to write and measure. The shared Measurements and the input
 * analysis are combined per file at the end.
 */
#include "RenderPass.h"

#include "InputFile.h"
#include "plugin/ChainSettingsFromParameters.h"
#include "RenderFailure.h"
#include "state/Parameters.h"
#include "state/PresetManager.h"

#include <cmath>

namespace orvan::render
{
namespace
{
    // ParameterValues holds each parameter in the form storedValue gives for its table entry, not
    // the plain number, so every write goes through here.
    void setPlain (ParameterValues& values, Param param, float plainValue)
    {
        values[(size_t) param] = storedValue (entryOf (param), plainValue);
    }

    void applyValues (ParameterValues& values, const std::vector<PresetValue>& preset)
    {
        for (const auto& [param, value] : preset)
            setPlain (values, param, value);
    }

    // A name ending in the preset extension, or naming an existing file relative to the working
    // directory, is read as a preset file. Any other name is matched without case against the
    // factory presets, and the first match wins. Every failure exits with commandLineExitCode.
    void applyPreset (ParameterValues& values, const juce::String& name)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (name);
        if (name.endsWithIgnoreCase (PresetManager::fileExtension) || file.existsAsFile())
        {
            // Reached when the name carries the preset extension but no such file exists.
            if (! file.existsAsFile())
                throw Failure { "preset file '" + name + "' does not exist", commandLineExitCode };
            const auto preset = readPresetFile (file);
            if (! preset)
                throw Failure { "'" + name + "' is not an ORVAN preset file, or holds a value that is no number or out of range",
                                commandLineExitCode };
            return applyValues (values, *preset);
        }
        for (const auto& factory : factoryPresets())
            if (name.equalsIgnoreCase (factory.name))
                return applyValues (values, valuesToApply (factory.values));
        throw Failure { "unknown preset '" + name + "' (see --list-presets)", commandLineExitCode };
    }

    // For choice entries, a choice's name is tried first, ignoring case, and then a plain index.
    // With three choices, "2" gives 2.0 and "3" gives nothing. Any other entry is read as a
    // switch: on, 1, true or yes give 1; off, 0, false or no give 0; anything else gives nothing.
    std::optional<float> parseChoiceOrBool (const ParameterEntry& entry, const juce::String& text)
    {
        const auto t = text.trim();
        if (entry.format == TextFormat::choice)
        {
            const auto choices = choicesOf (entry);
            const int index = choices.indexOf (t, true);
            if (index >= 0)
                return (float) index;
            // A sign, a space inside or an empty text fails here, so no negative index is taken.
            if (t.containsOnly ("0123456789") && t.isNotEmpty() && t.getIntValue() < choices.size())
                return (float) t.getIntValue();
            return std::nullopt;
        }
        for (auto* on : { "on", "1", "true", "yes" })
            if (t.equalsIgnoreCase (on))
                return 1.0f;
        for (auto* off : { "off", "0", "false", "no" })
            if (t.equalsIgnoreCase (off))
                return 0.0f;
        return std::nullopt;
    }

    // Decimal entries are read by readValueText, whose problem text is added to the error. Other
    // entries go through parseChoiceOrBool and have no problem text. A value that is missing, not
    // finite or outside the entry's range throws before anything is stored.
    void applyParameter (ParameterValues& values, const juce::String& id, const juce::String& text)
    {
        const auto* entry = findEntry (id.toStdString());
        if (entry == nullptr)
            throw Failure { "unknown parameter '" + id + "' (see --list-params)", commandLineExitCode };

        const auto reading = entry->isDecimal() ? readValueText (id, text) : ValueReading { parseChoiceOrBool (*entry, text), {} };
        const auto& value = reading.value;
        if (! value || ! std::isfinite (*value))
            throw Failure { "cannot read '" + text + "' as a value for " + id + (reading.problem.isEmpty() ? "" : ": " + reading.problem),
                            commandLineExitCode };
        // Out of range is a mistake to name, not a value to move in silence.
        if (! entry->takes (*value))
            throw Failure { id + "=" + text + " is out of range: " + id + " takes " + formatValue (entry->format, entry->start)
                                + " to " + formatValue (entry->format, entry->end),
                            commandLineExitCode };
        setPlain (values, paramOf (*entry), *value);
    }
} // namespace

// Looks only at parameter settings for known percent entries written without a '%'. It warns when
// the value read lies above 0 and at most 0.01. Unknown names are skipped here, since
// valuesAfterSettings throws for them.
juce::StringArray percentWarnings (const std::vector<Setting>& settings)
{
    juce::StringArray warnings;
    for (const auto& s : settings)
    {
        const auto* entry = findEntry (s.name.toStdString());
        if (s.kind != Setting::Kind::parameter || entry == nullptr || entry->format != TextFormat::percent || s.value.contains ("%"))
            continue;
        const auto value = readValueText (s.name, s.value).value;
        if (value && *value > 0.0f && *value <= 0.01f)
            warnings.add (s.name + "=" + s.value + " is " + formatPercent (*value) + ": percent values are always percent (" + s.name
                          + "=100 is all of it)");
    }
    return warnings;
}

// True when any listed parameter's stored value differs from its stored default. Drive and output
// are not listed, so changing only the gains leaves this false.
bool settingsShapeTheSound (const ParameterValues& values)
{
    for (auto param : { Param::drum, Param::balance, Param::lowg, Param::midg, Param::highg, Param::air, Param::width })
        if (values[(size_t) param] != storedValue (entryOf (param), entryOf (param).defaultValue))
            return true;
    return false;
}

ParameterValues valuesAfterSettings (const std::vector<Setting>& settings)
{
    // Every slot starts at its table entry's default, in parameterTable order, before any setting
    // is applied.
    ParameterValues values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = storedValue (parameterTable[i], parameterTable[i].defaultValue);
    for (const auto& s : settings)
    {
        if (s.kind == Setting::Kind::preset)
            applyPreset (values, s.name);
        else
            applyParameter (values, s.name, s.value);
    }
    return values;
}

GainSettings gainsAfterSettings (const std::vector<Setting>& settings)
{
    // Applies all the settings again, so it throws for the same bad setting that
    // valuesAfterSettings would.
    const auto values = valuesAfterSettings (settings);
    return { values[(size_t) Param::drive], values[(size_t) Param::output] };
}

namespace
{
    constexpr int analysisBlock = 4096;

    void checkStop (const std::atomic<bool>* stop)
    {
        // A null stop means the work is never interrupted.
        if (stop != nullptr && stop->load())
            throw Failure { "interrupted", interruptedExitCode };
    }

    // The floor of 1e-9 keeps silence at -180 dB instead of minus infinity.
    float decibels (float gain) { return 20.0f * std::log10 (std::max (gain, 1e-9f)); }

    /** The chain's peak reduction at each point: the driven input's peak over the output's peak
        before the output gain. */
    std::vector<float> reductionTimeline (const std::vector<float>& inputPeaks, const std::vector<float>& outputPeaks,
                                          float driveDb, float outputDb)
    {
        std::vector<float> reduction;
        // Runs over the shorter of the two lists. For example, an input peak of 1.0 (0 dB) with 6
        // dB of drive, and an output peak of 0.5 (-6.02 dB) with outputDb -3, gives 0 + 6 - (-6.02
        // + 3) = 9.02 dB. Negative results and silent input points count as 0.
        for (size_t p = 0; p < std::min (inputPeaks.size(), outputPeaks.size()); ++p)
            reduction.push_back (inputPeaks[p] > 0.0f ? std::max (0.0f, decibels (inputPeaks[p]) + driveDb
                                                                            - (decibels (outputPeaks[p]) - outputDb))
                                                      : 0.0f);
        return reduction;
    }

    /** One file being written, with the analysis of what it holds. */
    struct Writing
    {
        std::unique_ptr<OutputFile> file;
        ProgramAnalyzer analyzer;
        OutputFormat format;
    };

    /** The figures of what a file holds, on top of those the pass shares. */
    Measurements measurementsOf (const Measurements& shared, Writing& w, const InputAnalysis& input)
    {
        // Starts from the shared figures and then sets what belongs to this file. The sample peak
        // comes from the file, so it includes dither and rounding. peakReductionDb starts from the
        // shared value of 0 and rises to the timeline's largest point.
        Measurements m = shared;
        m.format = w.format;
        m.output = w.analyzer.figures();
        m.output.samplePeak = w.file->peakWritten(); // what the file holds
        m.peakBeforeFormat = w.file->peakBeforeFormat();
        m.clippedSamples = w.file->clippedSamples();
        m.timeline = { input.shortTermLufs, w.analyzer.shortTermTimeline(),
                       reductionTimeline (input.samplePeaks, w.analyzer.samplePeaks(), m.driveDb, m.outputDb),
                       w.analyzer.truePeaks() };
        for (float reduction : m.timeline.reductionDb)
            m.peakReductionDb = std::max (m.peakReductionDb, (double) reduction);
        return m;
    }
} // namespace

ProgramFigures analyzeInput (const juce::File& file, const juce::String& inputName, const std::atomic<bool>* stop,
                             std::optional<double> rate)
{
    // Reads 4096 frames at a time; the last block may be shorter, and only its n frames are
    // processed. A mono input is passed as channel 0 twice.
    const auto input = openInput (file, inputName, rate);
    const int channels = input.channels();
    ProgramAnalyzer analyzer;
    analyzer.prepare (input.sampleRate(), analysisBlock);
    juce::AudioBuffer<float> buffer (channels, analysisBlock);
    for (juce::int64 position = 0; position < input.framesPresent; position += analysisBlock)
    {
        checkStop (stop);
        const int n = (int) std::min<juce::int64> (analysisBlock, input.framesPresent - position);
        input.reader->read (&buffer, 0, n, position, true, channels > 1);
        analyzer.process (buffer.getReadPointer (0), buffer.getReadPointer (channels - 1), n);
    }
    return analyzer.figures();
}

PassResult renderPass (const PassRequest& request, const std::atomic<bool>* stop, const ProgressCallback& progress)
{
    const auto& options = *request.options;
    // The request's drive and output, when given, overwrite what the settings left. This happens
    // before chainSettingsFrom, so the chain runs at the overridden gains.
    const auto input = openInput (request.input, request.inputName, options.rate);
    const int channels = input.channels();
    const double sampleRate = input.sampleRate();

    auto values = valuesAfterSettings (options.settings);
    if (request.driveDb)
        setPlain (values, Param::drive, *request.driveDb);
    if (request.outputDb)
        setPlain (values, Param::output, *request.outputDb);
    const auto settings = chainSettingsFrom (values);

    const int block = options.blockSize;
    MasteringChain chain;
    chain.prepare (sampleRate, block, settings);
    const juce::int64 length = input.framesPresent;
    // A gain-only pass skips the chain, so it has no latency to pad or drop.
    const juce::int64 latency = request.gainOnly ? 0 : chain.latencyFor (settings.oversamplingChoice);
    chain.discardOutputStart (latency); // the file starts where the latency ends
    // The -1000 dB floor treats any lower setting as silence.
    const float plainGain = juce::Decibels::decibelsToGain (settings.outputDb, -1000.0f);

    // The main output is always first, so index 0 becomes result.output below.
    std::vector<const OutputTarget*> targets { &request.output };
    for (const auto& more : request.moreOutputs)
        targets.push_back (&more);
    std::vector<Writing> writing;
    for (const auto* target : targets)
    {
        writing.push_back ({ std::make_unique<OutputFile> (target->file, target->shownName, target->format, sampleRate, channels,
                                                           options.dither),
                             {}, target->format });
        writing.back().analyzer.prepare (sampleRate, block);
    }
    ProgramAnalyzer inputAnalyzer;
    // Without a known input analysis, this pass measures its input; later passes over the same
    // file can pass that analysis back in.
    const bool measureInput = request.knownInput == nullptr;
    if (measureInput)
        inputAnalyzer.prepare (sampleRate, block);

    Measurements shared;
    shared.settings = values;
    shared.sampleRate = sampleRate;
    shared.dither = options.dither;
    shared.gainOnly = request.gainOnly;
    shared.driveDb = settings.driveDb;
    shared.outputDb = settings.outputDb;
    shared.ceilingDb = settings.ceilingDb;
    shared.framesRead = length;
    shared.framesDeclared = input.framesDeclared;
    juce::AudioBuffer<float> buffer (channels, block), held (channels, block);
    const int last = channels - 1; // a mono file is measured as its one channel twice
    // Feed the latency's worth of silence after the end and drop as much from the start.
    for (juce::int64 position = 0; position < length + latency; position += block)
    {
        checkStop (stop);
        const int n = (int) std::min<juce::int64> (block, length + latency - position);
        // The last block shrinks the buffer without reallocating. Clearing it makes the frames
        // past the input's end silence.
        buffer.setSize (channels, n, false, false, true);
        buffer.clear();
        if (position < length)
        {
            const int read = (int) std::min<juce::int64> (n, length - position);
            input.reader->read (&buffer, 0, read, position, true, channels > 1);
            if (measureInput)
                inputAnalyzer.process (buffer.getReadPointer (0), buffer.getReadPointer (last), read);
        }
        if (request.gainOnly)
            buffer.applyGain (plainGain);
        else
            chain.process (buffer, settings);

        // first is non-zero only while the latency is still being dropped; end always equals n
        // here.
        const int first = (int) std::max<juce::int64> (0, latency - position);
        const int end = (int) std::min<juce::int64> (n, length + latency - position);
        for (auto& w : writing)
            if (end > first)
            {
                // Each format brings its own copy to what it holds (dither included) and measures that.
                held.makeCopyOf (buffer, true);
                w.file->write (held, first, end - first);
                w.analyzer.process (held.getReadPointer (0, first), held.getReadPointer (last, first), end - first);
            }
        if (progress)
            progress ((double) (position + n) / (double) (length + latency));
    }
    // Read after the loop, so it holds the clipper's largest reduction over the whole pass.
    shared.clipReductionDb = chain.getMeters().clipReductionHoldDb();

    PassResult result;
    // When the request carried a known input, that same shared analysis is returned rather than a
    // new one.
    result.input = measureInput ? std::make_shared<const InputAnalysis> (InputAnalysis { inputAnalyzer.figures(),
                                                                                           inputAnalyzer.shortTermTimeline(),
                                                                                           inputAnalyzer.samplePeaks() })
                                : request.knownInput;
    shared.input = result.input->figures;
    for (size_t i = 0; i < writing.size(); ++i)
    {
        // measurementsOf reads writing[i].file, so it must run before the file is moved out below.
        auto measured = measurementsOf (shared, writing[i], *result.input);
        writing[i].file->finish();
        if (i == 0)
        {
            result.measurements = std::move (measured);
            result.output = std::move (writing[i].file);
        }
        else
            result.moreOutputs.push_back ({ std::move (measured), std::move (writing[i].file) });
    }
    return result;
}
} // namespace orvan::render
