/*
 * Runs each channel through a cascade of two crossover all-passes, the low split first and then
 * the high split. prepare designs both stages for the rate and then clears their state.
 * processInPlace runs four sections side by side: both channels of two networks. It hands the
 * sections to QuadBiquad before the block and takes them back after it, so block and per-sample
 * calls can alternate on the same state.
 */
#include "engine/AllPassNetwork.h"

#include "engine/StereoBiquad.h"

namespace orvan
{
void AllPassNetwork::prepare (double sampleRate)
{
    for (int ch = 0; ch < 2; ++ch)
    {
        at150[ch].c = crossoverAllPass (lowSplitHz, sampleRate);
        at3000[ch].c = crossoverAllPass (highSplitHz, sampleRate);
    }
    // Clearing after the design keeps delay state built under other coefficients from feeding the
    // new ones.
    reset();
}

void AllPassNetwork::reset() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        at150[ch].clear();
        at3000[ch].clear();
    }
}

ORVAN_VECTORISED void processInPlace (AllPassNetwork& first, float* firstLeft, float* firstRight, AllPassNetwork& second,
                                      float* secondLeft, float* secondRight, int numSamples) noexcept
{
    const std::array<Biquad*, 4> lows = { &first.at150[0], &first.at150[1], &second.at150[0], &second.at150[1] };
    const std::array<Biquad*, 4> highs = { &first.at3000[0], &first.at3000[1], &second.at3000[0], &second.at3000[1] };
    float* const samples[4] = { firstLeft, firstRight, secondLeft, secondRight };
    QuadBiquad low, high;
    low.load (lows);
    high.load (highs);
    for (int i = 0; i < numSamples; ++i)
    {
        QuadBiquad::Quad x, y, z;
        for (int lane = 0; lane < 4; ++lane)
            x[lane] = samples[lane][i];
        // The low stage runs before the high stage, the same order as the per-sample process, so
        // each lane matches it up to the final float rounding.
        low.process (x, y);
        high.process (y, z);
        for (int lane = 0; lane < 4; ++lane)
            samples[lane][i] = (float) z[lane];
    }
    low.store (lows);
    high.store (highs);
}
} // namespace orvan
