/*
 * Presents a source reader at another sample rate by streaming its frames through a libsoxr
 * converter. Source frames are read in blocks of 8192, interleaved, converted, and the interleaved
 * result is queued in pending. take then copies from the front of that queue into the caller's
 * planar float buffers. position counts output frames handed out and sourcePosition counts source
 * frames fed in. restart resets both along with the converter, so a read that moves backwards
 * means converting again from the start.
 */
#include "ResampledReader.h"

#include <soxr.h>

#include <cmath>
#include <stdexcept>

namespace orvan::render
{
namespace
{
    constexpr int sourceBlockFrames = 8192;
} // namespace

ResampledReader::ResampledReader (std::unique_ptr<juce::AudioFormatReader> sourceReader, juce::int64 frames, double rate)
    : juce::AudioFormatReader (nullptr, "resampled"), source (std::move (sourceReader)), sourceFrames (frames)
{
    sampleRate = rate;
    numChannels = source->numChannels;
    bitsPerSample = 32;
    usesFloatingPointData = true;
    // The length follows from the rate ratio: 44100 source frames at 44100 Hz become 48000 frames
    // at 48000 Hz.
    lengthInSamples = framesAtRate (sourceFrames, source->sampleRate, rate);
    sourceBlock.setSize ((int) numChannels, sourceBlockFrames);
    interleaved.resize ((size_t) sourceBlockFrames * numChannels);
    // restart creates the converter from sampleRate and numChannels, so it must run after they are
    // set above.
    restart();
}

ResampledReader::~ResampledReader()
{
    soxr_delete (converter);
}

juce::int64 ResampledReader::framesAtRate (juce::int64 frames, double sourceRate, double rate) noexcept
{
    // Rounded to the nearest frame: 1 frame going from 44100 to 48000 Hz comes to 1.088 and
    // becomes 1.
    return (juce::int64) std::llround ((double) frames * rate / sourceRate);
}

void ResampledReader::restart()
{
    soxr_delete (converter);
    soxr_error_t error = nullptr;
    const auto io = soxr_io_spec (SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const auto quality = soxr_quality_spec (SOXR_VHQ, SOXR_LINEAR_PHASE);
    converter = soxr_create (source->sampleRate, sampleRate, numChannels, &error, &io, &quality, nullptr);
    if (error != nullptr)
        throw std::runtime_error (std::string ("the sample rate converter failed: ") + error);
    sourcePosition = 0;
    position = 0;
    flushed = false;
    pending.clear();
}

void ResampledReader::convertUntil (size_t frames)
{
    const size_t channels = numChannels;
    while (pending.size() < frames * channels && ! flushed)
    {
        // Once every source frame has been fed in, n is 0. soxr_process is then called with no
        // input, which makes the converter give back what its filter still holds.
        const int n = (int) std::min<juce::int64> (sourceBlockFrames, sourceFrames - sourcePosition);
        if (n > 0)
        {
            source->read (&sourceBlock, 0, n, sourcePosition, true, channels > 1);
            for (int i = 0; i < n; ++i)
                for (size_t ch = 0; ch < channels; ++ch)
                    interleaved[(size_t) i * channels + ch] = sourceBlock.getSample ((int) ch, i);
            sourcePosition += n;
        }
        // Room for what a block becomes, and for what the filter still holds at the end.
        const size_t room = (size_t) std::ceil (sourceBlockFrames * sampleRate / source->sampleRate) + 4096;
        // From 44100 to 48000 Hz, room is ceil(8916.3) + 4096 = 13013 frames per call.
        converted.resize (room * channels);
        size_t used = 0, made = 0;
        const auto error = n > 0 ? soxr_process (converter, interleaved.data(), (size_t) n, &used, converted.data(), room, &made)
                                 : soxr_process (converter, nullptr, 0, nullptr, converted.data(), room, &made);
        if (error != nullptr)
            throw std::runtime_error (std::string ("the sample rate converter failed: ") + error);
        pending.insert (pending.end(), converted.begin(), converted.begin() + (std::ptrdiff_t) (made * channels));
        if (n == 0 && made == 0)
            flushed = true; // the input is done and the filter has given back everything
    }
}

void ResampledReader::take (float* const* dest, int destChannels, int offset, int frames)
{
    const size_t channels = numChannels;
    // Past the end of the converted stream fewer frames are waiting than were asked for; the rest
    // of the range is zero-filled below.
    const int available = (int) std::min<size_t> ((size_t) frames, pending.size() / channels);
    for (int ch = 0; ch < destChannels; ++ch)
    {
        if (dest[ch] == nullptr)
            continue;
        // Extra destination channels repeat the source's last channel, so a mono source fills both
        // sides of a stereo buffer.
        const size_t from = std::min<size_t> ((size_t) ch, channels - 1);
        for (int i = 0; i < available; ++i)
            dest[ch][offset + i] = pending[(size_t) i * channels + from];
        std::fill (dest[ch] + offset + available, dest[ch] + offset + frames, 0.0f);
    }
    pending.erase (pending.begin(), pending.begin() + (std::ptrdiff_t) ((size_t) available * channels));
}

bool ResampledReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                                   juce::int64 startSampleInFile, int numSamples)
{
    if (startSampleInFile < position)
        restart();
    // The reader declares floating-point data, so the buffers it is handed hold floats under the
    // int pointer type.
    auto* const* dest = reinterpret_cast<float* const*> (destSamples);
    while (position < startSampleInFile) // skip ahead through the conversion
    {
        const int skip = (int) std::min<juce::int64> (sourceBlockFrames, startSampleInFile - position);
        convertUntil ((size_t) skip);
        const size_t dropped = std::min<size_t> ((size_t) skip * numChannels, pending.size());
        pending.erase (pending.begin(), pending.begin() + (std::ptrdiff_t) dropped);
        position += skip;
    }
    convertUntil ((size_t) numSamples);
    take (dest, numDestChannels, startOffsetInDestBuffer, numSamples);
    // position advances by the whole request, even when part of it was zeros past the end, so the
    // next sequential read starts where this one stopped.
    position += numSamples;
    return true;
}
} // namespace orvan::render
