// Plays program material through ORVAN on a JACK server (the standalone, or the LV2 plug-in in a
// host) and records what comes back.
//   orvan_jack_check settings FILE            writes the standalone's settings: JACK, the heaviest load
//   orvan_jack_check run SECONDS OUT.wav [IN OUT]
//                                             plays into the ports named IN1, IN2 (default ORVAN:in_)
//                                             with the server freewheeling (no deadlines, so the
//                                             machine's load cannot change the result), records from
//                                             OUT1, OUT2 (ORVAN:out_) and compares with the same
//                                             signal rendered offline by the same processor with the
//                                             same state at the same block size; exit 0 when they
//                                             match, 1 when not, 2 when it could not run
//   orvan_jack_check xruns SECONDS [IN OUT | --loopback]
//                                             plays in real time and prints the xruns the server
//                                             reported meanwhile (a measurement, for the benchmark);
//                                             --loopback records the player itself, without ORVAN
#include "HeaviestSettings.h"
#include "ProgramMaterial.h"
#include "plugin/OrvanProcessor.h"

#include <jack/jack.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr float matchingError = 1e-5f; // -100 dB: the same processing, not an approximation of it

juce::MemoryBlock heaviestState()
{
    OrvanProcessor processor;
    orvan::applyHeaviestSettings (processor);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

int writeSettings (const juce::File& file)
{
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "JACK");
    setup.setAttribute ("audioOutputDeviceName", "system");
    setup.setAttribute ("audioInputDeviceName", "system");
    juce::PropertiesFile::Options options;
    juce::PropertiesFile settings (file, options);
    settings.setValue ("audioSetup", &setup);
    settings.setValue ("shouldMuteInput", false);
    settings.setValue ("filterState", heaviestState().toBase64Encoding());
    return settings.saveIfNeeded() ? 0 : 1;
}

/** The offline reference: the processor with the same state, in blocks of the server's period. */
juce::AudioBuffer<float> renderOffline (const juce::AudioBuffer<float>& input, int period, int& latency)
{
    OrvanProcessor processor;
    const auto state = heaviestState();
    processor.setStateInformation (state.getData(), (int) state.getSize());
    processor.setRateAndBufferSizeDetails (sampleRate, period);
    processor.prepareToPlay (sampleRate, period);
    latency = processor.getLatencySamples();
    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;
    for (int start = 0; start < output.getNumSamples(); start += period)
    {
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start,
                                        std::min (period, output.getNumSamples() - start));
        processor.processBlock (block, midi);
    }
    return output;
}

