#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace orvan::render
{
/** A file written into a hidden temporary file beside its target and put in place only once complete:
    the one way masters and pictures are written. Whatever fails or stops on the way leaves the target
    as it was and no file behind (the temporary file goes with this object unless committed). */
class StagedFile
{
public:
    /** Throws a Failure naming shownName when the temporary file cannot be made. */
    StagedFile (const juce::File& target, const juce::String& shownName);
    ~StagedFile();

    /** The stream into the temporary file (once). It remembers any write that failed, and a file
        that ends up shorter than what was written (a full disk can take a short write in silence). */
    std::unique_ptr<juce::OutputStream> openStream();

    /** After the stream is closed: throws a Failure when any byte did not reach the disk. */
    void finish() const;

    /** Puts the finished file in place: replacing the target, or, with replace false, only where no
        file is (one step: nothing that appeared meanwhile is replaced). Throws when it cannot. */
    void commit (bool replace);

    const juce::String& getShownName() const noexcept { return shownName; }

private:
    juce::File target;
    juce::String shownName;
    std::unique_ptr<juce::TemporaryFile> temporary;
    std::shared_ptr<bool> writeFailed;
};
} // namespace orvan::render
