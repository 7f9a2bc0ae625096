#include "Renderer.h"

#include "DriveSearch.h"
#include "InputFile.h"
#include "Progress.h"
#include "RenderFailure.h"
#include "RenderOptions.h"
#include "RenderPass.h"
#include "Report.h"
#include "engine/OrvanProcessor.h"
#include "state/Parameters.h"

#include <atomic>
#include <cmath>
#include <csignal>
#include <limits>
#include <memory>
#include <ostream>
#include <thread>

namespace orvan::render
{
namespace
{
    constexpr double progressBarMinSeconds = 5.0; // a single file shows a bar only when it takes a while

    /** One input and where it goes. */
    struct Job
    {
        juce::File input, output;
        juce::String inputName, outputName; // as the user sees them
        OutputFormat format = OutputFormat::wav24;
    };

    /** Where a file's pass reports its progress. */
    using PassProgress = std::function<void (double fraction, int pass)>;

    PassRequest requestFor (const Job& job, const Options& options, std::optional<float> driveDb)
    {
        return { job.input, job.inputName, &options, driveDb, OutputTarget { job.output, job.outputName, job.format } };
    }

    /** A report for the job, before anything is known of how it went. */
    FileReport reportFor (const Job& job, bool targeted)
    {
        FileReport report;
        report.input = job.inputName;
        report.output = job.outputName;
        report.targeted = targeted;
        return report;
    }

    juce::StringArray inputNames (const std::vector<Job>& jobs)
    {
        juce::StringArray names;
        for (const auto& job : jobs)
            names.add (job.inputName);
        return names;
    }

    juce::String formatLufs (double lufs) { return juce::String (lufs, 1) + " LUFS"; }

    /** The message for a target that the search could not meet. */
    Failure unreachable (const DriveSearchResult& search, double target)
    {
        const auto wanted = "cannot reach " + formatLufs (target) + ": ";
        switch (search.outcome)
        {
            case DriveSearchResult::Outcome::outOfReachAbove:
                return { wanted + "at the largest drive (" + juce::String (maxSearchDriveDb, 0) + " dB) the output reaches only "
                         + formatLufs (search.lufs) };
            case DriveSearchResult::Outcome::outOfReachBelow:
                return { wanted + "with no drive the output is already " + formatLufs (search.lufs) };
            case DriveSearchResult::Outcome::notConverged:
            case DriveSearchResult::Outcome::reached:
                break;
        }
        return { wanted + "the closest in " + juce::String (search.passes) + " passes was " + formatLufs (search.lufs) + " at drive "
                 + juce::String (search.driveDb, 2) + " dB" };
    }

    /** Renders one file: one pass, or as many as meeting the loudness target takes, keeping the
        written output of the closest pass. */
    FileReport renderFile (const Job& job, const Options& options, float startDriveDb, const std::atomic<bool>* stop,
                           const PassProgress& progress)
    {
        auto report = reportFor (job, options.targetLufs.has_value());
        try
        {
            if (! options.targetLufs)
            {
                auto pass = renderPass (requestFor (job, options, std::nullopt), stop, [&] (double f) { progress (f, 1); });
                pass.output->commit();
                report.measurements = pass.measurements;
                report.passes = 1;
                return report;
            }

            const double target = *options.targetLufs;
            PassResult closest;
            double closestMiss = std::numeric_limits<double>::infinity();
            int passes = 0;
            const auto search = searchDrive (startDriveDb, target, [&] (float drive) {
                ++passes;
                auto pass = renderPass (requestFor (job, options, drive), stop, [&] (double f) { progress (f, passes); });
                const double lufs = pass.measurements.integratedLufs;
                if (std::abs (lufs - target) < closestMiss)
                {
                    closestMiss = std::abs (lufs - target);
                    closest = std::move (pass);
                }
                return lufs;
            });
            if (search.outcome != DriveSearchResult::Outcome::reached)
                throw unreachable (search, target);
            closest.output->commit();
            report.measurements = closest.measurements;
            report.passes = search.passes;
        }
        catch (const Failure& failure)
        {
            report.error = failure.message;
            report.failureCode = failure.exitCode;
            report.measurements.reset();
        }
        return report;
    }

