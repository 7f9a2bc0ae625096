#pragma once

namespace orvan
{
/** A design at or above Nyquist (unstable as it stands) is made at this fraction of the sample rate. */
constexpr double maxDesignFraction = 0.45;

struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

/** Second-order section in transposed direct form II, double precision throughout. */
struct Biquad
{
    BiquadCoefficients c;
    double s1 = 0.0, s2 = 0.0;

    double process (double x) noexcept
    {
        const double y = c.b0 * x + s1;
        s1 = c.b1 * x - c.a1 * y + s2;
        s2 = c.b2 * x - c.a2 * y;
        return y;
    }

    void clear() noexcept { s1 = s2 = 0.0; }
};

// Pure designs (frequency in Hz, gain in dB). The editor's response plots use the same functions.
BiquadCoefficients butterworthLowPass (double freqHz, double sampleRate);
BiquadCoefficients butterworthHighPass (double freqHz, double sampleRate);
/** A second-order low-pass section of quality q (sections of a higher-order Butterworth). */
BiquadCoefficients lowPassSection (double freqHz, double q, double sampleRate);
BiquadCoefficients lowShelf (double freqHz, double gainDb, double sampleRate);
BiquadCoefficients highShelf (double freqHz, double gainDb, double sampleRate);
BiquadCoefficients peakFilter (double freqHz, double gainDb, double q, double sampleRate);
/** High-pass used by the air exciter; its 1.4142 is deliberately the four-digit constant. */
BiquadCoefficients exciterHighPass (double freqHz, double sampleRate);

/** Magnitude response in dB of one section at freqHz. */
double magnitudeDb (const BiquadCoefficients& c, double freqHz, double sampleRate);

/** The sum of a fourth-order Linkwitz-Riley low-pass and high-pass at freqHz, which is the
    second-order all-pass sharing the Butterworth section's poles. */
BiquadCoefficients crossoverAllPass (double freqHz, double sampleRate);


/** The three-band split's crossover frequencies. */
constexpr double lowSplitHz = 150.0;
constexpr double highSplitHz = 3000.0;
} // namespace orvan
