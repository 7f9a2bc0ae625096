#include "RenderPass.h"

#include "InputFile.h"
#include "RenderFailure.h"
#include "engine/OrvanProcessor.h"
#include "state/Parameters.h"

#include <cmath>

namespace orvan::render
{
namespace
{
    void applyPreset (OrvanProcessor& processor, const juce::String& name)
    {
        auto& presets = processor.getPresetManager();
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (name);
        if (name.endsWithIgnoreCase (PresetManager::fileExtension) || file.existsAsFile())
        {
            if (! file.existsAsFile())
                throw Failure { "preset file '" + name + "' does not exist", commandLineExitCode };
            if (! presets.loadPresetFile (file))
                throw Failure { "'" + name + "' is not an ORVAN preset file", commandLineExitCode };
            return;
        }
        const auto& factory = factoryPresets();
        for (size_t i = 0; i < factory.size(); ++i)
            if (name.equalsIgnoreCase (factory[i].name))
                return presets.applyFactoryPreset ((int) i);
        throw Failure { "unknown preset '" + name + "' (see --list-presets)", commandLineExitCode };
    }

    std::optional<float> parseChoiceOrBool (juce::RangedAudioParameter& parameter, const juce::String& text)
    {
        const auto t = text.trim();
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
        {
            const int index = choice->choices.indexOf (t, true);
            if (index >= 0)
                return (float) index;
            if (t.containsOnly ("0123456789") && t.isNotEmpty() && t.getIntValue() < choice->choices.size())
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

    void applyParameter (OrvanProcessor& processor, const juce::String& id, const juce::String& text)
    {
        auto* parameter = processor.getParameters().getParameter (id);
        if (parameter == nullptr)
            throw Failure { "unknown parameter '" + id + "' (see --list-params)", commandLineExitCode };

        // Strict: a value that only looks like a number to the value entry's lenient reading
        // (1e2 would read 12, x5 would read 5) is an error here.
        const bool isFloat = dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr;
        const auto value = isFloat ? parseStrictValue (id, text)
                                   : parseChoiceOrBool (*parameter, text);
        if (! value || ! std::isfinite (*value))
            throw Failure { "cannot read '" + text + "' as a value for " + id, commandLineExitCode };
        // Out of range is a mistake to name, not a value to move in silence.
        const auto& range = parameter->getNormalisableRange();
        const float tolerance = 1e-4f * (range.end - range.start);
        if (*value < range.start - tolerance || *value > range.end + tolerance)
            throw Failure { id + "=" + text + " is out of range: " + id + " takes " + parameter->getText (0.0f, 32) + " to "
                                + parameter->getText (1.0f, 32),
                            commandLineExitCode };
        setParameterPlain (*parameter, *value);
    }
} // namespace

void applySettings (OrvanProcessor& processor, const std::vector<Setting>& settings)
{
    for (const auto& s : settings)
    {
        if (s.kind == Setting::Kind::preset)
            applyPreset (processor, s.name);
        else
            applyParameter (processor, s.name, s.value);
    }
}

float driveAfterSettings (const std::vector<Setting>& settings)
{
    OrvanProcessor processor;
    applySettings (processor, settings);
    return getParameterPlain (*processor.getParameters().getParameter (ParamID::drive));
}

PassResult renderPass (const PassRequest& request, const std::atomic<bool>* stop, const ProgressCallback& progress)
{
    const auto& options = *request.options;
    const auto input = openInput (request.input, request.inputName);
    const int channels = input.channels();
    const double sampleRate = input.sampleRate();

    OrvanProcessor processor;
    const auto layout = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    processor.setChannelLayoutOfBus (true, 0, layout);
    processor.setChannelLayoutOfBus (false, 0, layout);
    applySettings (processor, options.settings);
    auto* drive = processor.getParameters().getParameter (ParamID::drive);
    if (request.driveDb)
        setParameterPlain (*drive, *request.driveDb);

    const int block = options.blockSize;
    processor.setRateAndBufferSizeDetails (sampleRate, block);
    processor.prepareToPlay (sampleRate, block);
    const juce::int64 length = input.framesPresent;
    const juce::int64 latency = processor.getLatencySamples();
    processor.discardOutputStart (latency); // the file starts where the latency ends

    PassResult result;
    const auto& target = request.output;
    result.output = std::make_unique<OutputFile> (target.file, target.shownName, target.format, sampleRate, channels);
    LoudnessMeter written; // the loudness of the output as it is written
    written.prepare (sampleRate);

    Measurements& m = result.measurements;
    m.driveDb = getParameterPlain (*drive);
    m.framesRead = length;
    m.framesDeclared = input.framesDeclared;
    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;
    const auto& meters = processor.getMeters();
    // Feed the latency's worth of silence after the end and drop as much from the start.
    for (juce::int64 position = 0; position < length + latency; position += block)
    {
        if (stop != nullptr && stop->load())
            throw Failure { "interrupted", interruptedExitCode };
        const int n = (int) std::min<juce::int64> (block, length + latency - position);
        buffer.setSize (channels, n, false, false, true);
        buffer.clear();
        if (position < length)
            input.reader->read (&buffer, 0, (int) std::min<juce::int64> (n, length - position), position, true, channels > 1);
        processor.processBlock (buffer, midi);

        m.inputPeak = std::max (m.inputPeak, meters.inputPeakHold());
        m.truePeak = std::max (m.truePeak, meters.truePeakHold());

        const int first = (int) std::max<juce::int64> (0, latency - position);
        const int last = (int) std::min<juce::int64> (n, length + latency - position);
        if (last > first)
        {
            result.output->write (buffer, first, last - first);
            written.process (buffer.getReadPointer (0, first), buffer.getReadPointer (channels > 1 ? 1 : 0, first), last - first);
        }
        if (progress)
            progress ((double) (position + n) / (double) (length + latency));
    }
    m.maxReductionDb = meters.clipReductionHoldDb();
    m.outputPeak = result.output->peakWritten(); // what the file holds
    m.peakBeforeFormat = result.output->peakBeforeFormat();
    m.clippedSamples = result.output->clippedSamples();
    m.shortTermLufs = written.shortTerm();
    m.integratedLufs = written.integrated();
    m.gating = written.gatingBlocks();
    result.output->finish();
    return result;
}
} // namespace orvan::render
