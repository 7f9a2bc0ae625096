/*
 * Splits stereo into mid and side, sends the side through one 1500 Hz high shelf whose gain is
 * five times the width in dB, and rebuilds left and right. The shelf's state is kept between
 * blocks.
 */
#include "engine/WidthStage.h"

#include <cmath>

namespace orvan
{
namespace
{
    constexpr double shelfHz = 1500.0;
    constexpr double maxShelfDb = 5.0;
    constexpr float activeThreshold = 0.001f;
    constexpr float redesignStep = 0.0001f;
} // namespace

void WidthStage::prepare (double sr) noexcept
{
    sampleRate = sr;
    reset();
    // A width no caller passes, so the setWidth that follows always designs the shelf.
    cachedWidth = -1.0f;
    setWidth (0.0f);
}

void WidthStage::reset() noexcept
{
    sideShelf.clear();
}

void WidthStage::setWidth (float width) noexcept
{
    if (std::abs (width - cachedWidth) < redesignStep)
        return;
    active = width > activeThreshold;
    cachedWidth = width;
    sideShelf.c = highShelf (shelfHz, maxShelfDb * width, sampleRate);
}

void WidthStage::process (float* left, float* right, int numSamples) noexcept
{
    Biquad shelf = sideShelf; // the state stays in registers for the loop
    for (int i = 0; i < numSamples; ++i)
    {
        const double mid = ((double) left[i] + right[i]) * 0.5;
        // With a 0 dB shelf, mid + side and mid − side give back the input left and right exactly.
        const double side = shelf.process (((double) left[i] - right[i]) * 0.5);
        left[i] = (float) (mid + side);
        right[i] = (float) (mid - side);
    }
    sideShelf = shelf;
}
} // namespace orvan
