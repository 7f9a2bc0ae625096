#include "StagedFile.h"

#include "RenderFailure.h"
#include "state/SettingsFiles.h"

#include <cerrno>
#include <mutex>
#include <unistd.h>

namespace orvan::render
{
namespace
{
    /** The staged file's stream. Whoever writes owns and closes it, so it remembers any write that
        failed where the StagedFile can still see it: a failed write, or a file that ends up shorter
        than what was written (JUCE's stream takes a short write at a full disk in silence). */
    class CheckedFileStream : public juce::OutputStream
    {
    public:
        CheckedFileStream (const juce::File& f, std::shared_ptr<bool> failedFlag)
            : target (f), file (f), failed (std::move (failedFlag))
        {
            note();
        }
        ~CheckedFileStream() override
        {
            file.flush();
            note();
            if (target.getSize() != written)
                *failed = true;
        }
        void flush() override
        {
            file.flush();
            note();
        }
        bool setPosition (juce::int64 position) override
        {
            const bool ok = file.setPosition (position);
            note();
            return ok;
        }
        juce::int64 getPosition() override { return file.getPosition(); }
        bool write (const void* data, size_t numBytes) override
        {
            const bool ok = file.write (data, numBytes);
            if (! ok)
                *failed = true;
            written = std::max (written, file.getPosition());
            note();
            return ok;
        }

    private:
        void note()
        {
            if (file.getStatus().failed())
                *failed = true;
        }

        juce::File target;
        juce::FileOutputStream file;
        std::shared_ptr<bool> failed;
        juce::int64 written = 0;
    };

    /** A hidden temporary file beside target; those that killed renders left in that folder go. */
    std::unique_ptr<juce::TemporaryFile> makeTemporaryFile (const juce::File& target)
    {
        static std::mutex clearing; // renders side by side may clear one folder
        const std::lock_guard<std::mutex> guard (clearing);
        removeStaleTemporaries (target.getParentDirectory());
        return std::make_unique<juce::TemporaryFile> (target, temporarySiblingOf (target));
    }
} // namespace

StagedFile::StagedFile (const juce::File& t, const juce::String& name)
    : target (t), shownName (name), temporary (makeTemporaryFile (t)), writeFailed (std::make_shared<bool> (false))
{
}

StagedFile::~StagedFile() = default;

std::unique_ptr<juce::OutputStream> StagedFile::openStream()
{
    auto stream = std::make_unique<CheckedFileStream> (temporary->getFile(), writeFailed);
    if (*writeFailed)
        throw Failure { "cannot write '" + shownName + "'" };
    return stream;
}

void StagedFile::finish() const
{
    if (*writeFailed)
        throw Failure { "writing '" + shownName + "' failed (is the disk full?); it was left as it was" };
}

void StagedFile::commit (bool replace)
{
    if (replace)
    {
        if (! temporary->overwriteTargetFileWithTemporary())
            throw Failure { "cannot replace '" + shownName + "'" };
        return;
    }
    // A hard link is made only where no entry is, in one step: nothing that appeared meanwhile is replaced.
    if (::link (temporary->getFile().getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        throw Failure { errno == EEXIST ? "'" + shownName + "' exists and --no-clobber keeps it" : "cannot write '" + shownName + "'" };
    temporary->deleteTemporaryFile();
}
} // namespace orvan::render
