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
    averageRing.assign ((size_t) length, 1.0f);
    averageSum = length;
    queue.assign ((size_t) holdSamples + 2, Entry { 0, 1.0f });
    queueHead = queueCount = 0;

    fastRelease = onePoleCoefficient (fastReleaseSeconds, sampleRate);
    slowRelease = onePoleCoefficient (slowReleaseSeconds, sampleRate);
    followerCoeff = onePoleCoefficient (followerSeconds, sampleRate);
    envelope = follower = lastAppliedGain = 1.0f;
    counter = 0;
    writeFrame = averageSlot = 0;
}

float LookAheadLimiter::pushRequiredGain (float required) noexcept
{
    const int size = (int) queue.size();
    auto slot = [size] (int i) { return (size_t) (i >= size ? i - size : i); }; // i < 2 * size
    while (queueCount > 0 && queue[slot (queueHead + queueCount - 1)].gain >= required)
        --queueCount;
    queue[slot (queueHead + queueCount)] = { counter, required };
    ++queueCount;
    while (queueCount > 0 && queue[(size_t) queueHead].index <= counter - holdSamples)
    {
        queueHead = (int) slot (queueHead + 1);
        --queueCount;
    }
    return queue[(size_t) queueHead].gain;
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

    const float windowMin = pushRequiredGain (required);
    if (envelope > windowMin)
        envelope = windowMin;
    else
        envelope = windowMin + (envelope - windowMin) * (follower > envelope ? fastRelease : slowRelease);
    follower = (1.0f - followerCoeff) * envelope + followerCoeff * follower;

    averageSum += envelope - averageRing[(size_t) averageSlot];
    averageRing[(size_t) averageSlot] = envelope;
    lastAppliedGain = (float) (averageSum / length);

    const int outFrame = (writeFrame - (length - 1)) & (ringFrames - 1);
    left = ring[(size_t) (2 * outFrame)] * lastAppliedGain;
    right = ring[(size_t) (2 * outFrame + 1)] * lastAppliedGain;

    ++counter;
    writeFrame = (writeFrame + 1) & (ringFrames - 1);
    if (++averageSlot == length)
        averageSlot = 0;
}
} // namespace orvan
