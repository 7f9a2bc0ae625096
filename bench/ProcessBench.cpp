// processBlock speed for typical settings, beside the floor that the oversampler alone costs.
// Run: ./build/bench/orvan_bench   (Release build; see the README)
//      ./build/bench/orvan_bench --instructions   (each chain's instructions per frame, by callgrind)
#include "HeaviestSettings.h"
#include "ProgramMaterial.h"
#include "engine/HalfBandOversampler.h"
#include "engine/Oversamplers.h"
#include "plugin/OrvanProcessor.h"
#include "state/Parameters.h"

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <map>

namespace
{
constexpr int blockSize = 512;

/** Ten seconds of program-like material at a rate, made once. */
const juce::AudioBuffer<float>& programMaterial (double sampleRate)
{
    // One buffer per rate, made on first use. std::map never moves its nodes, so the references
    // handed out stay valid for the whole run.
    static std::map<double, juce::AudioBuffer<float>> cache;
    auto& audio = cache[sampleRate];
    if (audio.getNumSamples() == 0)
        audio = orvan::makeProgramMaterial (sampleRate, 10.0);
    return audio;
}

using Setup = std::function<void (OrvanProcessor&)>;

// Sets a parameter by its id in plain units.
void set (OrvanProcessor& p, const char* id, float value)
{
    orvan::setParameterPlain (*p.getParameters().getParameter (id), value);
}

// setup runs before the rate is set and before prepareToPlay, so the chain is prepared with its
// settings already in place. Each iteration times one 512-frame block of program.
void runChain (benchmark::State& state, double sampleRate, const Setup& setup)
{
    OrvanProcessor processor;
    setup (processor);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    const auto& source = programMaterial (sampleRate);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, source, ch, position, blockSize);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        // The modulus keeps position + blockSize inside the program. At 48 kHz, ten seconds is
        // 480000 frames, so position wraps before 479488 and every block read ends by frame
        // 480000.
        position = (position + blockSize) % (source.getNumSamples() - blockSize);
    }
    // kIsRate divides by elapsed time, so the counter reads seconds of audio per second of
    // benchmark time; 1.0 is exactly real time.
    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                     benchmark::Counter::kIsRate);
}

/** The oversampler alone, up and down, at a factor: the floor the chain cannot go below. */
template <typename UpDown>
void runOversamplingFloor (benchmark::State& state, UpDown&& upDown)
{
    // The floors are measured at 48 kHz only.
    const double sampleRate = 48000.0;
    const auto& source = programMaterial (sampleRate);
    juce::AudioBuffer<float> buffer (2, blockSize);
    int position = 0;
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, source, ch, position, blockSize);
        upDown (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        position = (position + blockSize) % (source.getNumSamples() - blockSize);
    }
    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                     benchmark::Counter::kIsRate);
}

// Stages 1, 2 and 3 give 2x, 4x and 8x. The upsampled block is only kept alive, and
// processSamplesDown writes the result back into buffer.
void runJuceFloor (benchmark::State& state, int stages)
{
    auto os = orvan::makeClipperOversampler (stages, blockSize);
    runOversamplingFloor (state, [&os] (juce::AudioBuffer<float>& buffer) {
        juce::dsp::AudioBlock<float> block (buffer);
        auto up = os->processSamplesUp (block);
        benchmark::DoNotOptimize (up.getChannelPointer (0));
        os->processSamplesDown (block);
    });
}

// The same round trip through ORVAN's half-band oversampler: both channels go up, then both are
// written back down into buffer.
void runOwnFloor (benchmark::State& state, int stages)
{
    orvan::HalfBandOversampler os;
    os.prepare (stages, blockSize);
    runOversamplingFloor (state, [&os] (juce::AudioBuffer<float>& buffer) {
        os.processUp (buffer.getReadPointer (0), buffer.getReadPointer (1), blockSize);
        benchmark::DoNotOptimize (os.getUpSampled (0));
        os.processDown (buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize);
    });
}

