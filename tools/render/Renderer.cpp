#include "Renderer.h"

#include "RenderOptions.h"
#include "engine/OrvanProcessor.h"
#include "state/Parameters.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <ostream>

namespace orvan::render
{
namespace
{
    /** A render failure with the one-line message the user sees. */
    struct Failure
    {
        juce::String message;
        int exitCode = 1;
    };

    constexpr int interruptedExitCode = 130; // as a shell reports a program stopped by Ctrl-C
    // Below this the loudness meter's K-weighting filters are unstable and its figures come out as NaN.
    constexpr double minSampleRate = 8000.0;
    constexpr double maxSampleRate = 768000.0;

    struct Measurements
    {
        float inputPeak = 0.0f, outputPeak = 0.0f, truePeak = 0.0f, maxReductionDb = 0.0f;
        float shortTermLufs = -70.0f, integratedLufs = -70.0f;
    };

    /** A linear level in dB, or nothing for silence. */
    std::optional<double> gainToDb (float gain)
    {
        if (gain <= 0.0f)
            return std::nullopt;
        return 20.0 * std::log10 ((double) gain);
    }

    juce::String levelText (float gain)
    {
        const auto db = gainToDb (gain);
        return db ? juce::String (*db, 2) : juce::String ("-inf");
    }

    /** A number with two decimals, written as such (a double's own text can read -0.07000000000000001). */
    juce::String twoDecimals (double value)
    {
        const auto text = juce::String (value, 2);
        return text == "-0.00" ? juce::String ("0.00") : text;
    }

    /** A level in dB with two decimals; silence, which has no finite level, is null in JSON. */
    juce::String jsonLevel (float gain)
    {
        const auto db = gainToDb (gain);
        return db ? twoDecimals (*db) : juce::String ("null");
    }

    void applyPreset (OrvanProcessor& processor, const juce::String& name)
    {
        auto& presets = processor.getPresetManager();
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (name);
        if (name.endsWithIgnoreCase (PresetManager::fileExtension) || file.existsAsFile())
        {
            if (! file.existsAsFile())
                throw Failure { "preset file '" + name + "' does not exist" };
            if (! presets.loadPresetFile (file))
                throw Failure { "'" + name + "' is not an ORVAN preset file" };
            return;
        }
        const auto& factory = factoryPresets();
        for (size_t i = 0; i < factory.size(); ++i)
            if (name.equalsIgnoreCase (factory[i].name))
                return presets.applyFactoryPreset ((int) i);
        throw Failure { "unknown preset '" + name + "' (see --list-presets)" };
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
            throw Failure { "unknown parameter '" + id + "' (see --list-params)" };

        // Strict: a value that only looks like a number to the value entry's lenient reading
        // (1e2 would read 12, x5 would read 5) is an error here.
        const bool isFloat = dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr;
        const auto value = isFloat ? parseStrictValue (id, text, parameter->getNormalisableRange())
                                   : parseChoiceOrBool (*parameter, text);
        if (! value)
            throw Failure { "cannot read '" + text + "' as a value for " + id };
        setParameterPlain (*parameter, *value);
    }

    /** The output file's stream. The audio writer owns and closes it, so it remembers any write that
        failed, where the caller can still see it: a failed write, or a file that ends up shorter than
        what was written (JUCE's stream takes a short write at a full disk in silence). */
    class CheckedFileStream : public juce::OutputStream
    {
    public:
        CheckedFileStream (const juce::File& f, std::shared_ptr<bool> failedFlag)
            : target (f), file (f), failed (std::move (failedFlag))
        {
            note();
        }
        ~CheckedFileStream() override
        {
            file.flush();
            note();
            if (target.getSize() != written)
                *failed = true;
        }
        void flush() override
        {
            file.flush();
            note();
        }
        bool setPosition (juce::int64 position) override
        {
            const bool ok = file.setPosition (position);
            note();
            return ok;
        }
        juce::int64 getPosition() override { return file.getPosition(); }
        bool write (const void* data, size_t numBytes) override
        {
            const bool ok = file.write (data, numBytes);
            if (! ok)
                *failed = true;
            written = std::max (written, file.getPosition());
            note();
            return ok;
        }

    private:
        void note()
        {
            if (file.getStatus().failed())
                *failed = true;
        }

        juce::File target;
        juce::FileOutputStream file;
        std::shared_ptr<bool> failed;
        juce::int64 written = 0;
    };