    /** Runs work (0 .. count - 1) on up to `jobs` threads, this one included. */
    template <typename Work>
    void forEachInParallel (int count, int jobs, Work&& work)
    {
        std::atomic<int> next { 0 };
        auto worker = [&] {
            for (int i = next++; i < count; i = next++)
                work (i);
        };
        std::vector<std::thread> helpers;
        for (int t = 1; t < std::min (jobs, count); ++t)
            helpers.emplace_back (worker);
        worker();
        for (auto& h : helpers)
            h.join();
    }

    int jobsFor (const Options& options)
    {
        return options.jobs > 0 ? options.jobs : std::max (1, juce::SystemStats::getNumCpus());
    }

    /** The jobs the command line asks for, refused as a whole (nothing written) when two outputs would
        collide or an output would replace an input. */
    std::vector<Job> planJobs (const Options& options)
    {
        // Every path as the system resolves it (a link followed by ".." leads elsewhere than the text
        // says), so that what is read and written is what the kernel would open.
        std::vector<Job> jobs;
        if (! options.isBatch())
        {
            Job job { systemPath (options.inputs[0]), systemPath (options.output), options.inputs[0], options.output,
                      options.format };
            // Mistakes of the command line, found before anything is read or written.
            if (! job.input.exists() && ! job.input.isSymbolicLink())
                throw Failure { "input file '" + options.inputs[0] + "' does not exist", commandLineExitCode };
            if (! job.output.getParentDirectory().isDirectory())
                throw Failure { "output folder '" + job.output.getParentDirectory().getFullPathName() + "' does not exist",
                                commandLineExitCode };
            if (job.output.isDirectory())
                throw Failure { "output '" + options.output + "' is a folder", commandLineExitCode };
            jobs.push_back (job);
        }
        else
        {
            const auto folder = systemPath (options.outDir);
            if (folder.existsAsFile())
                throw Failure { "--out-dir '" + options.outDir + "' is a file, not a folder", commandLineExitCode };
            if (! folder.isDirectory())
                throw Failure { "output folder '" + options.outDir + "' does not exist", commandLineExitCode };
            for (const auto& name : options.inputs)
            {
                const auto input = systemPath (name);
                // Anything that is not a file (a folder among the inputs) fails as one item, at its turn.
                const auto ownExtension = input.existsAsFile() ? input.getFileExtension() : extensionFor (OutputFormat::wav24);
                const auto extension = options.requestedFormat ? extensionFor (*options.requestedFormat) : ownExtension;
                const auto output = folder.getChildFile (input.getFileNameWithoutExtension() + extension);
                const auto [format, problem] = formatFor (output.getFileName(), options.requestedFormat);
                if (! format)
                    throw Failure { problem + " (from '" + name + "'; --format names them all)", commandLineExitCode };
                jobs.push_back ({ input, output, name, output.getFullPathName(), *format });
            }
        }

        for (size_t i = 0; i < jobs.size(); ++i)
            for (size_t j = 0; j < jobs.size(); ++j)
            {
                if (isSameFile (jobs[i].output, jobs[j].input))
                    throw Failure { "the output '" + jobs[i].outputName + "' would replace the input '" + jobs[j].inputName
                                        + "'; nothing was written",
                                    commandLineExitCode };
                if (j > i && jobs[i].output == jobs[j].output)
                    throw Failure { "'" + jobs[i].inputName + "' and '" + jobs[j].inputName + "' would both be written to '"
                                        + jobs[i].outputName + "'; nothing was written",
                                    commandLineExitCode };
            }
        return jobs;
    }

