#pragma once

#include <algorithm>
#include <cmath>

namespace orvan
{
/** The zeroth-order modified Bessel function of the first kind, by its power series to j = 24
    (converged to double precision for the window shapes used here, beta up to 10). */
inline double besselI0 (double x) noexcept
{
    double sum = 0.0, term = 1.0; // term = (x/2)^j / j!
    for (int j = 0; j <= 24; ++j)
    {
        if (j > 0)
            term *= (x / 2.0) / j;
        sum += term * term;
    }
    return sum;
}

/** The Kaiser window at r, -1..1 across the window. */
inline double kaiserWindow (double r, double beta) noexcept
{
    return besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (beta);
}

/** Kaiser's formulas for a windowed-sinc low-pass: the window's shape for a stopband attenuation
    in dB, and the length for that attenuation over a transition in cycles per sample. */
inline double kaiserBeta (double stopbandDb) noexcept
{
    return 0.1102 * (stopbandDb - 8.7);
}

inline int kaiserLength (double stopbandDb, double transitionCycles) noexcept
{
    return (int) std::ceil ((stopbandDb - 7.95) / (14.36 * transitionCycles)) + 1;
}
} // namespace orvan
