#pragma once

namespace orvan
{
/** "Modo Drums" transient shaper: a stereo-linked gain that lifts or lowers the attack of each hit
    (punch) and its decaying tail (body). The gain multiplies the drive gain. */
class DrumShaper
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** Per block, whether or not the shaper runs. Times in ms, amounts in dB. */
    void setParameters (float punchDb, float bodyDb, float attackMs, float releaseMs) noexcept;

    /** Per sample, from the raw input pair; returns the smoothed gain (punch times body). */
    float process (float inL, float inR) noexcept;

    /** The gain law in dB: punch while the fast envelope leads the slow one (full at a 6 dB lead),
        body while the short-release envelope trails the long-release one (full at 6 dB). Punch and
        body are smoothed apart: body lets go at once when a new hit starts. */
    static float gainDb (float transientLeadDb, float sustainLeadDb, float punchDb, float bodyDb) noexcept;

private:
    float bodyGainFor (float x, bool newHit, bool mayBeAttack) noexcept;

    static float follow (float envelope, float x, float riseCoeff, float fallCoeff) noexcept
    {
        return (envelope - x) * (x > envelope ? riseCoeff : fallCoeff) + x;
    }

    double sampleRate = 48000.0;
    // Transient pair: a fast and a slow attack sharing one release; the lead of the fast one is punch.
    float fast = 0.0f, slow = 0.0f;
    // Sustain pair: the same fast attack with a short and a long release; on a decaying tail the
    // short one falls below the long one, and that gap is body.
    float sustainShort = 0.0f, sustainLong = 0.0f;
    // Onset detector: a quick and a slow envelope with times of their own.
    float onsetFast = 0.0f, onsetSlow = 0.0f;
    float onsetFastReleaseCoeff = 0.0f, onsetSlowAttackCoeff = 0.0f, onsetSlowReleaseCoeff = 0.0f;
    float fastAttackCoeff = 0.0f, slowAttackCoeff = 0.0f, releaseCoeff = 0.0f;
    float shortReleaseCoeff = 0.0f, longReleaseCoeff = 0.0f;
    float punch = 0.0f, body = 0.0f;
    float gain = 1.0f, bodyGain = 1.0f;
};
} // namespace orvan
