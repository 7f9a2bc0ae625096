/*
 * Stress-tests the processor under hostile conditions: random automation of parameters at eight
 * sample rates, filter designs near or above Nyquist, and non-finite input. randomise, fillProgram
 * and automationStorm run as one loop: each block randomises the parameters, refills a randomly
 * sized buffer with fresh programme, processes it in place and passes the result to a per-test
 * check. Each test seeds one generator and shares it across all its rates, so every rate draws a
 * different stretch of the same repeatable sequence.
 */
#include "TestHelpers.h"
#include "engine/Biquad.h"
#include "engine/DspMath.h"
#include "state/Parameters.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

using namespace orvan;
using namespace orvan::test;

namespace
{
// Spans 8 kHz to 384 kHz, so at the low rates the 10 kHz and 7.5 kHz shelves sit at or above
// Nyquist.
constexpr double rates[] = { 8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 };
// Both the prepared size and the upper bound for random block sizes, so no block is larger than
// what the processor was prepared for.
constexpr int preparedBlock = 512;

/** Sets every parameter to a random legal value; `keep` lists IDs to leave alone. */
void randomise (OrvanProcessor& p, std::mt19937& rng, std::initializer_list<const char*> keep)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    // A normalised value in 0..1 maps into each parameter's own range, so any draw is legal.
    for (auto* param : p.getParameters().processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        bool kept = false;
        // Matched by parameter ID; an ID that matches no parameter leaves everything randomised.
        for (auto* id : keep)
            kept = kept || ranged->getParameterID() == id;
        if (! kept)
            ranged->setValueNotifyingHost (unit (rng));
    }
}

void fillProgram (juce::AudioBuffer<float>& buffer, std::mt19937& rng, int& phase)
{
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    // phase carries over between calls, so the sine and the hits continue across blocks of any
    // size.
    for (int i = 0; i < buffer.getNumSamples(); ++i, ++phase)
    {
        // The first 50 samples of every 7000 add noise of up to ±3, far above full scale; for
        // example phase 7020 gives 7020 % 7000 = 20, which is a hit.
        const float hit = (phase % 7000) < 50 ? 3.0f : 0.0f;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.setSample (ch, i, 0.8f * std::sin (0.013f * (float) phase) + 0.3f * u (rng) + hit * u (rng));
    }
}
/** 200 blocks of random sizes, every parameter but `keep` randomised before each; check sees each
    processed block. */
template <typename Check>
void automationStorm (OrvanProcessor& p, std::mt19937& rng, std::initializer_list<const char*> keep, Check&& check)
{
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    int phase = 0;
    for (int block = 0; block < 200; ++block)
    {
        randomise (p, rng, keep);
        const int n = std::uniform_int_distribution<int> (1, preparedBlock) (rng);
        // Avoids reallocation, so sizes from 1 to preparedBlock reuse one allocation; the contents
        // are overwritten next anyway.
        buffer.setSize (2, n, false, false, true);
        fillProgram (buffer, rng, phase);
        p.processBlock (buffer, midi);
        check (buffer, block);
    }
}
} // namespace

TEST (Robustness, AutomationStormStaysFinite)
{
    std::mt19937 rng (1234);
    for (double sr : rates)
    {
        SCOPED_TRACE (sr);
        auto p = makeProcessor (sr, preparedBlock);
        automationStorm (*p, rng, {}, [] (const juce::AudioBuffer<float>& out, int block) {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < out.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (out.getSample (ch, i))) << block;
        });
    }
}

TEST (Robustness, AutomationStormNeverPassesTheCeiling)
{
    std::mt19937 rng (99);
    for (double sr : rates)
    {
        SCOPED_TRACE (sr);
        // A ceiling drawn between -6 dB and 0 dB, set before prepareToPlay.
        const float ceilingDb = -std::uniform_real_distribution<float> (0.0f, 6.0f) (rng);
        auto p = std::make_unique<OrvanProcessor>();
        setParam (*p, ParamID::ceiling, ceilingDb);
        p->setRateAndBufferSizeDetails (sr, preparedBlock);
        p->prepareToPlay (sr, preparedBlock);
        // Read back from the parameter rather than taken from ceilingDb, so any snapping the
        // parameter applies is included; the check then allows a relative slack of 1e-6.
        const float ceiling = dbToGain (getParam (*p, ParamID::ceiling));
        // These IDs are left alone, so the ceiling read above stays the only bound on the output.
        automationStorm (*p, rng, { "ceiling", "output", "match", "delta", "bypass" },
                         [ceiling] (const juce::AudioBuffer<float>& out, int block) {
                             for (int ch = 0; ch < 2; ++ch)
                                 for (int i = 0; i < out.getNumSamples(); ++i)
                                     ASSERT_LE (std::abs (out.getSample (ch, i)), ceiling * 1.000001f) << block << " " << i;
                         });
    }
}