    std::unique_ptr<juce::AudioFormatWriter> makeWriter (OutputFormat format, std::unique_ptr<juce::OutputStream> stream,
                                                         double sampleRate, int channels)
    {
        std::unique_ptr<juce::AudioFormat> audioFormat;
        int bits = 24;
        if (format == OutputFormat::flac24)
            audioFormat = std::make_unique<juce::FlacAudioFormat>();
        else if (format == OutputFormat::aiff24)
            audioFormat = std::make_unique<juce::AiffAudioFormat>();
        else
            audioFormat = std::make_unique<juce::WavAudioFormat>();
        if (format == OutputFormat::wav32f)
            bits = 32; // WAV writes 32-bit samples as IEEE float

        std::unique_ptr<juce::AudioFormatWriter> writer (
            audioFormat->createWriterFor (stream.get(), sampleRate, (unsigned int) channels, bits, {}, 0));
        if (writer != nullptr)
            stream.release(); // the writer owns it now
        return writer;
    }

    class ProgressBar
    {
    public:
        ProgressBar (std::ostream& s, bool enabled) : stream (s), shown (enabled) {}
        ~ProgressBar()
        {
            if (shown && lastPercent >= 0)
                stream << "\n";
        }
        void update (double fraction)
        {
            const int percent = (int) (fraction * 100.0);
            if (! shown || percent == lastPercent)
                return;
            lastPercent = percent;
            const int filled = percent * 40 / 100;
            stream << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (40 - filled), ' ') << "] "
                   << percent << "%" << std::flush;
        }

    private:
        std::ostream& stream;
        bool shown;
        int lastPercent = -1;
    };

    Measurements render (const Options& options, std::ostream& err, bool showProgress, const std::atomic<bool>* stop)
    {
        const auto cwd = juce::File::getCurrentWorkingDirectory();
        const auto inFile = cwd.getChildFile (options.input);
        const auto outFile = cwd.getChildFile (options.output);
        if (! inFile.existsAsFile())
            throw Failure { "input file '" + options.input + "' does not exist" };
        if (! outFile.getParentDirectory().isDirectory())
            throw Failure { "output folder '" + outFile.getParentDirectory().getFullPathName() + "' does not exist" };
        if (outFile.isDirectory())
            throw Failure { "output '" + options.output + "' is a folder" };

        juce::AudioFormatManager formats;
        formats.registerFormat (new juce::WavAudioFormat(), true);
        formats.registerFormat (new juce::AiffAudioFormat(), false);
        formats.registerFormat (new juce::FlacAudioFormat(), false);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (inFile));
        if (reader == nullptr)
            throw Failure { "cannot read '" + options.input + "': not a WAV, AIFF or FLAC file" };
        const int channels = (int) reader->numChannels;
        if (channels < 1 || channels > 2)
            throw Failure { "'" + options.input + "' has " + juce::String (channels) + " channels; only mono and stereo are supported" };
        const double sampleRate = reader->sampleRate;
        if (! (sampleRate >= minSampleRate && sampleRate <= maxSampleRate))
            throw Failure { "'" + options.input + "' has a sample rate of " + juce::String (sampleRate) + " Hz; from "
                            + juce::String (minSampleRate) + " to " + juce::String (maxSampleRate) + " Hz are supported" };

        OrvanProcessor processor;
        const auto layout = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        processor.setChannelLayoutOfBus (true, 0, layout);
        processor.setChannelLayoutOfBus (false, 0, layout);
        for (const auto& s : options.settings)
        {
            if (s.kind == Setting::Kind::preset)
                applyPreset (processor, s.name);
            else
                applyParameter (processor, s.name, s.value);
        }

        const int block = options.blockSize;
        processor.setRateAndBufferSizeDetails (sampleRate, block);
        processor.prepareToPlay (sampleRate, block);
        const juce::int64 length = reader->lengthInSamples;
        const juce::int64 latency = processor.getLatencySamples();

        // Written beside OUT and renamed over it only once complete; the temporary file goes with any failure.
        juce::TemporaryFile temporary (outFile);
        auto writeFailed = std::make_shared<bool> (false);
        auto stream = std::make_unique<CheckedFileStream> (temporary.getFile(), writeFailed);
        if (*writeFailed)
            throw Failure { "cannot write '" + options.output + "'" };
        auto writer = makeWriter (options.format, std::move (stream), sampleRate, channels);
        if (writer == nullptr)
            throw Failure { "cannot write '" + options.output + "'" };

