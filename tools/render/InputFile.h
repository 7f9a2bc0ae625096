#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

namespace orvan::render
{
/** An input file opened for reading and checked: a regular file in a format ORVAN reads (WAV with
    RF64 and W64, AIFF and AIFF-C, FLAC, Ogg, MP3, through libsndfile), mono or stereo, at a rate it
    runs at. */
struct InputAudio
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 framesDeclared = 0; ///< what its header says
    juce::int64 framesPresent = 0; ///< what its data really holds (fewer when the file was cut short)

    int channels() const { return (int) reader->numChannels; }
    double sampleRate() const { return reader->sampleRate; }
};

/** The sample rates ORVAN runs at, and so the rates an input may have or be converted to. */
inline constexpr double minSampleRate = 8000.0, maxSampleRate = 768000.0;

/** Opens and checks an input; throws a Failure naming it (as the user wrote it) when it cannot serve.
    With a rate, the input is read converted to that rate (when it has another), lengths included. */
InputAudio openInput (const juce::File& file, const juce::String& shownName, std::optional<double> deliveryRate = std::nullopt);

/** A path as the system resolves it, not as text: "lnk/../x" is x in the folder above where the
    link lnk leads. What exists of it is resolved (links and ".." followed) and the names after it
    kept; a ".." after a folder that does not exist throws a Failure (exit 2) saying so, since the
    text alone cannot tell where it leads. */
juce::File systemPath (const juce::String& path);

/** True when both name the same file: the same device and inode (links followed), or the same path. */
bool isSameFile (const juce::File& a, const juce::File& b);
} // namespace orvan::render
