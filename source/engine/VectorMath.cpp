/*
 * Finds the largest absolute value in a float array: eight lanes at a time, then the leftover
 * values one by one.
 */
#include "engine/VectorMath.h"

namespace orvan::vectormath
{
ORVAN_VECTORISED float peakMagnitude (const float* x, int count) noexcept
{
    Lanes lanes {};
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        Lanes v;
        load (v, x + i);
        keepLarger (lanes, v);
    }
    float peak = 0.0f;
    for (int lane = 0; lane < 8; ++lane)
        peak = peak < lanes[lane] ? lanes[lane] : peak;
    // The fewer than eight values past the last full group of eight.
    for (; i < count; ++i)
    {
        const float size = x[i] < 0.0f ? -x[i] : x[i];
        peak = peak < size ? size : peak;
    }
    return peak;
}
} // namespace orvan::vectormath
