#pragma once

#include "state/ParameterTable.h"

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
constexpr float minSearchDriveDb = entryOf (Param::drive).start, maxSearchDriveDb = entryOf (Param::drive).end,
                searchDriveStepDb = entryOf (Param::drive).interval;
constexpr double searchToleranceLu = 0.05;
/** A result this close is good enough when the drive grid allows nothing closer. */
constexpr double acceptableMissLu = 0.1;
/** Passes spent looking for drives on both sides of the target before the search tries the end of
    the range; once the target is bracketed, halving the bracket meets it within the grid in at most
    maxRefinePasses. */
constexpr int maxBracketPasses = 4, maxRefinePasses = 11;
/** The most passes one search can take (the output's correction after a search that ended below
    the target included), as the progress line says. */
constexpr int maxSearchPasses = 16;

/** Finds the drive whose loudness meets the target, starting from startDriveDb. loudnessAt runs one
    full pass at a drive and returns the loudness it measured; it is called once per drive at most.
    Loudness rises with drive, nearly decibel for decibel while little is limited and ever more
    slowly as the limiting deepens: the search starts from that slope of 1 until it has drives on
    both sides of the target (trying the end of the range when guesses do not get there), then
    closes in by secants inside that bracket, halving it whenever a secant fails to, so a target
    inside the range is always met. The result's drive is the closest to the target among those
    tried. */
DriveSearchResult searchDrive (float startDriveDb, double targetLufs, const std::function<double (float)>& loudnessAt);

/** How a target was met: by drive, or, when even no drive was louder than the target, by the output
    gain after the limiter (peaks stay under the ceiling). */
struct TargetResult
{
    DriveSearchResult search; ///< the drive search; its lufs and passes are the final ones
    float outputDb = 0.0f; ///< the output gain of the result
    bool outputMoved = false;
};

/** The output gain range the correction may use (the parameter's own). */
constexpr float minOutputDb = entryOf (Param::output).start, maxOutputDb = entryOf (Param::output).end;

/** searchDrive, then, for a target under what no drive gives, the output turned down by the
    difference (loudness follows it decibel for decibel) until the target is met. loudnessAt runs
    one pass at a drive and an output gain. */
TargetResult meetTarget (float startDriveDb, float startOutputDb, double targetLufs,
                         const std::function<double (float driveDb, float outputDb)>& loudnessAt);
} // namespace orvan::render
