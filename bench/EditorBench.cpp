// One full repaint of the editor at scale 1.0 into an image (the timer's own repaints are smaller).
#include "EditorSnapshot.h"
#include "state/SettingsFiles.h"
#include "ui/OrvanEditor.h"

#include <benchmark/benchmark.h>

namespace
{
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
} // namespace

BENCHMARK (editorFullRepaint)->Name ("Editor/FullRepaint")->Unit (benchmark::kMillisecond);