    int exitCodeOf (const std::vector<FileReport>& reports)
    {
        int code = 0;
        for (const auto& r : reports)
            if (! r.measurements)
                code = std::max (code, r.failureCode);
        return code;
    }

    void printReports (const std::vector<FileReport>& reports, const std::optional<AlbumReport>& album, const Options& options,
                       std::ostream& out, std::ostream& err)
    {
        const bool several = options.isBatch();
        for (const auto& r : reports)
        {
            for (const auto& warning : { truncationWarning (r), clippingWarning (r) })
                if (warning.isNotEmpty())
                    err << "orvan-render: warning: " << warning << std::endl;
            if (! several && ! r.measurements)
                err << "orvan-render: error: " << r.error << (r.failureCode == interruptedExitCode ? "; the output was left as it was" : "")
                    << std::endl;
        }
        for (const auto& r : reports)
        {
            if (! several && ! r.measurements)
                continue;
            if (options.json)
                out << toJson (r, several) << "\n";
            else
                printText (r, several, out);
        }
        if (album)
        {
            if (options.json)
                out << toJson (*album) << "\n";
            else
                printText (*album, out);
        }
        out << std::flush;

        juce::StringArray failed;
        for (const auto& r : reports)
            if (! r.measurements)
                failed.add (r.input);
        if (several && ! failed.isEmpty())
            err << "orvan-render: " << failed.size() << " of " << reports.size() << " files failed: " << failed.joinIntoString (", ")
                << std::endl;
    }

    /** A single file: the existing one-file behaviour, with its progress bar for long files. */
    std::vector<FileReport> renderSingle (const Job& job, const Options& options, float startDrive, bool showProgress,
                                          std::ostream& err, const std::atomic<bool>* stop)
    {
        bool longFile = false;
        try
        {
            const auto input = openInput (job.input, job.inputName);
            longFile = (double) input.framesPresent > progressBarMinSeconds * input.sampleRate();
        }
        catch (const Failure&)
        {
            // renderFile reports it
        }
        ProgressBar bar (err, showProgress && ! options.quiet && longFile);
        return { renderFile (job, options, startDrive, stop, [&] (double f, int pass) { bar.update (f, pass); }) };
    }

    std::vector<FileReport> renderBatch (const std::vector<Job>& jobs, const Options& options, float startDrive,
                                         bool showProgress, std::ostream& err, const std::atomic<bool>* stop)
    {
        ProgressBoard board (err, inputNames (jobs), showProgress && ! options.quiet);
        std::vector<FileReport> reports (jobs.size());
        forEachInParallel ((int) jobs.size(), jobsFor (options), [&] (int i) {
            reports[(size_t) i] = renderFile (jobs[(size_t) i], options, startDrive, stop,
                                              [&] (double f, int pass) { board.update (i, f, pass); });
            board.finish (i, reports[(size_t) i].measurements ? "done" : "failed");
        });
        return reports;
    }

