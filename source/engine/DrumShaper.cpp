#include "engine/DrumShaper.h"

#include "engine/DspMath.h"
#include "engine/VectorMath.h"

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
    // A new hit: a quick envelope (0.4 ms up, 10 ms down) 6 dB above a slow one (10 ms up, 50 ms
    // down), whatever `attack` and `release` are. Both smooth the rectified signal, so the noise in
    // the tail of a snare, a clap or a hat, whose peaks come and go within a millisecond, does not
    // reach the margin; a hit, which lifts the level for longer than the slow rise, does. The quick
    // envelope needs a millisecond to get there, so a single sample that far above the slow one
    // already lets the tail gain go: a hit's attack never takes the previous tail's gain, and a
    // noise peak costs the tail only the samples it lasts.
    constexpr float onsetRatio = 2.0f;
    constexpr float onsetFastReleaseMs = 10.0f;
    constexpr float onsetSlowAttackMs = 10.0f, onsetSlowReleaseMs = 50.0f;
    // Steps of the gains' followers at 48 kHz (made times at other rates): the gains follow their
    // targets over 12.5 samples (0.26 ms), and the tail gain is gone within a few samples of a hit.
    constexpr double gainSmoothingAt48k = 1.0 / 12.5;
    constexpr double onsetReleaseAt48k = 0.5;
    constexpr float settledGain = 1e-6f;

    float msCoefficient (double ms, double sampleRate)
    {
        return (float) std::exp (-1.0 / (ms * sampleRate * 0.001));
    }

} // namespace

void DrumShaper::prepare (double sr) noexcept
{
    sampleRate = sr;
    gainSmoothing = (float) stepAtRate (gainSmoothingAt48k, sr);
    onsetRelease = (float) stepAtRate (onsetReleaseAt48k, sr);
    reset();
}

void DrumShaper::reset() noexcept
{
    fast = slow = sustainShort = sustainLong = onsetFast = onsetSlow = 0.0f;
    gain = bodyGain = 1.0f;
}

void DrumShaper::setParameters (float punchDb, float bodyDb, float attackMs, float releaseMs) noexcept
{
    fastAttackCoeff = (float) std::exp (-1.0 / (sampleRate * (double) fastAttackMs * 0.001));
    slowAttackCoeff = msCoefficient (std::max (attackMs, minAttackMs), sampleRate);
    const float release = std::max (releaseMs, minReleaseMs);
    releaseCoeff = msCoefficient (release, sampleRate);
    shortReleaseCoeff = msCoefficient (release * sustainShortRatio, sampleRate);
    longReleaseCoeff = msCoefficient (release * sustainLongRatio, sampleRate);
    onsetFastReleaseCoeff = msCoefficient (onsetFastReleaseMs, sampleRate);
    onsetSlowAttackCoeff = msCoefficient (onsetSlowAttackMs, sampleRate);
    onsetSlowReleaseCoeff = msCoefficient (onsetSlowReleaseMs, sampleRate);
    punch = punchDb;
    body = bodyDb;
}

float DrumShaper::gainDb (float transientLeadDb, float sustainLeadDb, float punchDb, float bodyDb) noexcept
{
    // Both parts computed, then chosen: selects, so that the loop over a chunk vectorises.
    const float punchPart = std::min (transientLeadDb / fullEffectDb, 1.0f) * punchDb;
    const float bodyPart = std::min (-sustainLeadDb / fullEffectDb, 1.0f) * bodyDb;
    const bool tail = (bodyDb != 0.0f) & (sustainLeadDb < 0.0f);
    return (transientLeadDb > 0.0f ? punchPart : 0.0f) + (tail ? bodyPart : 0.0f);
}

void DrumShaper::process (const float* inL, const float* inR, float* gains, int numSamples) noexcept
{
    Chunk c;
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int count = std::min (chunk, numSamples - start);
        followEnvelopes (inL + start, inR + start, count, c);
        computeTargets (count, c);
        smoothGains (c, gains + start, count);
    }
}

void DrumShaper::followEnvelopes (const float* inL, const float* inR, int count, Chunk& c) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const float x = std::max (std::abs (inL[i]), std::abs (inR[i]));
        onsetFast = follow (onsetFast, x, fastAttackCoeff, onsetFastReleaseCoeff);
        onsetSlow = follow (onsetSlow, x, onsetSlowAttackCoeff, onsetSlowReleaseCoeff);
        const bool newHit = onsetFast > onsetSlow * onsetRatio;
        c.attack[i] = newHit || x > onsetSlow * onsetRatio;
        fast = follow (fast, x, fastAttackCoeff, releaseCoeff);
        slow = follow (slow, x, slowAttackCoeff, releaseCoeff);
        // Only a positive lead changes the gain.
        c.transientRatio[i] = fast > slow && slow > envelopeFloor ? fast / slow : 1.0f;

        sustainShort = follow (sustainShort, x, fastAttackCoeff, shortReleaseCoeff);
        sustainLong = follow (sustainLong, x, fastAttackCoeff, longReleaseCoeff);
        // At a new hit the sustain pair starts again from this hit (the long envelope would otherwise
        // still hold the previous one).
        if (newHit)
            sustainLong = sustainShort;
        // Only a negative lead shapes the tail.
        const bool tailFalling = body != 0.0f && sustainShort < sustainLong && sustainShort > envelopeFloor;
        c.sustainRatio[i] = tailFalling ? sustainShort / sustainLong : 1.0f;
    }
}

// Logarithms and powers for the whole chunk at once (a ratio of 1 gives exactly 0 dB, a gain of exactly 1).
ORVAN_VECTORISED void DrumShaper::computeTargets (int count, Chunk& c) const noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const float transientLead = vectormath::gainToDb (c.transientRatio[i]);
        const float sustainLead = vectormath::gainToDb (c.sustainRatio[i]);
        c.punchTarget[i] = vectormath::dbToGain (gainDb (transientLead, 0.0f, punch, 0.0f));
        c.bodyTarget[i] = vectormath::dbToGain (gainDb (0.0f, sustainLead, 0.0f, body)); // exactly 1 while body is 0
    }
}

void DrumShaper::smoothGains (const Chunk& c, float* gains, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        gain += (c.punchTarget[i] - gain) * gainSmoothing;
        // The previous tail's gain lets go at once at a hit: a tail gain that ran on into the attack
        // would lift or dip every hit of a loop after the first.
        if (c.attack[i])
            bodyGain += (1.0f - bodyGain) * onsetRelease;
        else
        {
            bodyGain += (c.bodyTarget[i] - bodyGain) * gainSmoothing;
            if (body == 0.0f && std::abs (bodyGain - 1.0f) < settledGain)
                bodyGain = 1.0f; // exactly the transient shaper once body is off
        }
        gains[i] = gain * bodyGain;
    }
}
} // namespace orvan
