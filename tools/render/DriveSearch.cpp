#include "DriveSearch.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvan::render
{
namespace
{
    // Loudness gained per decibel of drive: 1 while nothing is limited; guesses never assume less
    // than minSlope, so a nearly flat stretch still reaches the end of the range in one step.
    constexpr double startSlope = 1.0, minSlope = 0.2;
    // A result this close is good enough when the drive grid allows nothing closer.
    constexpr double acceptableLu = 0.1;

    struct Point
    {
        float drive;
        double lufs;
    };

    float onGrid (double drive)
    {
        const double snapped = std::round (drive / searchDriveStepDb) * searchDriveStepDb;
        return (float) std::clamp (snapped, (double) minSearchDriveDb, (double) maxSearchDriveDb);
    }

    /** The slope between the two tried points nearest `from` in drive (startSlope with only one). */
    double slopeNear (const std::vector<Point>& tried, const Point& from)
    {
        const Point* other = nullptr;
        for (const auto& p : tried)
            if (p.drive != from.drive && (other == nullptr || std::abs (p.drive - from.drive) < std::abs (other->drive - from.drive)))
                other = &p;
        if (other == nullptr)
            return startSlope;
        return std::max (minSlope, (from.lufs - other->lufs) / (double) (from.drive - other->drive));
    }
} // namespace

DriveSearchResult searchDrive (float startDriveDb, double targetLufs, const std::function<double (float)>& loudnessAt)
{
    std::vector<Point> tried;
    auto tryDrive = [&] (float drive) {
        for (const auto& p : tried)
            if (p.drive == drive)
                return false;
        tried.push_back ({ drive, loudnessAt (drive) });
        return true;
    };
    auto result = [&] (DriveSearchResult::Outcome outcome, const Point& p) {
        return DriveSearchResult { outcome, p.drive, p.lufs, (int) tried.size() };
    };

    tryDrive (onGrid (startDriveDb));
    for (;;)
    {
        const auto closest = *std::min_element (tried.begin(), tried.end(), [&] (const Point& a, const Point& b) {
            return std::abs (a.lufs - targetLufs) < std::abs (b.lufs - targetLufs);
        });
        const double miss = std::abs (closest.lufs - targetLufs);
        if (miss <= searchToleranceLu)
            return result (DriveSearchResult::Outcome::reached, closest);
        if ((int) tried.size() >= maxSearchPasses)
            return result (miss <= acceptableLu ? DriveSearchResult::Outcome::reached : DriveSearchResult::Outcome::notConverged, closest);

        // The loudest drive still under the target and the quietest one over it.
        const Point* under = nullptr;
        const Point* over = nullptr;
        for (const auto& p : tried)
        {
            if (p.lufs < targetLufs && (under == nullptr || p.drive > under->drive))
                under = &p;
            if (p.lufs > targetLufs && (over == nullptr || p.drive < over->drive))
                over = &p;
        }

        double next = 0.0;
        if (over == nullptr)
        {
            if (under->drive >= maxSearchDriveDb)
                return result (DriveSearchResult::Outcome::outOfReachAbove, *under);
            next = under->drive + (targetLufs - under->lufs) / slopeNear (tried, *under);
        }
        else if (under == nullptr)
        {
            if (over->drive <= minSearchDriveDb)
                return result (DriveSearchResult::Outcome::outOfReachBelow, *over);
            next = over->drive - (over->lufs - targetLufs) / slopeNear (tried, *over);
        }
        else
        {
            // Bracketed: the secant through the two tries nearest the target (the curve bends, so the
            // nearest say most about where it crosses), kept strictly inside the bracket.
            auto byMiss = tried;
            std::sort (byMiss.begin(), byMiss.end(), [&] (const Point& a, const Point& b) {
                return std::abs (a.lufs - targetLufs) < std::abs (b.lufs - targetLufs);
            });
            const auto& a = byMiss[0];
            const auto& b = byMiss[1];
            const double slope = (a.lufs - b.lufs) / (double) (a.drive - b.drive);
            const double secant = slope > 0.0 ? a.drive + (targetLufs - a.lufs) / slope : 0.5 * (under->drive + over->drive);
            next = std::max ((double) under->drive + searchDriveStepDb, std::min ((double) over->drive - searchDriveStepDb, secant));
        }
        if (! tryDrive (onGrid (next))) // the grid allows nothing closer
            return result (miss <= acceptableLu ? DriveSearchResult::Outcome::reached : DriveSearchResult::Outcome::notConverged, closest);
    }
}
} // namespace orvan::render