TEST (Robustness, OnlyDesignsAtOrAboveNyquistMove)
{
    // Below Nyquist every design is the formula's own: a shelf reads half its gain at its frequency,
    // even close to Nyquist (the air shelf at 22050 Hz, the high shelf at 16000 Hz).
    EXPECT_NEAR (magnitudeDb (highShelf (10000.0, 3.0, 22050.0), 10000.0, 22050.0), 1.5, 1e-9);
    EXPECT_NEAR (magnitudeDb (highShelf (7500.0, 6.0, 16000.0), 7500.0, 16000.0), 3.0, 1e-9);

    // At or above Nyquist a design would be unstable: it is made at 0.45 of the rate instead.
    const struct
    {
        double designHz, sampleRate, usedHz;
    } moved[] = { { 10000.0, 8000.0, 3600.0 }, { 10000.0, 20000.0, 9000.0 }, { 7500.0, 15000.0, 6750.0 } };
    for (const auto& m : moved)
    {
        // Identical coefficients show that the requested frequency was replaced by usedHz.
        EXPECT_EQ (highShelf (m.designHz, 3.0, m.sampleRate).b0, highShelf (m.usedHz, 3.0, m.sampleRate).b0) << m.designHz;
        EXPECT_EQ (highShelf (m.designHz, 3.0, m.sampleRate).a1, highShelf (m.usedHz, 3.0, m.sampleRate).a1) << m.designHz;
    }

    for (double sr : { 8000.0, 11025.0, 15000.0, 16000.0, 20000.0, 22050.0 })
        for (const auto& c : { highShelf (10000.0, 3.0, sr), highShelf (7500.0, 6.0, sr), exciterHighPass (5000.0, sr),
                               exciterHighPass (3200.0, sr), butterworthHighPass (3000.0, sr) })
        {
            // Stable: both poles inside the unit circle.
            EXPECT_LT (std::abs (c.a2), 1.0) << sr;
            // With |a2| < 1, this is the second-order stability triangle.
            EXPECT_LT (std::abs (c.a1), 1.0 + c.a2) << sr;
        }
}

TEST (Robustness, NonFiniteInputIsSilenceAndLeavesNoTrace)
{
    const double sr = 48000.0;
    auto poisoned = makeProcessor (sr);
    auto fresh = makeProcessor (sr);
    for (auto* p : { poisoned.get(), fresh.get() })
    {
        setParam (*p, ParamID::drum, 1.0f);
        setParam (*p, ParamID::air, 0.5f);
        setParam (*p, ParamID::width, 0.5f);
        setParam (*p, ParamID::balance, 0.3f);
        setParam (*p, ParamID::drive, 6.0f);
        p->prepareToPlay (sr, 512);
    }

    // The same blocks with silence where the poison was: both processors must then play alike.
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    juce::AudioBuffer<float> buffer (2, 512), clean (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 64; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
            {
                // One sample in three is 0.5; the rest cycle through NaN, +inf and -inf, shifted
                // by channel and block.
                const bool good = (i + block) % 3 == 0;
                buffer.setSample (ch, i, good ? 0.5f : bad[(size_t) (i + ch + block) % 3]);
                clean.setSample (ch, i, good ? 0.5f : 0.0f);
            }
        poisoned->processBlock (buffer, midi);
        // clean carries zeros where buffer has poison, so fresh sees the same signal with the
        // poison turned to silence.
        fresh->processBlock (clean, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }

    const auto x = sine (48000 * 3, 440.0, sr, 0.7f);
    const auto a = processSignal (*poisoned, { x, x }, 512);
    const auto b = processSignal (*fresh, { x, x }, 512);
    for (size_t i = 0; i < x.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (a[0][i]));
        // Exact equality: after the poisoned blocks no filter or detector state from them remains.
        ASSERT_EQ (a[0][i], b[0][i]) << i;
    }
    // The meters must also have skipped the non-finite samples.
    EXPECT_TRUE (std::isfinite (poisoned->getMeters().integratedLufs()));
    EXPECT_TRUE (std::isfinite (poisoned->getMeters().truePeakHold()));
}