        Measurements m;
        ProgressBar progress (err, showProgress && ! options.quiet && length > (juce::int64) (5.0 * sampleRate));
        juce::AudioBuffer<float> buffer (channels, block);
        juce::MidiBuffer midi;
        const auto& meters = processor.getMeters();
        // Feed the latency's worth of silence after the end and drop as much from the start.
        for (juce::int64 position = 0; position < length + latency; position += block)
        {
            if (stop != nullptr && stop->load())
                throw Failure { "interrupted; '" + options.output + "' was left as it was", interruptedExitCode };
            const int n = (int) std::min<juce::int64> (block, length + latency - position);
            buffer.setSize (channels, n, false, false, true);
            buffer.clear();
            if (position < length)
                reader->read (&buffer, 0, (int) std::min<juce::int64> (n, length - position), position, true, channels > 1);
            processor.processBlock (buffer, midi);

            m.inputPeak = std::max (m.inputPeak, meters.inputPeakHold());
            m.outputPeak = std::max (m.outputPeak, meters.outputPeakHold());
            m.truePeak = std::max (m.truePeak, meters.truePeakHold());

            const juce::int64 first = std::max<juce::int64> (0, latency - position);
            const juce::int64 last = std::min<juce::int64> (n, length + latency - position);
            if (last > first && ! writer->writeFromAudioSampleBuffer (buffer, (int) first, (int) (last - first)))
                throw Failure { "writing '" + options.output + "' failed" };
            progress.update ((double) (position + n) / (double) (length + latency));
        }
        m.maxReductionDb = meters.clipReductionHoldDb();
        m.shortTermLufs = meters.shortTermLufs();
        m.integratedLufs = meters.integratedLufs();

        writer.reset(); // finishes the file and closes the stream
        if (*writeFailed)
            throw Failure { "writing '" + options.output + "' failed (is the disk full?); it was left as it was" };
        if (! temporary.overwriteTargetFileWithTemporary())
            throw Failure { "cannot replace '" + options.output + "'" };
        return m;
    }

    void printMeasurements (const Measurements& m, bool json, std::ostream& out)
    {
        if (json)
        {
            out << "{\"input_peak_dbfs\": " << jsonLevel (m.inputPeak) << ", \"output_peak_dbfs\": " << jsonLevel (m.outputPeak)
                << ", \"true_peak_dbtp\": " << jsonLevel (m.truePeak) << ", \"max_reduction_db\": " << twoDecimals (m.maxReductionDb)
                << ", \"short_term_lufs\": " << twoDecimals (m.shortTermLufs)
                << ", \"integrated_lufs\": " << twoDecimals (m.integratedLufs) << "}" << std::endl;
            return;
        }
        out << "input peak      " << levelText (m.inputPeak) << " dBFS\n"
            << "output peak     " << levelText (m.outputPeak) << " dBFS\n"
            << "true peak       " << levelText (m.truePeak) << " dBTP\n"
            << "max reduction   " << juce::String (m.maxReductionDb, 2) << " dB\n"
            << "short-term      " << juce::String (m.shortTermLufs, 2) << " LUFS\n"
            << "integrated      " << juce::String (m.integratedLufs, 2) << " LUFS" << std::endl;
    }

    void listPresets (std::ostream& out)
    {
        for (const auto& p : factoryPresets())
            out << p.name << "\n";
        for (const auto& f : PresetManager::userPresetFiles())
            out << f.getFullPathName() << "\n";
        out << std::flush;
    }

    void listParams (std::ostream& out)
    {
        OrvanProcessor processor;
        for (auto* p : processor.getParameters().processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
            const auto& range = ranged->getNormalisableRange();
            out << ranged->getParameterID() << "\t" << ranged->getName (64) << "\t";
            if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p))
                out << choice->choices.joinIntoString ("|");
            else if (dynamic_cast<juce::AudioParameterBool*> (p) != nullptr)
                out << "off|on";
            else
                out << range.start << " .. " << range.end;
            out << "\tdefault " << ranged->getText (ranged->getDefaultValue(), 64) << "\n";
        }
        out << std::flush;
    }
} // namespace

int run (const juce::StringArray& args, std::ostream& out, std::ostream& err, bool showProgress, const std::atomic<bool>* stop)
{
    const auto [options, problem] = parseOptions (args);
    if (! options)
    {
        err << "orvan-render: " << problem << " (try --help)" << std::endl;
        return 2;
    }

    switch (options->action)
    {
        case Options::Action::help:
            out << usageText() << std::flush;
            return 0;
        case Options::Action::listPresets:
            listPresets (out);
            return 0;
        case Options::Action::listParams:
            listParams (out);
            return 0;
        case Options::Action::render:
            break;
    }

    try
    {
        printMeasurements (render (*options, err, showProgress, stop), options->json, out);
        return 0;
    }
    catch (const Failure& failure)
    {
        err << "orvan-render: error: " << failure.message << std::endl;
        return failure.exitCode;
    }
}
} // namespace orvan::render
