#pragma once

#include <algorithm>

namespace orvan::fir
{
/** sums[i] = sum over j of x[i + j] × taps[j] (the taps reversed), for a run of consecutive outputs:
    independent sums side by side, which the compiler vectorises. */
template <int runLength>
inline void run (const float* x, const float* taps, int length, float* sums) noexcept
{
    float acc[runLength] {};
    for (int j = 0; j < length; ++j)
    {
        const float c = taps[j];
        const float* in = x + j;
        for (int lane = 0; lane < runLength; ++lane)
            acc[lane] += in[lane] * c;
    }
    std::copy (acc, acc + runLength, sums);
}

/** The same for symmetric taps, adding each mirrored pair of inputs before one multiplication. */
template <int runLength>
inline void symmetricRun (const float* x, const float* taps, int length, float* sums) noexcept
{
    float acc[runLength] {};
    const int pairs = length / 2;
    for (int j = 0; j < pairs; ++j)
    {
        const float c = taps[j];
        const float* older = x + j;
        const float* newer = x + length - 1 - j;
        for (int lane = 0; lane < runLength; ++lane)
            acc[lane] += (older[lane] + newer[lane]) * c;
    }
    if (length % 2 == 1)
    {
        const float c = taps[pairs];
        const float* middle = x + pairs;
        for (int lane = 0; lane < runLength; ++lane)
            acc[lane] += middle[lane] * c;
    }
    std::copy (acc, acc + runLength, sums);
}
} // namespace orvan::fir
