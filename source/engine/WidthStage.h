#pragma once

#include "engine/Biquad.h"

namespace orvan
{
/** Widens the highs: a 1500 Hz high shelf of up to +5 dB on the side signal. */
class WidthStage
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** Per block; width 0..1. Redesigns only when it moved by 0.0001 or more. */
    void setWidth (float width) noexcept;

    bool isActive() const noexcept { return active; }

    /** A block in place. */
    void process (float* left, float* right, int numSamples) noexcept;
    void process (float& left, float& right) noexcept { process (&left, &right, 1); }

private:
    double sampleRate = 48000.0;
    Biquad sideShelf;
    float cachedWidth = -1.0f;
    bool active = false;
};
} // namespace orvan
