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

    /** A block, from the raw input pair: gains[i] is the smoothed gain (punch times body) for sample i. */
    void process (const float* inL, const float* inR, float* gains, int numSamples) noexcept;

    /** One sample. */
    float process (float inL, float inR) noexcept
    {
        float g;
        process (&inL, &inR, &g, 1);
        return g;
    }

    /** The gain law in dB: punch while the fast envelope leads the slow one (full at a 6 dB lead),
        body while the short-release envelope trails the long-release one (full at 6 dB). Punch and
        body are smoothed apart: body lets go at once when a new hit starts. */
    static float gainDb (float transientLeadDb, float sustainLeadDb, float punchDb, float bodyDb) noexcept;

private:
    static constexpr int chunk = 64; // samples whose gain laws are worked out side by side

    struct Chunk
    {
        float transientRatio[chunk], sustainRatio[chunk]; // fast over slow, short over long; 1 where no gain follows
        float punchTarget[chunk], bodyTarget[chunk];
        bool attack[chunk]; // a new hit or what may be its attack: the tail gain lets go
    };
    void followEnvelopes (const float* inL, const float* inR, int count, Chunk& c) noexcept;
    void computeTargets (int count, Chunk& c) const noexcept;
    void smoothGains (const Chunk& c, float* gains, int count) noexcept;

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
    float gainSmoothing = 0.08f, onsetRelease = 0.5f; // the gains' follower steps per sample
    float gain = 1.0f, bodyGain = 1.0f;
};
} // namespace orvan
