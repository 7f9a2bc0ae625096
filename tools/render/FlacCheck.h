#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace orvan::render
{
/** What a full decode of a FLAC file found: its frames, and whether they are what its encoder wrote. */
struct FlacCheck
{
    juce::int64 framesDeclared = 0; ///< STREAMINFO's total (0: not given)
    juce::int64 framesDecoded = 0; ///< before the data ran out
    juce::String damage; ///< empty, or what is wrong (a corrupt frame, a signature that does not match)
};

/** Decodes the FLAC file with libFLAC, checking each frame's checksum and, when every frame was
    there, the signature of the whole audio; nothing when the file is not FLAC. The framework's reader
    fills what it cannot decode with silence and calls it a success. */
std::optional<FlacCheck> checkFlac (const juce::File& file);
} // namespace orvan::render
