/*
 * Turns an export request into a temporary preset file and an orvan-render command line, then runs
 * the renderer's code in this process, either on the calling thread through runNow or on the
 * class's own thread through start. On the background path the renderer's progress callback stores
 * the pass and its fraction in atomics, and run leaves the result under the lock for takeOutcome
 * to collect once. start refuses while the thread runs, and resets the stop flag, progress and any
 * uncollected outcome before launching.
 */
#include "standalone/MasterExport.h"

#include "Renderer.h"
#include "state/PresetManager.h"

#include <charconv>
#include <sstream>

namespace orvan::player
{
juce::String presetText (const ParameterValues& values)
{
    juce::XmlElement root (PresetManager::rootTag);
    root.setAttribute ("product", "ORVAN");
    for (int i = 0; i < numParameters; ++i)
    {
        if (isListeningSwitch ((Param) i))
            continue;
        // to_chars writes no terminator, so the zero-filled buffer is read back by length, from
        // digits up to written.ptr.
        char digits[32] {};
        // The shortest text that reads back as the same float: the renderer then runs at exactly these values.
        const auto written = std::to_chars (digits, digits + sizeof (digits), values[(size_t) i]);
        auto* element = root.createNewChildElement ("P");
        element->setAttribute ("id", juce::String (parameterTable[(size_t) i].id));
        element->setAttribute ("v", juce::String (digits, (size_t) (written.ptr - digits)));
    }
    return root.toString();
}

juce::StringArray renderArguments (const ExportRequest& request, const juce::File& presetFile)
{
    juce::StringArray args { request.input.getFullPathName(), request.output.getFullPathName(), "--format",
                             render::formatName (request.format), "--preset", presetFile.getFullPathName() };
    // The target is passed with one decimal: e.g. -13.97 goes to the renderer as "-14.0".
    if (request.targetLufs)
        args.addArray ({ "--target-lufs", juce::String (*request.targetLufs, 1) });
    return args;
}

MasterExport::MasterExport() : juce::Thread ("ORVAN export") {}

MasterExport::~MasterExport()
{
    // The stop flag is raised first so the renderer can return before the 60-second wait below
    // runs out.
    cancel();
    stopThread (60000);
}

bool MasterExport::start (const ExportRequest& r)
{
    if (isThreadRunning())
        return false;
    request = r;
    stopRequested.store (false);
    progress.store (0.0);
    pass.store (0);
    {
        const juce::ScopedLock sl (lock);
        outcome.reset();
    }
    startThread();
    return true;
}

std::optional<ExportOutcome> MasterExport::takeOutcome()
{
    const juce::ScopedLock sl (lock);
    auto taken = std::move (outcome);
    outcome.reset();
    return taken;
}

ExportOutcome MasterExport::runNow (const ExportRequest& request, const std::atomic<bool>* stop,
                                    const std::function<void (double, int)>& onProgress)
{
    ExportOutcome result;
    result.output = request.output;
    // The temporary file is deleted when preset goes out of scope, which happens only after
    // render::run has finished reading it.
    const juce::TemporaryFile preset (juce::String ("export") + PresetManager::fileExtension);
    if (! preset.getFile().replaceWithText (presetText (request.values)))
    {
        result.exitCode = 1;
        result.messages = "cannot write the settings for the renderer to " + preset.getFile().getFullPathName();
        return result;
    }
    std::ostringstream out, err;
    result.exitCode = render::run (renderArguments (request, preset.getFile()), out, err, stop, onProgress);
    result.report = juce::String::fromUTF8 (out.str().c_str());
    // The renderer's "orvan-render: " prefix is stripped from its messages before they are shown
    // inside the player.
    result.messages = juce::String::fromUTF8 (err.str().c_str()).replace ("orvan-render: ", "").trim();
    return result;
}

void MasterExport::run()
{
    // The callback receives the fraction of the current pass and the pass number, which the UI
    // reads through getProgress and getPass.
    auto result = runNow (request, &stopRequested, [this] (double fraction, int p) {
        progress.store (fraction);
        pass.store (p);
    });
    // Taken under the same lock as takeOutcome, so the outcome is never read half-written.
    const juce::ScopedLock sl (lock);
    outcome = std::move (result);
}
} // namespace orvan::player
