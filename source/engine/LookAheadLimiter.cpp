#include "engine/LookAheadLimiter.h"

#include "engine/DspMath.h"

#include <algorithm>
#include <cmath>

namespace orvan
{
namespace
{
    constexpr double fastReleaseSeconds = 0.030;
    constexpr double slowReleaseSeconds = 0.350;
    constexpr double followerSeconds = 0.800;
} // namespace

void LookAheadLimiter::prepare (double sampleRate)
{
    length = lookAheadLength (sampleRate);
    holdSamples = holdLength (sampleRate);

    ring.assign (2 * ringFrames, 0.0f);
    gainAverage.prepare (length, 1.0f);
    requiredGains.prepare (holdSamples);

    fastRelease = onePoleCoefficient (fastReleaseSeconds, sampleRate);
    slowRelease = onePoleCoefficient (slowReleaseSeconds, sampleRate);
    followerCoeff = onePoleCoefficient (followerSeconds, sampleRate);
    reset();
}

void LookAheadLimiter::reset() noexcept
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    gainAverage.reset (1.0f);
    requiredGains.reset();
    envelope = follower = lastAppliedGain = 1.0f;
    writeFrame = 0;
}

void LookAheadLimiter::process (float& left, float& right, float threshold, bool limiting) noexcept
{
    ring[(size_t) (2 * writeFrame)] = left;
    ring[(size_t) (2 * writeFrame + 1)] = right;

    float required = 1.0f;
    if (limiting)
    {
        const float p = std::max (std::abs (left), std::abs (right));
        if (p > threshold)
            required = threshold / p;
    }

    const float windowMin = requiredGains.push (required);
    if (envelope > windowMin)
        envelope = windowMin;
    else
        envelope = windowMin + (envelope - windowMin) * (follower > envelope ? fastRelease : slowRelease);
    follower = (1.0f - followerCoeff) * envelope + followerCoeff * follower;

    lastAppliedGain = gainAverage.push (envelope);

    const int outFrame = (writeFrame - (length - 1)) & (ringFrames - 1);
    left = ring[(size_t) (2 * outFrame)] * lastAppliedGain;
    right = ring[(size_t) (2 * outFrame + 1)] * lastAppliedGain;

    writeFrame = (writeFrame + 1) & (ringFrames - 1);
}
} // namespace orvan
