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
};

/** Two networks over their own pairs in place, side by side: each result is the per-sample form's,
    rounded to float. */
void processInPlace (AllPassNetwork& first, float* firstLeft, float* firstRight, AllPassNetwork& second,
                     float* secondLeft, float* secondRight, int numSamples) noexcept;
} // namespace orvan
