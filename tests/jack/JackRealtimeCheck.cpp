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
    // No word on muting: on JACK the standalone must take its input as it starts.
    settings.setValue ("filterState", heaviestState().toBase64Encoding());
    return settings.saveIfNeeded() ? 0 : 1;
}

/** Two JACK clients around ORVAN: one plays a signal into it, one records what it sends back. Two,
    so that the graph has no cycle and runs player, ORVAN, recorder in that order in every period;
    both place their samples by the server's frame time, so the recording lines up with what was
    played whatever happens around them. */
class Probe
{
public:
    Probe (const juce::AudioBuffer<float>& toPlay, int framesToRecord) : signal (toPlay), recorded (2, framesToRecord)
    {
        recorded.clear();
        player = jack_client_open ("orvan-player", JackNoStartServer, nullptr);
        recorder = jack_client_open ("orvan-recorder", JackNoStartServer, nullptr);
        if (player == nullptr || recorder == nullptr)
            return;
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto n = juce::String (ch + 1);
            out[ch] = jack_port_register (player, ("play_" + n).toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
            in[ch] = jack_port_register (recorder, ("record_" + n).toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        }
        jack_set_process_callback (player, [] (jack_nframes_t n, void* self) { static_cast<Probe*> (self)->play ((int) n); return 0; }, this);
        jack_set_process_callback (recorder, [] (jack_nframes_t n, void* self) { static_cast<Probe*> (self)->record ((int) n); return 0; }, this);
        jack_set_xrun_callback (player, [] (void* self) { ++static_cast<Probe*> (self)->xruns; return 0; }, this);
        jack_set_freewheel_callback (player, [] (int on, void* self) { static_cast<Probe*> (self)->freewheeling = on != 0; }, this);
        jack_activate (player);
        jack_activate (recorder);
    }
    ~Probe()
    {
        for (auto* c : { player, recorder })
            if (c != nullptr)
                jack_client_close (c);
    }

    bool opened() const { return player != nullptr && recorder != nullptr; }
    int period() const { return (int) jack_get_buffer_size (player); }
    double rate() const { return jack_get_sample_rate (player); }

    /** Waits for ORVAN's ports, puts them between player and recorder and takes them off anything
        else, in that order: a port that stays connected throughout makes the framework restart
        nothing (it starts its device again, and prepares the processor afresh, whenever a port
        goes from connected to not or back). */
    bool connectToOrvan (const juce::String& inPrefix, const juce::String& outPrefix, int timeoutSeconds)
    {
        for (int i = 0; i < timeoutSeconds * 10; ++i)
        {
            if (jack_port_by_name (player, (outPrefix + "2").toRawUTF8()) != nullptr
                && jack_port_by_name (player, (inPrefix + "2").toRawUTF8()) != nullptr)
            {
                bool ok = true;
                for (int ch = 0; ch < 2; ++ch)
                {
                    const auto n = juce::String (ch + 1);
                    const juce::String ours[] = { jack_port_name (out[ch]), jack_port_name (in[ch]) };
                    ok = ok && jack_connect (player, ours[0].toRawUTF8(), (inPrefix + n).toRawUTF8()) == 0;
                    ok = ok && jack_connect (player, (outPrefix + n).toRawUTF8(), ours[1].toRawUTF8()) == 0;
                    for (const auto& name : { inPrefix + n, outPrefix + n })
                        disconnectAllBut (name, ours);
                }
                return ok;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }
        return false;
    }

    /** Records the player itself, for a run without ORVAN. */
    bool connectToItself()
    {
        bool ok = true;
        for (int ch = 0; ch < 2; ++ch)
            ok = ok && jack_connect (player, jack_port_name (out[ch]), jack_port_name (in[ch])) == 0;
        return ok;
    }

    /** Plays the signal from the start of a period and records until the recording is full.
        Freewheeling, the server runs the graph as fast as its clients allow, with no deadline; and the
        signal waits until a click comes back through ORVAN (its ports can exist before it processes,
        or before its state is loaded), then two seconds more for anything the framework still does
        on its message thread after a connection, and ten of silence. */
    bool playAndRecord (bool freewheel)
    {
        if (freewheel && ! setFreewheel (true))
            return false;
        xruns = 0;
        waitForAnswer = freewheel;
        playing = true;
        while (waitForAnswer && ! answered)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        std::this_thread::sleep_for (std::chrono::seconds (2));
        released = true;
        while (! done)
            std::this_thread::sleep_for (std::chrono::milliseconds (freewheel ? 5 : 50));
        return ! freewheel || setFreewheel (false);
    }

    const juce::AudioBuffer<float>& recording() const { return recorded; }
    int xrunCount() const { return xruns; }

private:
    // The click that asks whether ORVAN processes yet is far too small to leave anything in its
    // state that the signal could show (its square is no number at all in single precision).
    static constexpr float clickLevel = 1e-20f;
    static constexpr int clickEvery = 24000, settleFrames = 10 * 48000;

    void disconnectAllBut (const juce::String& portName, const juce::String (&keep)[2])
    {
        auto* port = jack_port_by_name (player, portName.toRawUTF8());
        if (const char** connections = jack_port_get_all_connections (player, port))
        {
            for (auto** c = connections; *c != nullptr; ++c)
                if (juce::String (*c) != keep[0] && juce::String (*c) != keep[1])
                    jack_disconnect (player, jack_port_name (port), *c) == 0 || jack_disconnect (player, *c, jack_port_name (port)) == 0;
            jack_free (connections);
        }
    }
    static constexpr juce::int64 notYet = -1;

    bool setFreewheel (bool on)
    {
        if (jack_set_freewheel (player, on ? 1 : 0) != 0)
            return false;
        for (int i = 0; i < 1000 && freewheeling != on; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        return freewheeling == on;
    }

    void play (int n)
    {
        const juce::int64 now = jack_last_frame_time (player);
        float* channels[2] = { static_cast<float*> (jack_port_get_buffer (out[0], (jack_nframes_t) n)),
                               static_cast<float*> (jack_port_get_buffer (out[1], (jack_nframes_t) n)) };
        for (auto* c : channels)
            std::fill (c, c + n, 0.0f);
        if (! playing)
            return;
        if (waitForAnswer)
        {
            // A quiet click now and then until one comes back, then silence while everything settles.
            if (! answered)
            {
                for (int i = 0; i < n; ++i)
                    if ((now + i) % clickEvery == 0)
                        channels[0][i] = channels[1][i] = clickLevel;
                answeredAt = now + n;
            }
            else if (released && now + n - answeredAt >= settleFrames)
            {
                startFrame = now + n;
                waitForAnswer = false;
            }
            return;
        }
        if (startFrame == notYet)
            startFrame = now;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const auto at = now + i - startFrame;
                if (at >= 0 && at < signal.getNumSamples())
                    channels[ch][i] = signal.getSample (ch, (int) at);
            }
    }

    void record (int n)
    {
        const juce::int64 now = jack_last_frame_time (recorder);
        const float* channels[2] = { static_cast<const float*> (jack_port_get_buffer (in[0], (jack_nframes_t) n)),
                                     static_cast<const float*> (jack_port_get_buffer (in[1], (jack_nframes_t) n)) };
        if (waitForAnswer)
        {
            for (const auto* c : channels)
                for (int i = 0; i < n; ++i)
                    answered = answered || c[i] != 0.0f; // silence comes out of ORVAN as exact zeros
            return;
        }
        const juce::int64 start = startFrame;
        if (start == notYet)
            return;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const auto at = now + i - start;
                if (at >= 0 && at < recorded.getNumSamples())
                    recorded.setSample (ch, (int) at, channels[ch][i]);
            }
        done = now + n - start >= recorded.getNumSamples();
    }

    const juce::AudioBuffer<float>& signal;
    juce::AudioBuffer<float> recorded;
    jack_client_t* player = nullptr;
    jack_client_t* recorder = nullptr;
    jack_port_t* out[2] {};
    jack_port_t* in[2] {};
    std::atomic<bool> playing { false }, done { false }, freewheeling { false }, waitForAnswer { false }, answered { false },
        released { false };
    std::atomic<juce::int64> startFrame { notYet };
    juce::int64 answeredAt = 0; // the player's own
    std::atomic<int> xruns { 0 };
};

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
