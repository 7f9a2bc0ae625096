#include "FlacCheck.h"

#include <FLAC/stream_decoder.h>

#include <cstdio>
#include <memory>

namespace orvan::render
{
namespace
{
    struct Decoding
    {
        FlacCheck result;
        int corruptFrames = 0;
        bool framesAfterAnError = false; // damage in the middle, not a file that simply ends early
        // A frame that is there but wrong (its checksum, its header, its contents): damage wherever it
        // is. A file that simply ends early only loses the sync at its end.
        bool frameWrong = false;
    };

    FLAC__StreamDecoderWriteStatus onFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const[],
                                            void* context)
    {
        auto& d = *static_cast<Decoding*> (context);
        d.result.framesDecoded += frame->header.blocksize;
        d.framesAfterAnError = d.framesAfterAnError || d.corruptFrames > 0;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    void onMetadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* context)
    {
        if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO)
            static_cast<Decoding*> (context)->result.framesDeclared = (juce::int64) metadata->data.stream_info.total_samples;
    }

    void onError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* context)
    {
        auto& d = *static_cast<Decoding*> (context);
        ++d.corruptFrames;
        d.frameWrong = d.frameWrong || status != FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC;
    }

    bool startsAsFlac (const juce::File& file)
    {
        juce::FileInputStream in (file);
        char magic[4] {};
        // An ID3 tag may come first; libFLAC skips it.
        return in.openedOk() && in.read (magic, 4) == 4 && (juce::String (magic, 4) == "fLaC" || juce::String (magic, 3) == "ID3");
    }
} // namespace

std::optional<FlacCheck> checkFlac (const juce::File& file)
{
    if (! startsAsFlac (file))
        return std::nullopt;
    std::unique_ptr<FLAC__StreamDecoder, decltype (&FLAC__stream_decoder_delete)> decoder (FLAC__stream_decoder_new(),
                                                                                           &FLAC__stream_decoder_delete);
    if (decoder == nullptr)
        return std::nullopt;
    Decoding decoding;
    FLAC__stream_decoder_set_md5_checking (decoder.get(), true);
    if (FLAC__stream_decoder_init_file (decoder.get(), file.getFullPathName().toRawUTF8(), onFrame, onMetadata, onError, &decoding)
        != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return std::nullopt;
    const bool decoded = FLAC__stream_decoder_process_until_end_of_stream (decoder.get());
    const bool signatureMatches = FLAC__stream_decoder_finish (decoder.get()); // false only when the MD5 differs

    auto& r = decoding.result;
    const bool complete = r.framesDeclared == 0 || r.framesDecoded >= r.framesDeclared;
    if (decoding.corruptFrames > 0 && (complete || decoding.framesAfterAnError || decoding.frameWrong))
        r.damage = juce::String (decoding.corruptFrames) + (decoding.corruptFrames == 1 ? " frame is" : " frames are")
                   + " damaged (they do not decode as their encoder wrote them)";
    else if (! decoded && complete)
        r.damage = "its audio cannot be decoded";
    else if (complete && ! signatureMatches)
        r.damage = "its audio does not match the signature its encoder wrote (MD5)";
    return r;
}
} // namespace orvan::render
