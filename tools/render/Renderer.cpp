/*
 * Runs the orvan-render command: it parses the arguments, answers the help, list, preset and
 * analyze actions directly, and otherwise plans render jobs and runs them as a single file, a
 * parallel batch or an album. Each file renders in one pass, or in a loudness search over drive
 * and output gain through meetTarget. ClosestToTarget keeps the pass result nearest the target,
 * and commitWithPicture puts its staged output, further formats and optional plot in place.
 * Reports are expanded with their further formats, printed as text or JSON, and reduced to the
 * largest failure exit code. The stop flag from installStopSignals is passed to every pass.
 */
#include "Renderer.h"

#include "DriveSearch.h"
#include "InputFile.h"
#include "JobPlan.h"
#include "Listings.h"
#include "Plot.h"
#include "Progress.h"
#include "RenderFailure.h"
#include "RenderOptions.h"
#include "RenderPass.h"
#include "Report.h"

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
    // Example: at 44100 Hz the input needs more than 220500 frames before renderSingle shows a
    // bar.
    constexpr double progressBarMinSeconds = 5.0; // a single file shows a bar only when it takes a while


    // Builds one pass's request. Each extra format is copied into an OutputTarget, and knownInput
    // lets a later pass reuse an input analysis from an earlier one. The request holds a pointer
    // to options, so options must outlive it.
    PassRequest requestFor (const Job& job, const Options& options, std::optional<float> driveDb, std::optional<float> outputDb,
                            std::shared_ptr<const InputAnalysis> knownInput = nullptr)
    {
        std::vector<OutputTarget> more;
        for (const auto& m : job.moreOutputs)
            more.push_back ({ m.file, m.name, m.format });
        return { job.input,  job.inputName, &options, driveDb, outputDb, OutputTarget { job.output, job.outputName, job.format },
                 std::move (more), std::move (knownInput) };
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

    // Clearing the measurements is what marks the report as failed: exitCodeOf, printReports and
    // the batch board all test measurements, not the error text.
    void fail (FileReport& report, const Failure& failure)
    {
        report.error = failure.message;
        report.failureCode = failure.exitCode;
        report.measurements.reset();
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
    Failure unreachable (const TargetResult& result, double target)
    {
        const auto& search = result.search;
        const auto wanted = "cannot reach " + formatLufs (target) + ": ";
        switch (search.outcome)
        {
            case DriveSearchResult::Outcome::outOfReachAbove:
                return { wanted + "at the largest drive (" + juce::String (maxSearchDriveDb, 0) + " dB) the output reaches only "
                         + formatLufs (search.lufs) + ", the loudest these settings make it" };
            case DriveSearchResult::Outcome::outOfReachBelow:
                return { wanted + "with no drive the output is already " + formatLufs (search.lufs)
                         + ", and the output gain goes down only to " + juce::String (minOutputDb, 0) + " dB" };
            case DriveSearchResult::Outcome::notConverged:
            case DriveSearchResult::Outcome::reached:
                break;
        }
        return { wanted + "the closest in " + juce::String (search.passes) + " passes was " + formatLufs (search.lufs) + " at drive "
                 + juce::String (search.driveDb, 2) + " dB" };
    }

    /** For a target louder than the settings reach: how loud the largest drive gets with the
        settings of this chain that go further (the Clipper engine, the most RECORTE), each tried
        once on the same file, as words to add to the error; empty when none goes further. */
    juce::String furtherSettings (const Job& job, const Options& options, double reachedLufs, const std::atomic<bool>* stop)
    {
        // Only an engine value other than 0, which counts as Clipper here, leads to any try, and
        // the clipshare try is added only when it is below its range end. With the Clipper engine
        // already set, nothing is tried and the result is empty.
        const auto values = valuesAfterSettings (options.settings);
        const bool clipperEngine = values[(size_t) Param::engine] == 0.0f;
        const float mostShare = entryOf (Param::clipshare).end;
        std::vector<Setting> tries;
        if (! clipperEngine)
            tries.push_back ({ Setting::Kind::parameter, ParamID::engine, "Clipper" });
        if (! clipperEngine && values[(size_t) Param::clipshare] < mostShare)
            tries.push_back ({ Setting::Kind::parameter, ParamID::clipshare, juce::String (mostShare, 0) });
        juce::StringArray found;
        for (const auto& extra : tries)
        {
            // Each try adds one setting to a copy of the options and renders at the largest drive
            // with no output gain. A try is reported only when it beats the loudness already
            // reached by more than the search tolerance.
            auto tried = options;
            tried.settings.push_back (extra);
            auto request = requestFor (job, tried, maxSearchDriveDb, std::nullopt);
            request.moreOutputs.clear(); // only measured
            const double lufs = renderPass (request, stop, {}).measurements.output.integratedLufs; // never committed
            if (lufs > reachedLufs + searchToleranceLu)
                found.add ("--set " + extra.name + "=" + extra.value + " reaches " + formatLufs (lufs));
        }
        return found.isEmpty() ? juce::String() : "; settings that go further: " + found.joinIntoString (", ");
    }

    /** The result of a search's passes that came closest to the target: a pass, or an album's passes. */
    template <typename Result>
    class ClosestToTarget
    {
    public:
        explicit ClosestToTarget (double targetLufs) : target (targetLufs) {}

        /** Keeps result when it is closer than what was kept; returns lufs, for the search. */
        double offer (double lufs, Result&& result)
        {
            if (std::abs (lufs - target) < miss)
            {
                miss = std::abs (lufs - target);
                kept = std::move (result);
            }
            return lufs;
        }

        Result& closest() { return kept; }

    private:
        double target, miss = std::numeric_limits<double>::infinity();
        Result kept {};
    };

    /** The passes of one search: every pass at the drive and output gain the search asks for, the
        closest kept. Both a file and an album search this way. */
    template <typename Result>
    TargetResult searchClosest (const Options& options, float startDrive, float startOutput, ClosestToTarget<Result>& closest,
                                const std::function<std::pair<double, Result> (float drive, float output)>& pass)
    {
        // meetTarget chooses each drive and output gain. Every pass's result goes through offer,
        // which hands back the loudness for the search to steer by while keeping the best result
        // on the side.
        return meetTarget (startDrive, startOutput, *options.targetLufs, [&] (float drive, float output) {
            auto [lufs, result] = pass (drive, output);
            return closest.offer (lufs, std::move (result));
        });
    }

    /** Puts a finished render in place with its picture, when one is asked for: the picture is drawn
        and written in full first, so that a picture that cannot be written leaves the output as it
        was too; the two are committed last, the output first. */
    void commitWithPicture (const Job& job, const Options& options, PassResult& kept, FileReport& report)
    {
        // The picture is drawn and staged before any commit, so a failure while drawing or staging
        // throws with nothing committed yet.
        std::unique_ptr<StagedFile> picture;
        if (job.plot)
            picture = stagePlot (drawPlot (kept.measurements, job.inputName + " -> " + job.output.getFileName(), options.targetLufs),
                                 *job.plot, job.plot->getFullPathName());
        // noClobber turns into commit(false). The main output is committed first, so a later
        // failure can say that it was written.
        kept.output->commit (! options.noClobber);
        for (size_t i = 0; i < kept.moreOutputs.size(); ++i)
        {
            const auto& name = job.moreOutputs[i].name;
            try
            {
                kept.moreOutputs[i].output->commit (! options.noClobber);
            }
            catch (const Failure& failure)
            {
                throw Failure { "'" + job.outputName + "' was written, but not '" + name + "': " + failure.message };
            }
            // Each further format gets its own report, with the main report's targeted flag and
            // its own measurements. withMoreOutputs copies the pass figures into it later.
            auto more = reportFor (job, report.targeted);
            more.output = name;
            more.measurements = std::move (kept.moreOutputs[i].measurements);
            report.moreOutputs.push_back (std::move (more));
        }
        if (picture != nullptr)
        {
            try
            {
                picture->commit (! options.noClobber);
            }
            catch (const Failure& failure)
            {
                throw Failure { "'" + job.outputName + "' was written, but not its picture: " + failure.message };
            }
            report.plot = job.plot->getFullPathName();
        }
        // The main measurements are stored only after every commit succeeded, so a throw above
        // leaves the report without them.
        report.measurements = std::move (kept.measurements);
    }

    /** The master of a loudness target when a plain gain is all it takes: the settings shape
        nothing but peaks, and the input turned up or down to the target keeps its true peak under
        the ceiling. Nothing when the chain is needed. */
    std::optional<PassResult> gainOnlyPass (const Job& job, const Options& options, const std::atomic<bool>* stop,
                                            const FileProgress& progress)
    {
        // Example: target -14, input -20 LUFS gives a gain of +6 dB. An input true peak of -8 dB
        // becomes -2, which is under a -1 dB ceiling less this margin, -1.1. The render is then
        // tried.
        constexpr double ceilingMarginDb = 0.1; // the meter's 4x view may read a little under the true peak
        const auto values = valuesAfterSettings (options.settings);
        // Settings that shape more than peaks need the full chain, so a plain gain cannot stand in
        // for it.
        if (settingsShapeTheSound (values))
            return std::nullopt;
        const auto input = analyzeInput (job.input, job.inputName, stop, options.rate);
        if (! input.hasLoudness())
            return std::nullopt;
        const double gainDb = *options.targetLufs - input.integratedLufs;
        const double ceilingDb = values[(size_t) Param::ceiling];
        // A gain outside the output gain range, or one that would push the peak over the ceiling,
        // falls back to the search.
        if (input.truePeakDb() + gainDb > ceilingDb - ceilingMarginDb || gainDb < minOutputDb || gainDb > maxOutputDb)
            return std::nullopt;
        auto request = requestFor (job, options, 0.0f, (float) gainDb);
        request.gainOnly = true;
        // Progress is reported as pass 1, the same number renderFile gives this path.
        auto pass = renderPass (request, stop, [&] (double f) { progress (f, 1); });
        const auto& output = pass.measurements.output;
        // The estimate comes from the input analysis, so the rendered output is checked again. A
        // miss on loudness or peak returns nothing and renderFile runs the full search instead.
        const bool met = std::abs (output.integratedLufs - *options.targetLufs) <= searchToleranceLu;
        if (! met || output.truePeakDb() > ceilingDb - ceilingMarginDb)
            return std::nullopt;
        return pass;
    }

    /** Renders one file: one pass, or as many as meeting the loudness target takes, keeping the
        written output of the closest pass. */
    FileReport renderFile (const Job& job, const Options& options, GainSettings start, const std::atomic<bool>* stop,
                           const FileProgress& progress)
    {
        auto report = reportFor (job, options.targetLufs.has_value());
        try
        {
            PassResult kept;
            // There are three paths: no target means one pass with no drive or output gain given;
            // a target a plain gain can meet means the gain-only pass; anything else means the
            // drive search.
            if (! options.targetLufs)
            {
                kept = renderPass (requestFor (job, options, std::nullopt, std::nullopt), stop, [&] (double f) { progress (f, 0); });
                report.passes = 1;
            }
            else if (auto plain = gainOnlyPass (job, options, stop, progress))
            {
                kept = std::move (*plain);
                report.passes = 1;
            }
            else
            {
                ClosestToTarget<PassResult> closest (*options.targetLufs);
                int passes = 0;
                // Empty until the first pass. Each pass stores its analysis here so the passes
                // after it can reuse it through requestFor.
                std::shared_ptr<const InputAnalysis> input;
                const auto result = searchClosest<PassResult> (options, start.driveDb, start.outputDb, closest, [&] (float drive, float output) {
                    ++passes;
                    auto pass = renderPass (requestFor (job, options, drive, output, input), stop, [&] (double f) { progress (f, passes); });
                    input = pass.input;
                    const double lufs = pass.measurements.output.integratedLufs;
                    return std::pair<double, PassResult> { lufs, std::move (pass) };
                });
                // Only a target above reach gets the extra tries, since louder settings can only
                // help there. Every other outcome short of reached throws the plain message.
                if (result.search.outcome == DriveSearchResult::Outcome::outOfReachAbove)
                    throw Failure { unreachable (result, *options.targetLufs).message
                                    + furtherSettings (job, options, result.search.lufs, stop) };
                if (result.search.outcome != DriveSearchResult::Outcome::reached)
                    throw unreachable (result, *options.targetLufs);
                kept = std::move (closest.closest());
                report.passes = result.search.passes;
                report.outputMoved = result.outputMoved;
            }
            commitWithPicture (job, options, kept, report);
        }
        catch (const Failure& failure)
        {
            // Failures from the passes, the search and the commits all end here, so the caller
            // always gets a report instead of an exception.
            fail (report, failure);
        }
        return report;
    }

    /** Runs work (0 .. count - 1) on up to `jobs` threads, this one included. */
    template <typename Work>
    void forEachInParallel (int count, int jobs, Work&& work)
    {
        // next++ is atomic, so each index in 0..count-1 is handed out exactly once, whichever
        // thread asks.
        std::atomic<int> next { 0 };
        auto worker = [&] {
            for (int i = next++; i < count; i = next++)
                work (i);
        };
        std::vector<std::thread> helpers;
        // Helpers number min(jobs, count) - 1, because the calling thread also works. Example: 3
        // files with 8 jobs start 2 helpers. With count 0 or jobs at most 1, none start.
        for (int t = 1; t < std::min (jobs, count); ++t)
            helpers.emplace_back (worker);
        worker();
        for (auto& h : helpers)
            h.join();
    }

    int jobsFor (const Options& options)
    {
        // A jobs value of 0 or less means one per CPU, and never fewer than 1.
        return options.jobs > 0 ? options.jobs : std::max (1, juce::SystemStats::getNumCpus());
    }

    /** Each report followed by those of its further formats, which share how it was made. */
    std::vector<FileReport> withMoreOutputs (std::vector<FileReport> reports)
    {
        std::vector<FileReport> all;
        for (auto& r : reports)
        {
            // Example: a report A carrying B and C becomes A, B, C in order. B and C take A's
            // passes, output move and album shift, since one render made all three.
            auto more = std::move (r.moreOutputs);
            for (auto& m : more)
            {
                m.passes = r.passes;
                m.outputMoved = r.outputMoved;
                m.albumShiftLu = r.albumShiftLu;
            }
            all.push_back (std::move (r));
            for (auto& m : more)
                all.push_back (std::move (m));
        }
        return all;
    }

    // Only failed reports count, and the largest exit code among them wins. Example: codes 1 and
    // 130 give 130. With no failures the result is 0.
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
        const bool several = options.isBatch() || reports.size() > 1;
        for (const auto& r : reports)
        {
            // Warnings go to the error stream for every report, failed or not, before any result
            // is printed.
            for (const auto& warning : { truncationWarning (r), nonFiniteWarning (r), clippingWarning (r), albumShiftWarning (r) })
                if (warning.isNotEmpty())
                    err << "orvan-render: warning: " << warning << std::endl;
            // A single failed file is explained here on the error stream. A batch instead gets the
            // failed list at the end.
            if (! several && ! r.measurements)
                err << "orvan-render: error: " << r.error << (r.failureCode == interruptedExitCode ? "; the output was left as it was" : "")
                    << std::endl;
        }
        for (const auto& r : reports)
        {
            // In JSON mode the failed single file is still printed, so the output holds one record
            // for every input.
            if (! several && ! r.measurements && ! options.json) // said on the error stream already
                continue;
            if (options.json)
                out << toJson (r) << "\n";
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
        // The count is over the expanded reports, so further formats count as files here.
        if (several && ! failed.isEmpty())
            err << "orvan-render: " << failed.size() << " of " << reports.size() << " files failed: " << failed.joinIntoString (", ")
                << std::endl;
    }

    /** A single file: the existing one-file behaviour, with its progress bar for long files. */
    std::vector<FileReport> renderSingle (const Job& job, const Options& options, GainSettings start, bool showProgress,
                                          std::ostream& err, const std::atomic<bool>* stop, const FileProgress& watcher)
    {
        bool longFile = false;
        try
        {
            // The input is opened only to judge its length. A failure here is dropped, because
            // renderFile opens the file again and reports the failure itself.
            const auto input = openInput (job.input, job.inputName);
            longFile = (double) input.framesPresent > progressBarMinSeconds * input.sampleRate();
        }
        catch (const Failure&)
        {
            // renderFile reports it
        }
        ProgressBar bar (err, showProgress && ! options.quiet && longFile);
        // Each update goes both to the terminal bar, which may be off, and to the optional watcher
        // from run.
        return { renderFile (job, options, start, stop, [&] (double f, int pass) {
            bar.update (f, pass);
            if (watcher)
                watcher (f, pass);
        }) };
    }

    std::vector<FileReport> renderBatch (const std::vector<Job>& jobs, const Options& options, GainSettings start,
                                         bool showProgress, std::ostream& err, const std::atomic<bool>* stop)
    {
        ProgressBoard board (err, inputNames (jobs), showProgress && ! options.quiet);
        std::vector<FileReport> reports (jobs.size());
        // Each worker writes only its own report index, so the slots of reports are written by
        // separate threads without overlap.
        forEachInParallel ((int) jobs.size(), jobsFor (options), [&] (int i) {
            reports[(size_t) i] = renderFile (jobs[(size_t) i], options, start, stop,
                                              [&] (double f, int pass) { board.update (i, f, pass); });
            board.finish (i, reports[(size_t) i].measurements ? "done" : "failed");
        });
        return reports;
    }

    /** Each file's shift against its place in the album: its loudness against the album's after
        the render, minus the same before. */
    void noteAlbumShifts (std::vector<FileReport>& reports, const AlbumReport& album)
    {
        // Example: a file 2 LU above the album before, at -12 against -14, and 1 LU above after,
        // at -8 against -9, gets a shift of -1 LU. Files missing either loudness keep no shift.
        for (auto& r : reports)
            if (r.measurements && r.measurements->input.hasLoudness() && r.measurements->output.hasLoudness())
                r.albumShiftLu = (r.measurements->output.integratedLufs - album.integratedLufs)
                                 - (r.measurements->input.integratedLufs - album.inputIntegratedLufs);
    }

    /** An album: every pass renders all files at one drive, and the album's loudness (all their
        gating blocks together) decides the next drive. A file that fails is left out of the album. */
    std::vector<FileReport> renderAlbum (const std::vector<Job>& jobs, const Options& options, GainSettings start,
                                         bool showProgress, std::ostream& err, const std::atomic<bool>* stop,
                                         std::optional<AlbumReport>& album)
    {
        ProgressBoard board (err, inputNames (jobs), showProgress && ! options.quiet);
        std::vector<FileReport> reports;
        for (const auto& job : jobs)
            reports.push_back (reportFor (job, true));

        using AlbumPass = std::vector<PassResult>;
        ClosestToTarget<AlbumPass> closest (*options.targetLufs);
        std::vector<std::shared_ptr<const InputAnalysis>> inputs (jobs.size());
        int passes = 0;
        // Each pass renders every still-working file at the same drive and output gain. The album
        // loudness merges their gating histograms, so longer files weigh more than a mean of file
        // loudnesses would give them.
        auto albumPass = [&] (float drive, float output) {
            ++passes;
            AlbumPass results (jobs.size());
            std::atomic<bool> interrupted { false };
            forEachInParallel ((int) jobs.size(), jobsFor (options), [&] (int i) {
                // A file that failed in an earlier pass is skipped in every later one and stays
                // out of the album loudness.
                if (reports[(size_t) i].error.isNotEmpty())
                    return;
                try
                {
                    results[(size_t) i] = renderPass (requestFor (jobs[(size_t) i], options, drive, output, inputs[(size_t) i]), stop,
                                                      [&] (double f) { board.update (i, f, passes); });
                    inputs[(size_t) i] = results[(size_t) i].input;
                }
                catch (const Failure& failure)
                {
                    fail (reports[(size_t) i], failure);
                    // Other failures only drop their own file. An interrupt ends the whole search,
                    // because the throw after the parallel loop leaves meetTarget.
                    interrupted = interrupted || failure.exitCode == interruptedExitCode;
                    board.finish (i, "failed");
                }
            });
            if (interrupted)
                throw Failure { "interrupted", interruptedExitCode };
            GatingHistogram together;
            for (size_t i = 0; i < jobs.size(); ++i)
                if (reports[i].error.isEmpty())
                    together.add (results[i].measurements.output.gating);
            return std::pair<double, AlbumPass> { together.integratedLufs(), std::move (results) };
        };

        // A search failure is held rather than thrown, so the loop below can still give each file
        // a report and finish its board line.
        std::optional<Failure> albumFailure;
        TargetResult search;
        try
        {
            search = searchClosest<AlbumPass> (options, start.driveDb, start.outputDb, closest, albumPass);
            if (search.search.outcome != DriveSearchResult::Outcome::reached)
                albumFailure = unreachable (search, *options.targetLufs);
        }
        catch (const Failure& failure)
        {
            albumFailure = failure;
        }

        auto& kept = closest.closest();
        GatingHistogram before, after;
        for (size_t i = 0; i < jobs.size(); ++i)
        {
            auto& report = reports[i];
            if (report.error.isNotEmpty())
                continue;
            try
            {
                // When the album failed, every file still working takes the same album failure,
                // and nothing is committed.
                if (albumFailure)
                    throw *albumFailure;
                commitWithPicture (jobs[i], options, kept[i], report);
                report.passes = search.search.passes;
                report.outputMoved = search.outputMoved;
                // The before and after histograms gather only committed files, so the album report
                // describes what was written.
                before.add (report.measurements->input.gating);
                after.add (report.measurements->output.gating);
                board.finish ((int) i, "done");
            }
            catch (const Failure& failure)
            {
                fail (report, failure);
                board.finish ((int) i, "failed");
            }
        }
        // The album report and the per-file shifts exist only when the search reached the target.
        if (! albumFailure)
        {
            album = AlbumReport { before.integratedLufs(), after.integratedLufs(), search.search.driveDb, search.outputDb,
                                  search.outputMoved, search.search.passes };
            noteAlbumShifts (reports, *album);
        }
        return reports;
    }

    /** --analyze: each input's figures, nothing written. */
    int analyzeInputs (const Options& options, std::ostream& out, std::ostream& err, const std::atomic<bool>* stop)
    {
        const auto count = (size_t) options.inputs.size();
        std::vector<std::optional<ProgramFigures>> figures (count);
        std::vector<Failure> failures (count);
        // Each input is analysed on its own. A failure is stored at the input's index, so the
        // results below print in input order.
        forEachInParallel (options.inputs.size(), jobsFor (options), [&] (int i) {
            try
            {
                const auto input = systemPath (options.inputs[i]);
                // A missing path that is not a symlink is a command-line error, not an analysis
                // failure.
                if (! input.exists() && ! input.isSymbolicLink())
                    throw Failure { "input file '" + options.inputs[i] + "' does not exist", commandLineExitCode };
                figures[(size_t) i] = analyzeInput (input, options.inputs[i], stop);
            }
            catch (const Failure& failure)
            {
                failures[(size_t) i] = failure;
            }
        });
        int code = 0;
        for (size_t i = 0; i < figures.size(); ++i)
        {
            const auto& name = options.inputs[(int) i];
            // A failed input always prints its error on the error stream. In JSON mode it also
            // writes an error record, so each input gets one line.
            if (! figures[i])
            {
                err << "orvan-render: error: " << failures[i].message << std::endl;
                if (options.json)
                    out << toJson (name, failures[i].message) << "\n";
                code = std::max (code, failures[i].exitCode);
            }
            else if (options.json)
                out << toJson (name, *figures[i]) << "\n";
            else
                printText (name, *figures[i], out);
        }
        out << std::flush;
        return code;
    }

    std::atomic<bool> signalledStop { false };
    // The handler only stores into this flag, and a lock-free atomic makes that store fit for a
    // signal handler.
    static_assert (std::atomic<bool>::is_always_lock_free, "set from a signal handler");

    void requestStop (int) { signalledStop.store (true); }
} // namespace

const std::atomic<bool>* installStopSignals()
{
    // The flag is cleared first, so a signal from an earlier run does not stop the next one. The
    // same handler serves all three signals, with value-initialised flags and an empty mask.
    signalledStop.store (false);
    // Ctrl-C, a kill or a closed terminal end a render cleanly: temporary files go, outputs stay as they were.
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset (&action.sa_mask);
    for (int signal : { SIGINT, SIGTERM, SIGHUP })
        sigaction (signal, &action, nullptr);
    return &signalledStop;
}

static int runWith (const juce::StringArray& args, std::ostream& out, std::ostream& err, bool showProgress,
             const std::atomic<bool>* stop, const FileProgress& progress)
{
    // Options is empty when parsing fails, and then problem explains why.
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
        case Options::Action::analyze:
            return analyzeInputs (*options, out, err, stop);
        case Options::Action::showPreset:
            try
            {
                showPreset (options->shownPreset, out);
                return 0;
            }
            catch (const Failure& failure)
            {
                err << "orvan-render: error: " << failure.message << std::endl;
                return failure.exitCode;
            }
        case Options::Action::render:
            break;
    }

    std::vector<Job> jobs;
    GainSettings start;
    try
    {
        // Settings are resolved once, before any job is planned, so a bad preset fails before any
        // render starts rather than once per file.
        start = gainsAfterSettings (options->settings); // a bad preset or setting fails here, once
        jobs = planJobs (*options);
        for (const auto& warning : percentWarnings (options->settings))
            err << "orvan-render: warning: " << warning << std::endl;
    }
    catch (const Failure& failure)
    {
        err << "orvan-render: error: " << failure.message << std::endl;
        return failure.exitCode;
    }

    std::optional<AlbumReport> album;
    // Album takes precedence over batch. Only the single-file path gets the progress watcher, and
    // it renders the first planned job.
    const auto reports = withMoreOutputs (options->album ? renderAlbum (jobs, *options, start, showProgress, err, stop, album)
                                          : options->isBatch() ? renderBatch (jobs, *options, start, showProgress, err, stop)
                                                               : renderSingle (jobs.front(), *options, start, showProgress, err, stop, progress));
    printReports (reports, album, *options, out, err);
    return exitCodeOf (reports);
}

int run (const juce::StringArray& args, std::ostream& out, std::ostream& err, bool showProgress, const std::atomic<bool>* stop)
{
    // No watcher is given, so progress goes only to the terminal bar when showProgress allows it.
    return runWith (args, out, err, showProgress, stop, {});
}

int run (const juce::StringArray& args, std::ostream& out, std::ostream& err, const std::atomic<bool>* stop,
         const FileProgress& progress)
{
    // The terminal bar is always off here, because progress goes to the given watcher instead.
    return runWith (args, out, err, false, stop, progress);
}
} // namespace orvan::render
