#pragma once

#include <algorithm>
#include <cmath>

namespace orvan
{
/** Decibels to linear gain in single precision; -100 dB or less is silence. */
inline float dbToGain (float db) noexcept
{
    if (db == 0.0f)
        return 1.0f; // what pow gives, without the call: per-sample callers are mostly at 0 dB
    return db <= -100.0f ? 0.0f : std::pow (10.0f, db * 0.05f);
}

/** Linear gain to decibels, never below -100 dB (silence included). */
inline float gainToDb (float gain) noexcept
{
    return gain > 0.0f ? std::max (20.0f * std::log10 (gain), -100.0f) : -100.0f;
}

/** How long a parameter's linear smoother takes to reach a new value. */
constexpr double parameterRampSeconds = 0.03;

/** Coefficient of a one-pole smoother with time constant tau (computed in double). */
inline float onePoleCoefficient (double tauSeconds, double sampleRate) noexcept
{
    return (float) std::exp (-1.0 / (tauSeconds * sampleRate));
}

/** Coefficient of a one-pole average whose time constant is a number of samples. */
constexpr double perSampleKeep (double timeConstantSamples) noexcept
{
    return 1.0 - 1.0 / timeConstantSamples;
}

/** The rate at which the per-sample constants below were tuned. */
constexpr double tuningRate = 48000.0;

/** A per-sample keep factor that was tuned at tuningRate, made a time: the same decay per second
    at any rate, and exactly the tuned factor at tuningRate. */
inline double keepAtRate (double keepAtTuningRate, double sampleRate) noexcept
{
    return std::pow (keepAtTuningRate, tuningRate / sampleRate);
}

/** The step of a one-pole follower (x += (target - x) * step) tuned at tuningRate, at another rate. */
inline double stepAtRate (double stepAtTuningRate, double sampleRate) noexcept
{
    return 1.0 - keepAtRate (1.0 - stepAtTuningRate, sampleRate);
}

/** Nearest integer with halves rounded away from zero. */
inline int roundHalfAway (double x) noexcept
{
    return (int) std::round (x);
}

constexpr int maxLookAheadLength = 1024;

/** Look-ahead length L: 5 ms, kept between 16 and maxLookAheadLength samples. */
inline int lookAheadLength (double sampleRate) noexcept
{
    const int l = roundHalfAway (0.005 * sampleRate);
    return l < 16 ? 16 : (l > maxLookAheadLength ? maxLookAheadLength : l);
}

/** Hold length W of the look-ahead limiter: L plus 2 ms. */
inline int holdLength (double sampleRate) noexcept
{
    return lookAheadLength (sampleRate) + roundHalfAway (0.002 * sampleRate);
}

inline bool isOn (float value) noexcept { return value > 0.5f; }
inline int choiceIndex (float value) noexcept { return (int) value; }
} // namespace orvan