    /** An album: every pass renders all files at one drive, and the album's loudness (all their
        gating blocks together) decides the next drive. A file that fails is left out of the album. */
    std::vector<FileReport> renderAlbum (const std::vector<Job>& jobs, const Options& options, float startDrive,
                                         bool showProgress, std::ostream& err, const std::atomic<bool>* stop,
                                         std::optional<AlbumReport>& album)
    {
        ProgressBoard board (err, inputNames (jobs), showProgress && ! options.quiet);
        std::vector<FileReport> reports;
        for (const auto& job : jobs)
            reports.push_back (reportFor (job, true));

        const double target = *options.targetLufs;
        std::vector<PassResult> closest (jobs.size());
        double closestMiss = std::numeric_limits<double>::infinity();
        std::atomic<bool> interrupted { false };
        int passes = 0;
        const auto search = searchDrive (startDrive, target, [&] (float drive) {
            ++passes;
            std::vector<PassResult> results (jobs.size());
            forEachInParallel ((int) jobs.size(), jobsFor (options), [&] (int i) {
                if (reports[(size_t) i].error.isNotEmpty())
                    return;
                try
                {
                    results[(size_t) i] = renderPass (requestFor (jobs[(size_t) i], options, drive), stop,
                                                      [&] (double f) { board.update (i, f, passes); });
                }
                catch (const Failure& failure)
                {
                    reports[(size_t) i].error = failure.message;
                    reports[(size_t) i].failureCode = failure.exitCode;
                    interrupted = interrupted || failure.exitCode == interruptedExitCode;
                    board.finish (i, "failed");
                }
            });
            GatingHistogram together;
            for (size_t i = 0; i < jobs.size(); ++i)
                if (reports[i].error.isEmpty())
                    together.add (results[i].measurements.gating);
            const double lufs = together.integratedLufs();
            if (std::abs (lufs - target) < closestMiss && ! interrupted)
            {
                closestMiss = std::abs (lufs - target);
                closest = std::move (results);
            }
            return lufs;
        });

        const bool reached = search.outcome == DriveSearchResult::Outcome::reached && ! interrupted;
        const auto shortfall = reached ? juce::String() : unreachable (search, target).message;
        for (size_t i = 0; i < jobs.size(); ++i)
        {
            auto& report = reports[i];
            if (report.error.isNotEmpty())
                continue;
            try
            {
                if (! reached)
                    throw Failure { interrupted ? juce::String ("interrupted") : shortfall,
                                    interrupted ? interruptedExitCode : failedExitCode };
                closest[i].output->commit();
                report.measurements = closest[i].measurements;
                report.passes = search.passes;
                board.finish ((int) i, "done");
            }
            catch (const Failure& failure)
            {
                report.error = failure.message;
                report.failureCode = failure.exitCode;
                board.finish ((int) i, "failed");
            }
        }
        if (reached)
            album = AlbumReport { search.lufs, search.driveDb, search.passes };
        return reports;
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

    std::atomic<bool> signalledStop { false };
    static_assert (std::atomic<bool>::is_always_lock_free, "set from a signal handler");

    void requestStop (int) { signalledStop.store (true); }
} // namespace

const std::atomic<bool>* installStopSignals()
{
    signalledStop.store (false);
    // Ctrl-C, a kill or a closed terminal end a render cleanly: temporary files go, outputs stay as they were.
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset (&action.sa_mask);
    for (int signal : { SIGINT, SIGTERM, SIGHUP })
        sigaction (signal, &action, nullptr);
    return &signalledStop;
}

int run (const juce::StringArray& args, std::ostream& out, std::ostream& err, bool showProgress, const std::atomic<bool>* stop)
{
    const auto [options, problem] = parseOptions (args);
    if (! options)
    {
        err << "orvan-render: " << problem << " (try --help)" << std::endl;
        return commandLineExitCode;
    }

    switch (options->action)
    {
        case Options::Action::help:
            out << usageText() << std::flush;
            return 0;
        case Options::Action::version:
            out << "orvan-render " << ORVAN_VERSION_STRING << std::endl;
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

    std::vector<Job> jobs;
    float startDrive = 0.0f;
    try
    {
        jobs = planJobs (*options);
        startDrive = driveAfterSettings (options->settings); // a bad preset or setting fails here, once
    }
    catch (const Failure& failure)
    {
        err << "orvan-render: error: " << failure.message << std::endl;
        return failure.exitCode;
    }

    std::optional<AlbumReport> album;
    const auto reports = options->album ? renderAlbum (jobs, *options, startDrive, showProgress, err, stop, album)
                         : options->isBatch() ? renderBatch (jobs, *options, startDrive, showProgress, err, stop)
                                              : renderSingle (jobs.front(), *options, startDrive, showProgress, err, stop);
    printReports (reports, album, *options, out, err);
    return exitCodeOf (reports);
}
} // namespace orvan::render