/** A JACK client that plays a signal into ORVAN and records what ORVAN sends back. */
class Probe
{
public:
    Probe (const juce::AudioBuffer<float>& toPlay, int framesToRecord) : signal (toPlay), recorded (2, framesToRecord)
    {
        recorded.clear();
        client = jack_client_open ("orvan-probe", JackNoStartServer, nullptr);
        if (client == nullptr)
            return;
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto n = juce::String (ch + 1);
            out[ch] = jack_port_register (client, ("play_" + n).toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
            in[ch] = jack_port_register (client, ("record_" + n).toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        }
        jack_set_process_callback (client, [] (jack_nframes_t n, void* self) { return static_cast<Probe*> (self)->process ((int) n); }, this);
        jack_set_xrun_callback (client, [] (void* self) { ++static_cast<Probe*> (self)->xruns; return 0; }, this);
        jack_set_freewheel_callback (client, [] (int on, void* self) { static_cast<Probe*> (self)->freewheeling = on != 0; }, this);
        jack_activate (client);
    }
    ~Probe()
    {
        if (client != nullptr)
            jack_client_close (client);
    }

    bool opened() const { return client != nullptr; }
    int period() const { return (int) jack_get_buffer_size (client); }
    double rate() const { return jack_get_sample_rate (client); }

    /** Waits for ORVAN's ports, takes them off anything else and onto this client. */
    bool connectToOrvan (const juce::String& inPrefix, const juce::String& outPrefix, int timeoutSeconds)
    {
        for (int i = 0; i < timeoutSeconds * 10; ++i)
        {
            if (jack_port_by_name (client, (outPrefix + "2").toRawUTF8()) != nullptr
                && jack_port_by_name (client, (inPrefix + "2").toRawUTF8()) != nullptr)
            {
                bool ok = true;
                for (int ch = 0; ch < 2; ++ch)
                {
                    const auto n = juce::String (ch + 1);
                    for (const auto& name : { inPrefix + n, outPrefix + n })
                        jack_port_disconnect (client, jack_port_by_name (client, name.toRawUTF8()));
                    ok = ok && jack_connect (client, jack_port_name (out[ch]), (inPrefix + n).toRawUTF8()) == 0;
                    ok = ok && jack_connect (client, (outPrefix + n).toRawUTF8(), jack_port_name (in[ch])) == 0;
                }
                return ok;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }
        return false;
    }

    /** Records the player's own output, for a run without ORVAN. */
    bool connectToItself()
    {
        bool ok = true;
        for (int ch = 0; ch < 2; ++ch)
            ok = ok && jack_connect (client, jack_port_name (out[ch]), jack_port_name (in[ch])) == 0;
        return ok;
    }

    /** Plays the signal from the start of the next period and records until the recording is full.
        Freewheeling, the server runs the graph as fast as its clients allow, with no deadline. */
    bool playAndRecord (bool freewheel)
    {
        if (freewheel && ! setFreewheel (true))
            return false;
        xruns = 0;
        playing = true;
        while (! done)
            std::this_thread::sleep_for (std::chrono::milliseconds (freewheel ? 5 : 50));
        return ! freewheel || setFreewheel (false);
    }

    const juce::AudioBuffer<float>& recording() const { return recorded; }
    int xrunCount() const { return xruns; }

private:
    bool setFreewheel (bool on)
    {
        if (jack_set_freewheel (client, on ? 1 : 0) != 0)
            return false;
        for (int i = 0; i < 1000 && freewheeling != on; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        return freewheeling == on;
    }

    int process (int n)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            auto* play = static_cast<float*> (jack_port_get_buffer (out[ch], (jack_nframes_t) n));
            const auto* heard = static_cast<const float*> (jack_port_get_buffer (in[ch], (jack_nframes_t) n));
            for (int i = 0; i < n; ++i)
            {
                const int at = position + i;
                play[i] = playing && at < signal.getNumSamples() ? signal.getSample (ch, at) : 0.0f;
                if (playing && at < recorded.getNumSamples())
                    recorded.setSample (ch, at, heard[i]);
            }
        }
        if (playing)
        {
            position += n;
            done = position >= recorded.getNumSamples();
        }
        return 0;
    }

    const juce::AudioBuffer<float>& signal;
    juce::AudioBuffer<float> recorded;
    jack_client_t* client = nullptr;
    jack_port_t* out[2] {};
    jack_port_t* in[2] {};
    int position = 0;
    std::atomic<bool> playing { false }, done { false }, freewheeling { false };
    std::atomic<int> xruns { 0 };
};

/** The largest difference between the recording and the reference delayed by `delay` frames. */
float differenceAt (const juce::AudioBuffer<float>& recorded, const juce::AudioBuffer<float>& reference, int delay, int frames)
{
    float largest = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < frames; ++i)
            largest = std::max (largest, std::abs (recorded.getSample (ch, i + delay) - reference.getSample (ch, i)));
    return largest;
}

/** The frames by which the recording trails the reference: whole periods of the graph, the one that
    matches best; ORVAN's own latency is in both. */
int graphDelay (const juce::AudioBuffer<float>& recorded, const juce::AudioBuffer<float>& reference, int period, float& error)
{
    constexpr int mostPeriods = 16;
    int bestDelay = 0;
    error = INFINITY;
    const int frames = reference.getNumSamples();
    for (int periods = 0; periods <= mostPeriods && periods * period + frames <= recorded.getNumSamples(); ++periods)
    {
        const float e = differenceAt (recorded, reference, periods * period, frames);
        if (e < error)
        {
            error = e;
            bestDelay = periods * period;
        }
    }
    return bestDelay;
}

