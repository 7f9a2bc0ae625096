/*
 * Keeps one peak magnitude per column across the song's length, folding in only the frames
 * published since the last update, so each sample is visited once.
 */
#include "standalone/SongOverview.h"

#include <algorithm>
#include <cmath>

namespace orvan::player
{
void SongOverview::reset (const Song* s)
{
    song = s;
    framesDone = 0;
    std::fill (peaks.begin(), peaks.end(), 0.0f);
}

bool SongOverview::update()
{
    if (song == nullptr || song->frames <= 0)
        return false;
    const auto ready = song->framesReady.load();
    if (ready <= framesDone)
        return false;
    for (int ch = 0; ch < 2; ++ch)
    {
        const float* samples = song->audio.getReadPointer (ch);
        for (auto i = framesDone; i < ready; ++i)
        {
            // The column is frame * 1024 / frames: e.g. frame 5000 of 10000 frames lands in column
            // 512.
            auto& peak = peaks[(size_t) (i * columns / song->frames)];
            peak = std::max (peak, std::abs (samples[i]));
        }
    }
    framesDone = ready;
    return true;
}
} // namespace orvan::player
