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
    constexpr int maxOutputCorrections = 3;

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

    /** The tries so far and what they say about where the target lies. */
    class Search
    {
    public:
        Search (double target, const std::function<double (float)>& measure) : targetLufs (target), loudnessAt (measure) {}

        /** False when the drive was tried before (the grid allows nothing new there). */
        bool tryDrive (float drive)
        {
            for (const auto& p : tried)
                if (p.drive == drive)
                    return false;
            tried.push_back ({ drive, loudnessAt (drive) });
            return true;
        }

        double missOf (const Point& p) const { return std::abs (p.lufs - targetLufs); }

        const Point& closest() const
        {
            return *std::min_element (tried.begin(), tried.end(), [&] (const Point& a, const Point& b) { return missOf (a) < missOf (b); });
        }

        /** The loudest drive still under the target, and the quietest one over it (null when none). */
        const Point* under() const
        {
            const Point* best = nullptr;
            for (const auto& p : tried)
                if (p.lufs < targetLufs && (best == nullptr || p.drive > best->drive))
                    best = &p;
            return best;
        }
        const Point* over() const
        {
            const Point* best = nullptr;
            for (const auto& p : tried)
                if (p.lufs > targetLufs && (best == nullptr || p.drive < best->drive))
                    best = &p;
            return best;
        }

        DriveSearchResult result (DriveSearchResult::Outcome outcome, const Point& p) const
        {
            return { outcome, p.drive, p.lufs, (int) tried.size() };
        }

        /** The closest try: reached when it is within what the grid allows. */
        DriveSearchResult closestResult() const
        {
            const auto& best = closest();
            return result (missOf (best) <= acceptableMissLu ? DriveSearchResult::Outcome::reached : DriveSearchResult::Outcome::notConverged,
                           best);
        }

        const std::vector<Point>& points() const { return tried; }
        const double targetLufs;

    private:
        const std::function<double (float)>& loudnessAt;
        std::vector<Point> tried;
    };

    /** The next guess while the target lies on one side of every try: from the nearest try along
        the local slope, or the end of the range once guessing has had its passes. */
    float guessOutside (const Search& s, const Point& nearest, bool wantLouder)
    {
        if ((int) s.points().size() >= maxBracketPasses)
            return wantLouder ? maxSearchDriveDb : minSearchDriveDb;
        return onGrid (nearest.drive + (s.targetLufs - nearest.lufs) / slopeNear (s.points(), nearest));
    }

    /** The next guess inside the bracket: the secant through the two tries nearest the target (the
        curve bends, so the nearest say most about where it crosses), or the bracket's middle when
        the last guess did not halve it (secants alone can crawl along one end of a bend). */
    float guessInside (const Search& s, const Point& under, const Point& over, bool bisect)
    {
        const double mid = 0.5 * ((double) under.drive + over.drive);
        double next = mid;
        if (! bisect)
        {
            auto byMiss = s.points();
            std::sort (byMiss.begin(), byMiss.end(), [&] (const Point& a, const Point& b) { return s.missOf (a) < s.missOf (b); });
            const auto& a = byMiss[0];
            const auto& b = byMiss[1];
            const double slope = (a.lufs - b.lufs) / (double) (a.drive - b.drive);
            next = slope > 0.0 ? a.drive + (s.targetLufs - a.lufs) / slope : mid;
        }
        next = std::clamp (next, (double) under.drive + searchDriveStepDb, (double) over.drive - searchDriveStepDb);
        return onGrid (next);
    }
} // namespace

DriveSearchResult searchDrive (float startDriveDb, double targetLufs, const std::function<double (float)>& loudnessAt)
{
    Search s (targetLufs, loudnessAt);
    s.tryDrive (onGrid (startDriveDb));
    float lastWidth = 0.0f; // the bracket's width at the last guess inside it; 0 before any
    for (;;)
    {
        if (s.missOf (s.closest()) <= searchToleranceLu)
            return s.result (DriveSearchResult::Outcome::reached, s.closest());
        if ((int) s.points().size() >= maxSearchPasses)
            return s.closestResult();

        const auto* under = s.under();
        const auto* over = s.over();
        float next = 0.0f;
        if (over == nullptr)
        {
            if (under->drive >= maxSearchDriveDb)
                return s.result (DriveSearchResult::Outcome::outOfReachAbove, *under);
            next = guessOutside (s, *under, true);
        }
        else if (under == nullptr)
        {
            if (over->drive <= minSearchDriveDb)
                return s.result (DriveSearchResult::Outcome::outOfReachBelow, *over);
            next = guessOutside (s, *over, false);
        }
        else
        {
            const float width = over->drive - under->drive;
            if (width <= searchDriveStepDb + 1e-4f) // no grid point left between them
                return s.closestResult();
            const bool lastDidNotHalve = lastWidth > 0.0f && width > 0.5f * lastWidth;
            lastWidth = width;
            next = guessInside (s, *under, *over, lastDidNotHalve);
        }
        if (! s.tryDrive (next))
            return s.closestResult();
    }
}

TargetResult meetTarget (float startDriveDb, float startOutputDb, double targetLufs,
                         const std::function<double (float, float)>& loudnessAt)
{
    TargetResult best;
    best.outputDb = startOutputDb;
    best.search = searchDrive (startDriveDb, targetLufs, [&] (float drive) { return loudnessAt (drive, startOutputDb); });
    if (best.search.outcome != DriveSearchResult::Outcome::outOfReachBelow)
        return best;

    // Even no drive is too loud: the output gain after the limiter moves loudness dB for dB.
    auto missOf = [&] (double lufs) { return std::abs (lufs - targetLufs); };
    float output = startOutputDb;
    double lufs = best.search.lufs;
    for (int i = 0; i < maxOutputCorrections && missOf (lufs) > searchToleranceLu; ++i)
    {
        const double wanted = std::round ((output + targetLufs - lufs) * 100.0) / 100.0;
        if (wanted < minOutputDb)
            break;
        output = (float) wanted;
        lufs = loudnessAt (minSearchDriveDb, output);
        ++best.search.passes;
        if (! best.outputMoved || missOf (lufs) < missOf (best.search.lufs))
        {
            best.outputMoved = true;
            best.outputDb = output;
            best.search.lufs = lufs;
        }
    }
    if (best.outputMoved && missOf (best.search.lufs) <= acceptableMissLu)
        best.search.outcome = DriveSearchResult::Outcome::reached;
    return best;
}
} // namespace orvan::render
