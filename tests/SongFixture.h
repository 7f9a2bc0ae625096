#pragma once

#include "standalone/Song.h"

#include <functional>
#include <memory>

namespace orvan::test
{
/** A song wholly read already, at 48 kHz, each frame's sample (both channels) from sampleAt. */
inline std::shared_ptr<player::Song> songInMemory (int frames, const std::function<float (int)>& sampleAt)
{
    auto song = std::make_shared<player::Song>();
    song->rate = 48000.0;
    song->frames = frames;
    song->audio.setSize (2, frames);
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < 2; ++ch)
            song->audio.setSample (ch, i, sampleAt (i));
    song->framesReady.store (frames);
    return song;
}
} // namespace orvan::test
