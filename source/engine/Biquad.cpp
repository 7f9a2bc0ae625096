/*
 * Designs normalised second-order sections and evaluates their magnitude response. Each design
 * divides its coefficients by a0, so the section's own a0 is 1. Each design takes its angle from
 * designOmega, while magnitudeDb uses the plain angle. The low- and high-pass designs share one
 * routine that takes the divisor of sin(w). The crossover all-pass reuses the Butterworth
 * low-pass's denominator.
 */
#include "engine/Biquad.h"


#include <algorithm>
#include <cmath>

namespace orvan
{
namespace
{
    constexpr double pi = 3.14159265358979323846;

    double omega (double freqHz, double sampleRate) { return 2.0 * pi * freqHz / sampleRate; }

    // At low sample rates a design frequency can reach Nyquist, where the formulas' poles leave the
    // unit circle. Only such designs move; every design below Nyquist is the formula's own.
    double designOmega (double freqHz, double sampleRate)
    {
        // Example at a rate of 8000 Hz: a 4000 Hz design is not below 4000, so it is made at 0.45
        // × 8000 = 3600 Hz. A 3999 Hz design keeps its own frequency.
        return omega (freqHz < 0.5 * sampleRate ? freqHz : maxDesignFraction * sampleRate, sampleRate);
    }

    BiquadCoefficients secondOrderPass (double freqHz, double sampleRate, double qDivisor, bool highPass)
    {
        const double w = designOmega (freqHz, sampleRate);
        const double cw = std::cos (w);
        // qDivisor is 2Q. A divisor of sqrt 2 gives the Butterworth Q of 1/sqrt 2, and
        // lowPassSection passes 2q.
        const double alpha = std::sin (w) / qDivisor;
        // d is the unnormalised a0, and every coefficient is divided by it because Biquad::process
        // assumes a0 = 1.
        const double d = 1.0 + alpha;

        BiquadCoefficients c;
        if (highPass)
        {
            // The high-pass numerator is (1 + cos w)/2 × (1, −2, 1), a double zero at z = 1 that
            // removes DC.
            c.b0 = c.b2 = (1.0 + cw) / 2.0 / d;
            c.b1 = -(1.0 + cw) / d;
        }
        else
        {
            c.b0 = c.b2 = (1.0 - cw) / 2.0 / d;
            c.b1 = (1.0 - cw) / d;
        }
        c.a1 = -2.0 * cw / d;
        c.a2 = (1.0 - alpha) / d;
        return c;
    }
} // namespace

BiquadCoefficients butterworthLowPass (double freqHz, double sampleRate)
{
    return secondOrderPass (freqHz, sampleRate, std::sqrt (2.0), false);
}

BiquadCoefficients lowPassSection (double freqHz, double q, double sampleRate)
{
    return secondOrderPass (freqHz, sampleRate, 2.0 * q, false);
}

BiquadCoefficients butterworthHighPass (double freqHz, double sampleRate)
{
    return secondOrderPass (freqHz, sampleRate, std::sqrt (2.0), true);
}

BiquadCoefficients exciterHighPass (double freqHz, double sampleRate)
{
    return secondOrderPass (freqHz, sampleRate, 1.4142, true);
}

BiquadCoefficients lowShelf (double freqHz, double gainDb, double sampleRate)
{
    // a is the square root of the linear gain: +12 dB gives a = 10^0.3 ≈ 2.0.
    const double a = std::pow (10.0, gainDb / 40.0);
    const double w = designOmega (freqHz, sampleRate);
    const double cw = std::cos (w);
    // beta is 2·sqrt(a)·alpha, with alpha taken at Q = 1/sqrt 2 (sin w / sqrt 2), which fixes the
    // shelf slope.
    const double beta = 2.0 * std::sqrt (a) * std::sin (w) / std::sqrt (2.0);
    const double a0 = (a + 1.0) + (a - 1.0) * cw + beta;

    BiquadCoefficients c;
    c.b0 = a * ((a + 1.0) - (a - 1.0) * cw + beta) / a0;
    c.b1 = 2.0 * a * ((a - 1.0) - (a + 1.0) * cw) / a0;
    c.b2 = a * ((a + 1.0) - (a - 1.0) * cw - beta) / a0;
    c.a1 = -2.0 * ((a - 1.0) + (a + 1.0) * cw) / a0;
    c.a2 = ((a + 1.0) + (a - 1.0) * cw - beta) / a0;
    return c;
}

BiquadCoefficients highShelf (double freqHz, double gainDb, double sampleRate)
{
    const double a = std::pow (10.0, gainDb / 40.0);
    const double w = designOmega (freqHz, sampleRate);
    const double cw = std::cos (w);
    const double beta = 2.0 * std::sqrt (a) * std::sin (w) / std::sqrt (2.0);
    const double a0 = (a + 1.0) - (a - 1.0) * cw + beta;

    BiquadCoefficients c;
    c.b0 = a * ((a + 1.0) + (a - 1.0) * cw + beta) / a0;
    c.b1 = -2.0 * a * ((a - 1.0) + (a + 1.0) * cw) / a0;
    c.b2 = a * ((a + 1.0) + (a - 1.0) * cw - beta) / a0;
    c.a1 = 2.0 * ((a - 1.0) - (a + 1.0) * cw) / a0;
    c.a2 = ((a + 1.0) - (a - 1.0) * cw - beta) / a0;
    return c;
}

BiquadCoefficients peakFilter (double freqHz, double gainDb, double q, double sampleRate)
{
    const double a = std::pow (10.0, gainDb / 40.0);
    const double w = designOmega (freqHz, sampleRate);
    const double alpha = std::sin (w) / (2.0 * q);
    // At 0 dB a is 1, so b0 = 1, b1 = a1 and b2 = a2, and the section passes its input unchanged.
    const double a0 = 1.0 + alpha / a;

    BiquadCoefficients c;
    c.b0 = (1.0 + alpha * a) / a0;
    c.b1 = c.a1 = -2.0 * std::cos (w) / a0;
    c.b2 = (1.0 - alpha * a) / a0;
    c.a2 = (1.0 - alpha / a) / a0;
    return c;
}

double magnitudeDb (const BiquadCoefficients& c, double freqHz, double sampleRate)
{
    // Uses the requested frequency rather than designOmega, so a plot shows the design's actual
    // response there even when the design was moved below Nyquist.
    const double w = omega (freqHz, sampleRate);
    // H(e^jw) with z^-1 = e^-jw
    const double c1 = std::cos (w), s1 = std::sin (w), c2 = std::cos (2.0 * w), s2 = std::sin (2.0 * w);
    const double nr = c.b0 + c.b1 * c1 + c.b2 * c2, ni = -(c.b1 * s1 + c.b2 * s2);
    const double dr = 1.0 + c.a1 * c1 + c.a2 * c2, di = -(c.a1 * s1 + c.a2 * s2);
    // This is the squared magnitude ratio, hence 10·log10. A numerator of zero gives minus
    // infinity.
    const double mag2 = (nr * nr + ni * ni) / (dr * dr + di * di);
    return 10.0 * std::log10 (mag2);
}

BiquadCoefficients crossoverAllPass (double freqHz, double sampleRate)
{
    // LP^2 + HP^2 over the shared denominator a(z) reduces to the mirrored polynomial over a(z).
    const auto pole = butterworthLowPass (freqHz, sampleRate);
    // The numerator is a(z) reversed (b0 = a2, b1 = a1, b2 = 1). The gain is therefore 1 at every
    // frequency while the phase turns.
    return { pole.a2, pole.a1, 1.0, pole.a1, pole.a2 };
}

} // namespace orvan