void everythingOn (OrvanProcessor& p)
{
    orvan::applyHeaviestSettings (p);
}

// Pairs whose cost ratio the run prints at the end: each chain against the JUCE oversampler's floor
// (the measure used before ORVAN had its own), and ORVAN's oversampler against JUCE's.
const std::pair<const char*, const char*> ratios[] = {
    { "Chain/Clipper8x", "FloorJuce/8x" },   { "Chain/Default4x", "FloorJuce/4x" },
    { "Chain/LoudnessMaximo8x", "FloorJuce/8x" }, { "Chain/EverythingOn8x", "FloorJuce/8x" },
    { "Floor/2x", "FloorJuce/2x" },        { "Floor/4x", "FloorJuce/4x" },
    { "Floor/8x", "FloorJuce/8x" },
};

/** Console output plus the chain / floor ratios. */
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Records each run's adjusted CPU time under its name, then prints the usual console output,
    // so Finalize can divide the times.
    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            cpuTime[run.benchmark_name()] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns (runs);
    }

    // Ratios follow the table. A pair is skipped when either side was not run, for example when a
    // filter left one out.
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto& [chain, floor] : ratios)
            if (cpuTime.count (chain) && cpuTime.count (floor))
                std::cout << chain << " / " << floor << " = " << cpuTime[chain] / cpuTime[floor] << "\n";
    }

private:
    std::map<std::string, double> cpuTime;
};

// name is both the benchmark name and the callgrind dump trigger, so ratios must use the same
// strings.
struct ChainCase
{
    const char* name;
    double sampleRate;
    Setup setup;
};

const std::vector<ChainCase>& chainCases()
{
    // Static, so the references that main's lambdas capture stay valid while the benchmarks run.
    static const std::vector<ChainCase> cases {
        { "Chain/Clipper1x_192k", 192000.0, [] (OrvanProcessor& p) { set (p, "engine", 0.0f); } },
        { "Chain/Clipper8x", 48000.0,
          [] (OrvanProcessor& p) {
              set (p, "engine", 0.0f);
              set (p, "os", 3.0f);
          } },
        { "Chain/Default4x", 48000.0, [] (OrvanProcessor&) {} },
        { "Chain/LoudnessMaximo8x", 48000.0,
          [] (OrvanProcessor& p) { p.getSession().getPresetManager().applyFactoryPreset (15); } },
        { "Chain/EverythingOn8x", 48000.0, everythingOn },
    };
    return cases;
}

// Instructions per frame: the chains run under callgrind, which counts only between the toggles
// (one second to warm up, then nine counted), and dump their counts one file per chain.
constexpr double warmUpSeconds = 1.0, countedSeconds = 9.0;

// Whole blocks only: 9 s at 48 kHz is 432000 frames, or 843 blocks (431616 frames), and at 192 kHz
// it is exactly 3375 blocks. Warm-up plus counted frames stays within the ten seconds of material:
// 47616 + 431616 at 48 kHz, or 192000 + 1728000 at 192 kHz.
int countedFrames (double sampleRate) { return (int) (countedSeconds * sampleRate) / blockSize * blockSize; }

int runCountedChains()
{
    // Sets up each chain as runChain does. Outside valgrind the callgrind macros do nothing, so
    // this runs as a plain loop.
    for (const auto& c : chainCases())
    {
        OrvanProcessor processor;
        c.setup (processor);
        processor.setRateAndBufferSizeDetails (c.sampleRate, blockSize);
        processor.prepareToPlay (c.sampleRate, blockSize);
        const auto& source = programMaterial (c.sampleRate);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        auto run = [&] (int from, int frames) {
            for (int position = from; position < from + frames; position += blockSize)
            {
                for (int ch = 0; ch < 2; ++ch)
                    buffer.copyFrom (ch, 0, source, ch, position, blockSize);
                processor.processBlock (buffer, midi);
            }
        };
        const int warmUp = (int) (warmUpSeconds * c.sampleRate) / blockSize * blockSize;
        run (0, warmUp);
        // valgrind is started with --collect-atstart=no, so only the frames between the two
        // toggles are counted. Each chain's dump is written under its name to a file of its own.
        CALLGRIND_TOGGLE_COLLECT;
        run (warmUp, countedFrames (c.sampleRate));
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT (c.name);
    }
    return 0;
}