void writeRecording (const juce::File& file, const juce::AudioBuffer<float>& recorded)
{
    juce::WavAudioFormat wav;
    file.deleteFile();
    if (std::unique_ptr<juce::AudioFormatWriter> writer { wav.createWriterFor (file.createOutputStream().release(), sampleRate, 2, 32, {}, 0) })
        writer->writeFromAudioSampleBuffer (recorded, 0, recorded.getNumSamples());
}

/** A probe on the running server at the test's rate, or nothing (with the reason printed). */
std::unique_ptr<Probe> openProbe (const juce::AudioBuffer<float>& signal)
{
    constexpr int recordedPastTheSignal = 16384; // room for the graph's and ORVAN's delays
    auto probe = std::make_unique<Probe> (signal, signal.getNumSamples() + recordedPastTheSignal);
    if (! probe->opened())
    {
        std::cerr << "cannot open a JACK client (is the server running?)\n";
        return nullptr;
    }
    if (probe->rate() != sampleRate)
    {
        std::cerr << "the server runs at " << probe->rate() << " Hz, not " << sampleRate << "\n";
        return nullptr;
    }
    return probe;
}

int run (double seconds, const juce::File& recordingFile, const juce::String& inPrefix, const juce::String& outPrefix)
{
    const auto signal = orvan::makeProgramMaterial (sampleRate, seconds);
    const auto probe = openProbe (signal);
    if (probe == nullptr)
        return 2;
    const int period = probe->period();
    if (! probe->connectToOrvan (inPrefix, outPrefix, 120))
    {
        std::cerr << "ORVAN's JACK ports did not appear\n";
        return 1;
    }
    if (! probe->playAndRecord (true))
    {
        std::cerr << "the server did not freewheel\n";
        return 2;
    }

    int latency = 0;
    const auto reference = renderOffline (signal, period, latency);
    const auto& recorded = probe->recording();
    float error = 0.0f;
    const int delay = graphDelay (recorded, reference, period, error);
    writeRecording (recordingFile, recorded);

    const double errorDb = 20.0 * std::log10 (std::max (error, 1e-12f));
    std::cout << "period " << period << " frames, " << seconds << " s at " << sampleRate << " Hz freewheeling, 8x with every stage on: "
              << "ORVAN's latency " << latency << " frames, the graph's " << delay
              << " frames; largest difference from the offline render " << juce::String (errorDb, 1) << " dBFS\n";
    return error <= matchingError ? 0 : 1;
}

/** Plays in real time and prints how many xruns the server reported while it played. */
int countXruns (double seconds, bool loopback, const juce::String& inPrefix, const juce::String& outPrefix)
{
    const auto signal = orvan::makeProgramMaterial (sampleRate, seconds);
    const auto probe = openProbe (signal);
    if (probe == nullptr)
        return 2;
    if (! (loopback ? probe->connectToItself() : probe->connectToOrvan (inPrefix, outPrefix, 120)))
    {
        std::cerr << (loopback ? "cannot connect the player to itself\n" : "ORVAN's JACK ports did not appear\n");
        return 2;
    }
    std::this_thread::sleep_for (std::chrono::seconds (2)); // past the connections' settling
    probe->playAndRecord (false);
    std::cout << probe->xrunCount() << "\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::StringArray args (argv + 1, argc - 1);
    if (args.size() == 2 && args[0] == "settings")
        return writeSettings (juce::File (args[1]));
    if ((args.size() == 3 || args.size() == 5) && args[0] == "run")
        return run (args[1].getDoubleValue(), juce::File (args[2]), args.size() == 5 ? args[3] : "ORVAN:in_",
                    args.size() == 5 ? args[4] : "ORVAN:out_");
    if (args.size() >= 2 && args.size() <= 4 && args[0] == "xruns")
        return countXruns (args[1].getDoubleValue(), args.contains ("--loopback"), args.size() == 4 ? args[2] : "ORVAN:in_",
                           args.size() == 4 ? args[3] : "ORVAN:out_");
    std::cerr << "usage: orvan_jack_check settings FILE | run SECONDS OUT.wav [IN_PREFIX OUT_PREFIX]\n"
                 "       orvan_jack_check xruns SECONDS [IN_PREFIX OUT_PREFIX | --loopback]\n";
    return 2;
}
