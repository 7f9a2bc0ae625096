#include "engine/DrumShaper.h"

#include "engine/DspMath.h"

#include <algorithm>
#include <cmath>

namespace orvan
{
namespace
{
    constexpr float fastAttackMs = 0.4f;
    constexpr float minAttackMs = 0.5f;
    constexpr float minReleaseMs = 5.0f;
    // The sustain pair's releases, relative to `release`: the short one tracks a decaying tail closely,
    // the long one holds the level of the hit.
    constexpr float sustainShortRatio = 0.5f;
    constexpr float sustainLongRatio = 8.0f;
    constexpr float envelopeFloor = 1e-5f;
    constexpr float fullEffectDb = 6.0f;
    constexpr float gainSmoothing = 0.08f;

    float msCoefficient (double ms, double sampleRate)
    {
        return (float) std::exp (-1.0 / (ms * sampleRate * 0.001));
    }

    /** How many dB envelope a lies above envelope b (negative when below). */
    float leadDb (float a, float b) noexcept { return 20.0f * std::log10 (a / b); }
} // namespace

void DrumShaper::prepare (double sr) noexcept
{
    sampleRate = sr;
    fast = slow = sustainShort = sustainLong = 0.0f;
    gain = 1.0f;
}

void DrumShaper::setParameters (float punchDb, float bodyDb, float attackMs, float releaseMs) noexcept
{
    fastAttackCoeff = (float) std::exp (-1.0 / (sampleRate * (double) fastAttackMs * 0.001));
    slowAttackCoeff = msCoefficient (std::max (attackMs, minAttackMs), sampleRate);
    const float release = std::max (releaseMs, minReleaseMs);
    releaseCoeff = msCoefficient (release, sampleRate);
    shortReleaseCoeff = msCoefficient (release * sustainShortRatio, sampleRate);
    longReleaseCoeff = msCoefficient (release * sustainLongRatio, sampleRate);
    punch = punchDb;
    body = bodyDb;
}

float DrumShaper::gainDb (float transientLeadDb, float sustainLeadDb, float punchDb, float bodyDb) noexcept
{
    float db = 0.0f;
    if (transientLeadDb > 0.0f)
        db = std::min (transientLeadDb / fullEffectDb, 1.0f) * punchDb;
    if (bodyDb != 0.0f && sustainLeadDb < 0.0f)
        db += std::min (-sustainLeadDb / fullEffectDb, 1.0f) * bodyDb;
    return db;
}

float DrumShaper::process (float inL, float inR) noexcept
{
    const float x = std::max (std::abs (inL), std::abs (inR));
    fast = follow (fast, x, fastAttackCoeff, releaseCoeff);
    slow = follow (slow, x, slowAttackCoeff, releaseCoeff);
    sustainShort = follow (sustainShort, x, fastAttackCoeff, shortReleaseCoeff);
    sustainLong = follow (sustainLong, x, fastAttackCoeff, longReleaseCoeff);

    const float transientLead = fast > envelopeFloor && slow > envelopeFloor ? leadDb (fast, slow) : 0.0f;
    const float sustainLead = body != 0.0f && sustainShort > envelopeFloor && sustainLong > envelopeFloor
                                  ? leadDb (sustainShort, sustainLong)
                                  : 0.0f;
    gain += (dbToGain (gainDb (transientLead, sustainLead, punch, body)) - gain) * gainSmoothing;
    return gain;
}
} // namespace orvan
