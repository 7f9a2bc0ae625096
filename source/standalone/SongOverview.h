#pragma once

#include "standalone/Song.h"

#include <vector>

namespace orvan::player
{
/** The song's outline for the position bar: the largest magnitude in each of a fixed number of
    stretches, built as the loader publishes audio. */
class SongOverview
{
public:
    static constexpr int columns = 1024;

    /** Starts over for a song (or none). */
    void reset (const Song* song);
    /** Takes in what the loader has published since; true when something changed. */
    bool update();
    /** Magnitude 0..1 (and more for overs) of each column; 0 where nothing was read yet. */
    const std::vector<float>& getPeaks() const noexcept { return peaks; }

private:
    const Song* song = nullptr;
    juce::int64 framesDone = 0;
    std::vector<float> peaks = std::vector<float> (columns, 0.0f);
};
} // namespace orvan::player