/** Runs this program again under callgrind and prints each chain's count from its dump. */
int printInstructionsPerFrame (const char* self)
{
    // TemporaryFile only names a unique path. The directory is made here and removed again on
    // every exit after that.
    const juce::TemporaryFile folder;
    if (! folder.getFile().createDirectory())
        return 1;
    const auto out = folder.getFile().getChildFile ("cg.out");
    juce::ChildProcess valgrind;
    const juce::StringArray command { "valgrind", "--tool=callgrind", "--collect-atstart=no",
                                      "--callgrind-out-file=" + out.getFullPathName(),
                                      juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                      "--instructions-counted-run" };
    // Waits up to an hour. A failed start, a timeout or a non-zero exit code all return 1.
    if (! valgrind.start (command, 0) || ! valgrind.waitForProcessToFinish (3600 * 1000) || valgrind.getExitCode() != 0)
    {
        std::cerr << self << ": could not run the chains under valgrind (is it installed?)\n";
        folder.getFile().deleteRecursively();
        return 1;
    }
    std::map<juce::String, juce::int64> totals;
    for (const auto& dump : folder.getFile().findChildFiles (juce::File::findFiles, false, "cg.out.*"))
    {
        juce::StringArray lines;
        lines.addLines (dump.loadFileAsString());
        juce::String chain;
        // The trigger line in each dump names the chain, and its totals or summary line gives the
        // instruction count.
        for (const auto& line : lines)
        {
            if (line.startsWith ("desc: Trigger: Client Request: "))
                chain = line.fromFirstOccurrenceOf ("Client Request: ", false, false).trim();
            else if (line.startsWith ("totals: ") || line.startsWith ("summary: "))
                totals[chain] = line.fromFirstOccurrenceOf (" ", false, false).trim().getLargeIntValue();
        }
    }
    for (const auto& c : chainCases())
        if (totals.count (c.name) > 0)
            std::cout << c.name << "  " << totals[c.name] / countedFrames (c.sampleRate) << " instructions per stereo frame\n";
    folder.getFile().deleteRecursively();
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // Both flags are handled before any benchmark is registered or benchmark::Initialize parses
    // the arguments.
    if (argc > 1 && std::string (argv[1]) == "--instructions-counted-run")
        return runCountedChains();
    if (argc > 1 && std::string (argv[1]) == "--instructions")
        return printInstructionsPerFrame (argv[0]);

    for (const auto& c : chainCases())
        benchmark::RegisterBenchmark (c.name, [&c] (benchmark::State& s) { runChain (s, c.sampleRate, c.setup); });
    for (int stages = 1; stages <= 3; ++stages)
    {
        // 1 << stages gives 2x, 4x and 8x. Each factor is registered as Floor/ for ORVAN's
        // oversampler and FloorJuce/ for JUCE's, the names that ratios uses.
        const auto factor = std::to_string (1 << stages) + "x";
        benchmark::RegisterBenchmark (("Floor/" + factor).c_str(), [stages] (benchmark::State& s) { runOwnFloor (s, stages); });
        benchmark::RegisterBenchmark (("FloorJuce/" + factor).c_str(), [stages] (benchmark::State& s) { runJuceFloor (s, stages); });
    }

    benchmark::Initialize (&argc, argv);
    RatioReporter reporter;
    // Runs the registered or filtered benchmarks through RatioReporter, so the ratios print after
    // the table.
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
