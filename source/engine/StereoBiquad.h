#pragma once

#include "engine/Biquad.h"
#include "engine/VectorMath.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace orvan
{
/** The same section on two channels, side by side in one register: each lane computes exactly
    what Biquad::process computes, so results do not change, in about half the instructions.
    Load it from the channels' sections before a loop and store it back after. */
struct StereoBiquad
{
    using Pair = juce::dsp::SIMDRegister<double>;
    static constexpr size_t lanes = Pair::SIMDNumElements; // channel c in lane c; any others idle
    static_assert (lanes >= 2);

    Pair b0, b1, b2, a1, a2, s1, s2;

    static Pair pairOf (double left, double right) noexcept
    {
        alignas (sizeof (Pair)) double values[lanes] { left, right };
        return Pair::fromRawArray (values);
    }

    void load (const Biquad& left, const Biquad& right) noexcept
    {
        for (auto* r : { &b0, &b1, &b2, &a1, &a2, &s1, &s2 })
            *r = Pair::expand (0.0);
        const Biquad* channels[2] = { &left, &right };
        for (size_t c = 0; c < 2; ++c)
        {
            const auto& b = *channels[c];
            b0.set (c, b.c.b0);
            b1.set (c, b.c.b1);
            b2.set (c, b.c.b2);
            a1.set (c, b.c.a1);
            a2.set (c, b.c.a2);
            s1.set (c, b.s1);
            s2.set (c, b.s2);
        }
    }

    void store (Biquad& left, Biquad& right) const noexcept
    {
        Biquad* channels[2] = { &left, &right };
        for (size_t c = 0; c < 2; ++c)
        {
            channels[c]->s1 = s1.get (c);
            channels[c]->s2 = s2.get (c);
        }
    }

    Pair process (Pair x) noexcept
    {
        const Pair y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
};

/** Four sections side by side in one vector (in AVX2 code, one register), each lane computing exactly
    what Biquad::process computes. For use inside one function: load, run a loop, store. */
struct QuadBiquad
{
    using Quad = vectormath::Doubles4;
    Quad b0, b1, b2, a1, a2, s1, s2;

    void load (const std::array<Biquad*, 4>& sections) noexcept
    {
        for (int lane = 0; lane < 4; ++lane)
        {
            const Biquad& b = *sections[(size_t) lane];
            b0[lane] = b.c.b0;
            b1[lane] = b.c.b1;
            b2[lane] = b.c.b2;
            a1[lane] = b.c.a1;
            a2[lane] = b.c.a2;
            s1[lane] = b.s1;
            s2[lane] = b.s2;
        }
    }

    void store (const std::array<Biquad*, 4>& sections) const noexcept
    {
        for (int lane = 0; lane < 4; ++lane)
        {
            sections[(size_t) lane]->s1 = s1[lane];
            sections[(size_t) lane]->s2 = s2[lane];
        }
    }

    /** y = process (x), through references: a 32-byte vector passed by value would change the
        calling convention between the plain and the AVX2 build. */
    void process (const Quad& x, Quad& y) noexcept
    {
        y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
    }
};
} // namespace orvan
