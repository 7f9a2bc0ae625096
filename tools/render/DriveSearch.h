#pragma once

#include <functional>

namespace orvan::render
{
/** How the search for a drive that meets a loudness target ended. */
struct DriveSearchResult
{
    enum class Outcome
    {
        reached, ///< driveDb gives lufs, within the tolerance of the target
        outOfReachAbove, ///< even the largest drive stays under the target; lufs is its loudness
        outOfReachBelow, ///< even no drive is louder than the target; lufs is its loudness
        notConverged ///< the passes ran out; driveDb is the closest found
    };

    Outcome outcome = Outcome::notConverged;
    float driveDb = 0.0f;
    double lufs = -70.0;
    int passes = 0;
};

/** The drive range and grid the search works in (the parameter's own), and how close it must come. */
constexpr float minSearchDriveDb = 0.0f, maxSearchDriveDb = 24.0f, searchDriveStepDb = 0.01f;
constexpr double searchToleranceLu = 0.05;
constexpr int maxSearchPasses = 8;

/** Finds the drive whose loudness meets the target, starting from startDriveDb. loudnessAt runs one
    full pass at a drive and returns the loudness it measured; it is called once per drive at most.
    Loudness rises with drive, nearly decibel for decibel while little is limited and ever more
    slowly as the limiting deepens: the search starts from that slope of 1, brackets the target and
    then closes in by secants, so it needs three or four passes for most programs. The result's
    drive is the one closest to the target among those tried. */
DriveSearchResult searchDrive (float startDriveDb, double targetLufs, const std::function<double (float)>& loudnessAt);
} // namespace orvan::render
