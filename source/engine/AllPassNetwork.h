#pragma once

#include "engine/Biquad.h"

namespace orvan
{
/** Crossover all-pass at 150 Hz and 3000 Hz: the phase of the three-band split's summed output. */
struct AllPassNetwork
{
    Biquad at150[2], at3000[2];

    void prepare (double sampleRate);
    void reset() noexcept;

    double process (int channel, double x) noexcept { return at3000[channel].process (at150[channel].process (x)); }

    /** A block of both channels, each result rounded to float as the per-sample form's callers do. */
    void process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples) noexcept;
};

/** Two networks over their own pairs in place, side by side: the same samples as one after the other. */
void processInPlace (AllPassNetwork& first, float* firstLeft, float* firstRight, AllPassNetwork& second,
                     float* secondLeft, float* secondRight, int numSamples) noexcept;
} // namespace orvan
