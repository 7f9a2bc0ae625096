// The editor's drawing: one full repaint at scale 1.0, and one timer tick as the window lives it,
// with audio arriving (the regions that changed, painted) and with nothing moving.
#include "EditorSnapshot.h"
#include "ProgramMaterial.h"
#include "plugin/OrvanProcessor.h"
#include "state/SettingsFiles.h"
#include "ui/OrvanEditor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

void editorFullRepaint (benchmark::State& state)
{
    const orvan::ScopedDataFolder folder;
    orvan::snapshot::Scene scene ({});
    scene.feed (3.0);
    auto& editor = scene.getEditor();
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
    }
}

/** A window at a scale, fed the program in 33 ms steps; each tick paints what it asked to repaint,
    as the window system would (one paint clipped to all the regions). */
class TickingWindow
{
public:
    explicit TickingWindow (float scale) : scene (optionsAt (scale)), program (orvan::makeProgramMaterial (sampleRate, 10.0))
    {
        scene.feed (3.0);
        auto& editor = scene.getEditor();
        image = juce::Image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        tick(); // settles what the window shows
    }

    void feedOneTick()
    {
        const int samples = (int) (sampleRate * OrvanEditor::timerPeriodMs / 1000.0);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int done = 0; done < samples; done += blockSize)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, program, ch, position, blockSize);
            scene.getProcessor().processBlock (buffer, midi);
            position = (position + blockSize) % (program.getNumSamples() - blockSize);
        }
    }

    /** What the timer does, then the paint its repaints cause; returns the regions' total area. */
    int tick()
    {
        auto& editor = scene.getEditor();
        auto& content = *editor.getContent();
        const int newColumns = scene.getProcessor().drainWaveform ([&content] (const orvan::WaveformColumn& c) {
            content.getWaveformHistory().push (c);
        });
        content.tickDisplays();
        const auto regions = content.takeChanges (newColumns).regions;
        if (regions.isEmpty())
            return 0;
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (editor.getScale()));
        g.reduceClipRegion (regions);
        content.paintEntireComponent (g, false);
        int area = 0;
        for (const auto& r : regions)
            area += r.getWidth() * r.getHeight();
        return area;
    }

private:
    static orvan::snapshot::Options optionsAt (float scale)
    {
        orvan::snapshot::Options options;
        options.scale = scale;
        options.preset = "Master Fuerte";
        return options;
    }

    const orvan::ScopedDataFolder folder; // before the scene: the editor reads its files
    orvan::snapshot::Scene scene;
    juce::AudioBuffer<float> program;
    int position = 0;
    juce::Image image;
};

void editorTickWithAudio (benchmark::State& state)
{
    TickingWindow window ((float) state.range (0) / 100.0f);
    double area = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        window.feedOneTick();
        state.ResumeTiming();
        area += window.tick();
    }
    state.counters["repainted_base_px"] = area / (double) state.iterations();
}

void editorTickIdle (benchmark::State& state)
{
    TickingWindow window ((float) state.range (0) / 100.0f);
    window.tick();
    for (auto _ : state)
        benchmark::DoNotOptimize (window.tick());
}
} // namespace

BENCHMARK (editorFullRepaint)->Name ("Editor/FullRepaint")->Unit (benchmark::kMillisecond);
BENCHMARK (editorTickWithAudio)->Name ("Editor/TickWithAudio")->Arg (100)->Arg (130)->Unit (benchmark::kMicrosecond);
BENCHMARK (editorTickIdle)->Name ("Editor/TickIdle")->Arg (100)->Arg (130)->Unit (benchmark::kMicrosecond);
