#pragma once

#include "RenderOptions.h"
#include "state/ParameterTable.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <optional>

namespace orvan::player
{
/** One master to write: the song's file through the chain at these settings, into `output`. */
struct ExportRequest
{
    juce::File input, output;
    render::OutputFormat format = render::OutputFormat::wav24;
    std::optional<double> targetLufs;
    ParameterValues values {}; ///< every parameter's plain value; the listening switches are left out
};

/** The settings as an ORVAN preset file's text, each value exactly as held. */
juce::String presetText (const ParameterValues& values);

/** orvan-render's command line for the request, with the settings read from `presetFile`. */
juce::StringArray renderArguments (const ExportRequest& request, const juce::File& presetFile);

/** What an export came to. */
struct ExportOutcome
{
    juce::File output;
    int exitCode = -1; ///< orvan-render's: 0 written, 1 failed, 130 cancelled
    juce::String report; ///< the renderer's report of the file written
    juce::String messages; ///< its errors and warnings
};

/** Writes a master on its own thread through orvan-render's code, so that the file is the one the
    renderer would write from the same file and settings, to the byte. */
class MasterExport : private juce::Thread
{
public:
    MasterExport();
    ~MasterExport() override;

    /** Starts an export; false while one runs. */
    bool start (const ExportRequest& request);
    void cancel() noexcept { stopRequested.store (true); }
    bool isRunning() const { return isThreadRunning(); }
    /** The part of the current pass done, and the pass (0 without a target). */
    double getProgress() const noexcept { return progress.load(); }
    int getPass() const noexcept { return pass.load(); }
    /** The outcome of the export that ended, once. */
    std::optional<ExportOutcome> takeOutcome();

    /** Runs an export on the calling thread. */
    static ExportOutcome runNow (const ExportRequest& request, const std::atomic<bool>* stop = nullptr,
                                 const std::function<void (double, int)>& onProgress = {});

private:
    void run() override;

    ExportRequest request;
    std::atomic<bool> stopRequested { false };
    std::atomic<double> progress { 0.0 };
    std::atomic<int> pass { 0 };
    juce::CriticalSection lock;
    std::optional<ExportOutcome> outcome;
};
} // namespace orvan::player
