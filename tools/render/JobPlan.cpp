#include "JobPlan.h"

#include "InputFile.h"
#include "RenderFailure.h"

namespace orvan::render
{
namespace
{
    /** The further formats' files beside the job's output, shown as the output is (its name ends
        in the extension that decided its own format). */
    void addMoreOutputs (Job& job, const Options& options)
    {
        const auto shownBase = job.outputName.upToLastOccurrenceOf (".", false, false);
        for (const auto format : options.moreFormats)
            job.moreOutputs.push_back ({ fileForMoreFormat (job.output, format),
                                         shownBase + "-" + formatName (format) + extensionFor (format), format });
    }

    Job singleJob (const Options& options)
    {
        Job job { systemPath (options.inputs[0]), systemPath (options.output), options.inputs[0], options.output, options.format, {} };
        // Mistakes of the command line, found before anything is read or written.
        if (! job.input.exists() && ! job.input.isSymbolicLink())
            throw Failure { "input file '" + options.inputs[0] + "' does not exist", commandLineExitCode };
        if (! job.output.getParentDirectory().isDirectory())
            throw Failure { "output folder '" + job.output.getParentDirectory().getFullPathName() + "' does not exist",
                            commandLineExitCode };
        if (options.plot)
            job.plot = options.plotFile.isNotEmpty() ? systemPath (options.plotFile) : plotFileFor (job.output);
        if (job.plot && ! job.plot->getParentDirectory().isDirectory())
            throw Failure { "the folder for the picture '" + job.plot->getFullPathName() + "' does not exist", commandLineExitCode };
        addMoreOutputs (job, options);
        return job;
    }

    std::vector<Job> batchJobs (const Options& options, const juce::File& folder)
    {
        std::vector<Job> jobs;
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
            jobs.push_back ({ input, output, name, output.getFullPathName(), *format,
                              options.plot ? std::optional<juce::File> (plotFileFor (output)) : std::nullopt, {} });
            addMoreOutputs (jobs.back(), options);
        }
        return jobs;
    }

    /** Every file the jobs would write: outputs and pictures. */
    std::vector<std::pair<juce::File, juce::String>> filesWritten (const std::vector<Job>& jobs)
    {
        std::vector<std::pair<juce::File, juce::String>> files;
        for (const auto& job : jobs)
        {
            files.push_back ({ job.output, job.outputName });
            for (const auto& more : job.moreOutputs)
                files.push_back ({ more.file, more.name });
            if (job.plot)
                files.push_back ({ *job.plot, job.plot->getFullPathName() });
        }
        return files;
    }

    /** Refuses the whole command (nothing written) when a file to write is a folder (an empty one
        would otherwise be replaced), two files would collide, an output would replace an input, or,
        with --no-clobber, a file to write exists. */
    void checkCollisions (const std::vector<Job>& jobs, const Options& options)
    {
        const auto written = filesWritten (jobs);
        for (size_t i = 0; i < written.size(); ++i)
        {
            if (written[i].first.isDirectory())
                throw Failure { "'" + written[i].second + "' is a folder; nothing was written", commandLineExitCode };
            for (const auto& job : jobs)
                if (isSameFile (written[i].first, job.input))
                    throw Failure { "'" + written[i].second + "' would replace the input '" + job.inputName + "'; nothing was written",
                                    commandLineExitCode };
            for (size_t j = i + 1; j < written.size(); ++j)
                if (written[i].first == written[j].first)
                    throw Failure { "two files would both be written to '" + written[i].second + "'; nothing was written",
                                    commandLineExitCode };
        }
        if (! options.noClobber)
            return;
        juce::StringArray existing;
        for (const auto& [file, name] : written)
            if (file.exists() || file.isSymbolicLink())
                existing.add ("'" + name + "'");
        if (! existing.isEmpty())
            throw Failure { existing.joinIntoString (", ") + (existing.size() == 1 ? " exists" : " exist")
                            + " and --no-clobber keeps it; nothing was written" };
    }
} // namespace

std::vector<Job> planJobs (const Options& options)
{
    // Every path as the system resolves it (a link followed by ".." leads elsewhere than the text
    // says), so that what is read and written is what the kernel would open.
    if (! options.isBatch())
    {
        const std::vector<Job> jobs { singleJob (options) };
        checkCollisions (jobs, options);
        return jobs;
    }

    const auto folder = systemPath (options.outDir);
    if (folder.existsAsFile())
        throw Failure { "--out-dir '" + options.outDir + "' is a file, not a folder", commandLineExitCode };
    const auto jobs = batchJobs (options, folder);
    checkCollisions (jobs, options);
    if (! folder.isDirectory() && ! folder.createDirectory())
        throw Failure { "cannot make the output folder '" + options.outDir + "'" };
    return jobs;
}
} // namespace orvan::render
