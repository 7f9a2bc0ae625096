#pragma once

#include <cstdint>
#include <cstring>

// Functions whose loops vectorise also get an AVX2 version, picked when the program loads on a
// processor that has it (wider vectors, same arithmetic per lane: no FMA, so identical results).
// GCC only (Clang does not clone function templates), and not in sanitizer builds: the clones'
// resolvers run while the program is being loaded, before a sanitizer's runtime is ready.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__linux__) \
    && ! defined(__SANITIZE_THREAD__) && ! defined(__SANITIZE_ADDRESS__)
    #define ORVAN_VECTORISED __attribute__ ((target_clones ("avx2", "default")))
#else
    #define ORVAN_VECTORISED
#endif

// Exponentials and logarithms without branches or library calls, so that loops over blocks that
// use them vectorise. Each is within a few ulp of the library's result over the stated range.
namespace orvan::vectormath
{
/** 2^n for an integer n in -126..127, built from the exponent bits. */
inline float powerOfTwo (int32_t n) noexcept
{
    const auto bits = (uint32_t) (n + 127) << 23;
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

/** exp (x) for 0 <= x <= 80: Cody-Waite reduction by ln 2 and a degree-6 polynomial. */
inline float expOfNonNegative (float x) noexcept
{
    const auto n = (int32_t) (x * 1.44269504088896341f + 0.5f); // nearest, as x >= 0
    const auto fn = (float) n;
    const float r = (x - fn * 0.693359375f) + fn * 2.12194440e-4f;
    float p = 1.9875691500e-4f;
    p = p * r + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    return (p * r * r + r + 1.0f) * powerOfTwo (n);
}

/** 2^x for -100 <= x <= 100: the nearest integer power times a polynomial for the rest. */
inline float exp2 (float x) noexcept
{
    const auto n = (int32_t) (x + 128.5f) - 128; // nearest: the sum is positive, so truncation floors it
    const float t = (x - (float) n) * 0.69314718055994531f; // |t| <= ln 2 / 2; x - n is exact
    // exp (t) as a Taylor series, good to 2e-9 over the interval.
    float p = 1.0f / 5040.0f;
    p = p * t + 1.0f / 720.0f;
    p = p * t + 1.0f / 120.0f;
    p = p * t + 1.0f / 24.0f;
    p = p * t + 1.0f / 6.0f;
    p = p * t + 0.5f;
    return (p * t * t + t + 1.0f) * powerOfTwo (n);
}

/** log2 (x) for normal, positive x: exponent plus 2 atanh (s) / ln 2 of the mantissa in [0.707, 1.414). */
inline float log2 (float x) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    // Shift the mantissa range to [sqrt 0.5, sqrt 2) so the series argument stays small.
    const uint32_t shifted = bits - 0x3f3504f3u;
    const auto exponent = (int32_t) shifted >> 23;
    const uint32_t mantissaBits = (shifted & 0x007fffffu) + 0x3f3504f3u;
    float m;
    std::memcpy (&m, &mantissaBits, sizeof (m));
    const float s = (m - 1.0f) / (m + 1.0f);
    const float s2 = s * s;
    float p = 1.0f / 11.0f;
    p = p * s2 + 1.0f / 9.0f;
    p = p * s2 + 1.0f / 7.0f;
    p = p * s2 + 1.0f / 5.0f;
    p = p * s2 + 1.0f / 3.0f;
    const float lnMantissa = 2.0f * s + 2.0f * s * s2 * p;
    return (float) exponent + lnMantissa * 1.44269504088896341f;
}

/** 10^(dB / 20) as a power of two, for |dB| <= 600 (0 dB gives exactly 1). */
inline float dbToGain (float db) noexcept
{
    constexpr float octavesPerDecibel = 0.16609640474436813f; // log2 (10) / 20
    return exp2 (db * octavesPerDecibel);
}

/** 20 log10 (gain) for normal, positive gains (a gain of 1 gives exactly 0 dB). */
inline float gainToDb (float gain) noexcept
{
    constexpr float decibelsPerOctave = 6.0205999132796239f; // 20 log10 (2)
    return decibelsPerOctave * log2 (gain);
}

/** Four lanes for work done across a few bands at once, and the masks their comparisons give.
    Kept inside one function (loaded and stored through memory), for the reason given for Lanes. */
typedef double Doubles4 __attribute__ ((vector_size (4 * sizeof (double))));
typedef float Floats4 __attribute__ ((vector_size (4 * sizeof (float))));
typedef int32_t Mask4 __attribute__ ((vector_size (4 * sizeof (int32_t))));
typedef int64_t WideMask4 __attribute__ ((vector_size (4 * sizeof (int64_t))));

/** |v| lane by lane, as std::abs gives it: the sign bit cleared (so -0 becomes +0). Bits is the
    integer vector of the same shape, magnitude the mask of every bit but the sign. */
template <typename Bits, typename Vector, typename Mask>
inline void clearSignBits (Vector& v, Mask magnitude) noexcept
{
    Bits bits;
    std::memcpy (&bits, &v, sizeof (v));
    bits &= magnitude;
    std::memcpy (&v, &bits, sizeof (v));
}

inline void absolute (Doubles4& v) noexcept { clearSignBits<WideMask4> (v, (int64_t) 0x7fffffffffffffffll); }

/** Eight floats worked side by side, written out where the compiler would not vectorise a loop. */
typedef float Lanes __attribute__ ((vector_size (8 * sizeof (float))));

/** A vector's worth of consecutive values (unaligned). Written to a reference: returning a 32-byte
    vector would change the calling convention between the plain and the AVX2 build. */
template <typename Vector, typename Value>
inline void load (Vector& v, const Value* x) noexcept { std::memcpy (&v, x, sizeof (v)); }
template <typename Vector, typename Value>
inline void store (Value* x, const Vector& v) noexcept { std::memcpy (x, &v, sizeof (v)); }

typedef int32_t LaneBits __attribute__ ((vector_size (8 * sizeof (int32_t))));

inline void absolute (Lanes& v) noexcept { clearSignBits<LaneBits> (v, (int32_t) 0x7fffffff); }

/** peak = the larger of peak and |v|, lane by lane, as std::max (peak, |v|) would choose. */
inline void keepLarger (Lanes& peak, const Lanes& v) noexcept
{
    Lanes size = v;
    absolute (size);
    peak = peak < size ? size : peak;
}

/** The largest |x[i]| (0 for none): the same value as a scalar std::max fold, eight lanes at a time.
    Out of line, in an AVX2 and a plain version like the loops above. */
float peakMagnitude (const float* x, int count) noexcept;
} // namespace orvan::vectormath
