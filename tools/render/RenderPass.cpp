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
    void setPlain (ParameterValues& values, Param param, float plainValue)
    {
        values[(size_t) param] = storedValue (entryOf (param), plainValue);
    }

    void applyValues (ParameterValues& values, const std::vector<PresetValue>& preset)
    {
        for (const auto& [param, value] : preset)
            setPlain (values, param, value);
    }

    void applyPreset (ParameterValues& values, const juce::String& name)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (name);
        if (name.endsWithIgnoreCase (PresetManager::fileExtension) || file.existsAsFile())
        {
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

    std::optional<float> parseChoiceOrBool (const ParameterEntry& entry, const juce::String& text)
    {
        const auto t = text.trim();
        if (entry.format == TextFormat::choice)
        {
            const auto choices = choicesOf (entry);
            const int index = choices.indexOf (t, true);
            if (index >= 0)
                return (float) index;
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

bool settingsShapeTheSound (const ParameterValues& values)
{
    for (auto param : { Param::drum, Param::balance, Param::lowg, Param::midg, Param::highg, Param::air, Param::width })
        if (values[(size_t) param] != storedValue (entryOf (param), entryOf (param).defaultValue))
            return true;
    return false;
}

ParameterValues valuesAfterSettings (const std::vector<Setting>& settings)
{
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
    const auto values = valuesAfterSettings (settings);
    return { values[(size_t) Param::drive], values[(size_t) Param::output] };
}

namespace
{
    constexpr int analysisBlock = 4096;

    void checkStop (const std::atomic<bool>* stop)
    {
        if (stop != nullptr && stop->load())
            throw Failure { "interrupted", interruptedExitCode };
    }

    float decibels (float gain) { return 20.0f * std::log10 (std::max (gain, 1e-9f)); }

    /** The chain's peak reduction at each point: the driven input's peak over the output's peak
        before the output gain. */
    std::vector<float> reductionTimeline (const std::vector<float>& inputPeaks, const std::vector<float>& outputPeaks,
                                          float driveDb, float outputDb)
    {
        std::vector<float> reduction;
        for (size_t p = 0; p < std::min (inputPeaks.size(), outputPeaks.size()); ++p)
            reduction.push_back (inputPeaks[p] > 0.0f ? std::max (0.0f, decibels (inputPeaks[p]) + driveDb
                                                                            - (decibels (outputPeaks[p]) - outputDb))
                                                      : 0.0f);
        return reduction;
    }
} // namespace

ProgramFigures analyzeInput (const juce::File& file, const juce::String& inputName, const std::atomic<bool>* stop,
                             std::optional<double> rate)
{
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
    const juce::int64 latency = request.gainOnly ? 0 : chain.latencyFor (settings.oversamplingChoice);
    chain.discardOutputStart (latency); // the file starts where the latency ends
    const float plainGain = juce::Decibels::decibelsToGain (settings.outputDb, -1000.0f);

    PassResult result;
    const auto& target = request.output;
    result.output = std::make_unique<OutputFile> (target.file, target.shownName, target.format, sampleRate, channels,
                                                  options.dither);
    ProgramAnalyzer inputAnalyzer, outputAnalyzer;
    const bool measureInput = request.knownInput == nullptr;
    if (measureInput)
        inputAnalyzer.prepare (sampleRate, block);
    outputAnalyzer.prepare (sampleRate, block);

    Measurements& m = result.measurements;
    m.settings = values;
    m.sampleRate = sampleRate;
    m.format = target.format;
    m.dither = options.dither;
    m.gainOnly = request.gainOnly;
    m.driveDb = settings.driveDb;
    m.outputDb = settings.outputDb;
    m.ceilingDb = settings.ceilingDb;
    m.framesRead = length;
    m.framesDeclared = input.framesDeclared;
    juce::AudioBuffer<float> buffer (channels, block);
    const int last = channels - 1; // a mono file is measured as its one channel twice
    // Feed the latency's worth of silence after the end and drop as much from the start.
    for (juce::int64 position = 0; position < length + latency; position += block)
    {
        checkStop (stop);
        const int n = (int) std::min<juce::int64> (block, length + latency - position);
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

        const int first = (int) std::max<juce::int64> (0, latency - position);
        const int end = (int) std::min<juce::int64> (n, length + latency - position);
        if (end > first)
        {
            result.output->write (buffer, first, end - first); // as the file holds it, dither included
            outputAnalyzer.process (buffer.getReadPointer (0, first), buffer.getReadPointer (last, first), end - first);
        }
        if (progress)
            progress ((double) (position + n) / (double) (length + latency));
    }
    m.clipReductionDb = chain.getMeters().clipReductionHoldDb();
    result.input = measureInput ? std::make_shared<const InputAnalysis> (InputAnalysis { inputAnalyzer.figures(),
                                                                                           inputAnalyzer.shortTermTimeline(),
                                                                                           inputAnalyzer.samplePeaks() })
                                : request.knownInput;
    m.input = result.input->figures;
    m.output = outputAnalyzer.figures();
    m.output.samplePeak = result.output->peakWritten(); // what the file holds
    m.peakBeforeFormat = result.output->peakBeforeFormat();
    m.clippedSamples = result.output->clippedSamples();
    m.timeline = { result.input->shortTermLufs, outputAnalyzer.shortTermTimeline(),
                   reductionTimeline (result.input->samplePeaks, outputAnalyzer.samplePeaks(), m.driveDb, m.outputDb),
                   outputAnalyzer.truePeaks() };
    for (float reduction : m.timeline.reductionDb)
        m.peakReductionDb = std::max (m.peakReductionDb, (double) reduction);
    result.output->finish();
    return result;
}
} // namespace orvan::render
