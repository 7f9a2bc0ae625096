/*
 * Checks the processor's meters and its loudness meter. Peak hold must fall the same whatever the
 * host block size, and the true peak must catch inter-sample peaks. Clip reduction, its hold and
 * `resetMeters` are checked, as are the engines' reductions and the waveform column queue.
 * Loudness is compared with libebur128 on the very samples the processor outputs: `reference`
 * meters a stereo signal with the library, and `expectLoudnessMatchesReference` runs a processor
 * and compares its short-term and integrated readings with it.
 */
#include "ProgramMaterial.h"
#include "TestHelpers.h"
#include "engine/DspMath.h"
#include "engine/LoudnessMeter.h"
#include "engine/Oversamplers.h"
#include "engine/HalfBandOversampler.h"
#include "state/Parameters.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <random>

using namespace orvan;
using namespace orvan::test;

namespace
{
using Signal = std::vector<std::vector<float>>;

// Signals are indexed [channel][sample], with two channels of equal length throughout.
Signal silence (int n) { return Signal (2, std::vector<float> ((size_t) n, 0.0f)); }

struct Loudness
{
    double shortTerm, integrated;
};

/** Reference loudness of the same samples from libebur128. */
Loudness reference (const Signal& x, double sampleRate)
{
    // Both the short-term (S) and the integrated (I) mode are enabled, so both readings below are
    // available from the one state.
    auto* st = ebur128_init (2, (unsigned long) sampleRate, EBUR128_MODE_S | EBUR128_MODE_I);
    // libebur128 takes interleaved frames (L, R, L, R, ...), and the frame count is the left
    // channel's length, so both channels must be the same length.
    std::vector<float> interleaved;
    for (size_t i = 0; i < x[0].size(); ++i)
    {
        interleaved.push_back (x[0][i]);
        interleaved.push_back (x[1][i]);
    }
    ebur128_add_frames_float (st, interleaved.data(), x[0].size());
    Loudness l {};
    ebur128_loudness_shortterm (st, &l.shortTerm);
    ebur128_loudness_global (st, &l.integrated);
    ebur128_destroy (&st);
    return l;
}

/** Runs x through a processor (bypassed unless a factory preset is given) and compares the loudness
    it meters on its output with libebur128's on the same samples. */
void expectLoudnessMatchesReference (const Signal& x, double sampleRate, const char* what, double tolerance = 0.01,
                                     int factoryPreset = -1)
{
    SCOPED_TRACE (juce::String (what) + " at " + juce::String (sampleRate));
    auto p = makeProcessor (sampleRate);
    // A negative preset means bypass. The meters are compared against the processor's own output,
    // so both sides see identical samples either way.
    if (factoryPreset >= 0)
        p->getSession().getPresetManager().applyFactoryPreset (factoryPreset);
    else
        setParam (*p, ParamID::bypass, 1.0f);
    const auto out = processSignal (*p, x, 480);
    const auto ref = reference (out, sampleRate);
    EXPECT_NEAR (p->getMeters().shortTermLufs(), ref.shortTerm, tolerance);
    // The reference's integrated reading is compared only when it is finite and above -70.
    // Otherwise the processor must report its -70 floor, as when everything is gated out.
    if (std::isfinite (ref.integrated) && ref.integrated > -70.0)
    {
        EXPECT_NEAR (p->getMeters().integratedLufs(), ref.integrated, tolerance);
    }
    else
    {
        EXPECT_EQ (p->getMeters().integratedLufs(), -70.0f);
    }
}

Signal stereoSine (int n, double f, double sr, float amplitude, bool rightToo = true)
{
    const auto s = sine (n, f, sr, amplitude);
    // With rightToo false the right channel is silent, which gives the "left only" case.
    return { s, rightToo ? s : std::vector<float> ((size_t) n, 0.0f) };
}

void feed (OrvanProcessor& p, const Signal& x, int block = 512) { processSignal (p, x, block); }
} // namespace

// The held peak falls with a time constant, alike whatever block size the host uses (it once fell by
// a factor per block, eight times faster at 64 samples than at 512).
TEST (Meters, PeakHoldFallsAlikeWhateverTheBlockSize)
{
    // 49152 = 768 × 64 = 96 × 512 = 24 × 2048.
    const int silent = 49152; // whole blocks of each size
    // 2.13 s: as fast as it fell at 48 kHz in 512-sample blocks when it fell by 0.995 a block.
    const double heldSeconds = 2.13, fallen = std::exp (-silent / (heldSeconds * 48000.0));
    for (const int block : { 64, 512, 2048 })
    {
        auto p = makeProcessor (48000.0, block);
        auto click = silence (block);
        // The click is the block's last sample, so the decay starts right after the hold reads
        // exactly 1.0.
        click[0][(size_t) block - 1] = 1.0f;
        feed (*p, click, block);
        EXPECT_EQ (p->getMeters().inputPeakHold(), 1.0f) << block;
        feed (*p, silence (silent), block);
        EXPECT_NEAR (p->getMeters().inputPeakHold(), fallen, 1e-4) << block;
    }
}

TEST (Meters, TruePeakSeesWhatSamplesMiss)
{
    auto p = makeProcessor (48000.0, 512);
    setParam (*p, ParamID::bypass, 1.0f);
    // 12 kHz is a quarter of 48 kHz, so with a phase of π/4 each sample lands at ±0.707 while the
    // waveform between them peaks at 1.0. The true peak must read about 1, but the sample peak
    // only 1/√2.
    const auto s = sine (48000, 12000.0, 48000.0, 1.0f, M_PI / 4.0); // every sample is +-1/sqrt 2
    feed (*p, { s, s }, 512);
    EXPECT_NEAR (p->getMeters().truePeakHold(), 1.0f, 0.02f);
    EXPECT_NEAR (p->getMeters().outputPeakHold(), 1.0f / std::sqrt (2.0f), 1e-3f);
}

TEST (Meters, ClipReductionAndItsHold)
{
    // The driven peak over the processed one: a sine at 2.0 clipped to 1.0 reads 6 dB, at 1.5 3.5 dB,
    // less what the band-limiting after the clipper brings back of the peaks.
    auto p = makeProcessor (192000.0);
    setNeutral (*p);
    p->prepareToPlay (192000.0, 512);
    // 19200 samples at 192 kHz is 0.1 s. 20·log10(2) = 6.02 dB and 20·log10(1.5) = 3.52 dB.
    feed (*p, stereoSine (19200, 1000.0, 192000.0, 2.0f));
    const float loud = p->getMeters().clipReductionDb();
    EXPECT_NEAR (loud, 6.02f, 0.2f);
    feed (*p, stereoSine (19200, 1000.0, 192000.0, 1.5f));
    const float softer = p->getMeters().clipReductionDb();
    EXPECT_NEAR (softer, 3.52f, 0.2f);
    EXPECT_NEAR (p->getMeters().clipReductionHoldDb(), loud, 0.05f); // the loudest block's, kept

    // Reset must zero each hold, set both loudness readings to -70 and stamp a nonzero reset time.
    p->resetMeters();
    EXPECT_EQ (p->getMeters().clipReductionHoldDb(), 0.0f);
    EXPECT_EQ (p->getMeters().inputPeakHold(), 0.0f);
    EXPECT_EQ (p->getMeters().truePeakHold(), 0.0f);
    EXPECT_EQ (p->getMeters().shortTermLufs(), -70.0f);
    EXPECT_EQ (p->getMeters().integratedLufs(), -70.0f);
    EXPECT_NE (p->getMeters().resetTimeMs(), 0u);

    feed (*p, stereoSine (512, 1000.0, 192000.0, 1.5f));
    EXPECT_NEAR (p->getMeters().clipReductionHoldDb(), softer, 0.05f);
    // After the reset the hold comes from the new 1.5 block alone. 512 samples of 1 kHz at 192 kHz
    // span 2.7 cycles, so the hold reaches nearly 1.5.
    EXPECT_LE (p->getMeters().inputPeakHold(), 1.5f); // fresh, not 2.0 decayed
    EXPECT_GT (p->getMeters().inputPeakHold(), 1.4f);
}

TEST (Meters, ReductionsOfTheEngines)
{
    auto p = makeProcessor (48000.0);
    setParam (*p, ParamID::drive, 12.0f);
    setParam (*p, ParamID::glue, 1.0f);
    feed (*p, Signal { noise (48000, 0.5f, 1), noise (48000, 0.5f, 2) });
    EXPECT_GT (p->getMeters().limiterReductionDb(), 1.0f);
    EXPECT_GT (p->getMeters().drivenPeak(), 1.0f);
    EXPECT_GT (p->getMeters().outputPeakLeft(), 0.5f);
    // With engine set to 0, each of the three band reductions must read exactly 0.
    setParam (*p, ParamID::engine, 0.0f);
    feed (*p, Signal { noise (512, 0.5f, 3), noise (512, 0.5f, 4) });
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ (p->getMeters().bandReductionDb (b), 0.0f);
}

TEST (Meters, WaveformColumnsEveryHundredTwentyEightSamples)
{
    auto p = makeProcessor (48000.0, 512);
    // 1280 samples make 1280 / 128 = 10 columns, even though the blocks of 100 samples do not line
    // up with the 128-sample columns.
    feed (*p, Signal { noise (1280, 0.5f, 1), noise (1280, 0.5f, 2) }, 100);
    std::vector<WaveformColumn> columns;
    EXPECT_EQ (p->drainWaveform ([&] (const WaveformColumn& c) { columns.push_back (c); }), 10);
    EXPECT_EQ (columns.size(), 10u);
    for (const auto& c : columns)
    {
        EXPECT_LE (c.beforeMin, c.beforeMax);
        EXPECT_LE (c.afterMin, c.afterMax);
    }

    // Nobody draining: 4095 columns wait, later ones are dropped.
    feed (*p, Signal { noise (4100 * 128, 0.1f, 1), noise (4100 * 128, 0.1f, 2) });
    // 4100 columns are produced with no drain in between. Only 4095 are kept and the rest are
    // dropped.
    EXPECT_EQ (p->drainWaveform ([] (const WaveformColumn&) {}), 4095);
}

TEST (Loudness, FirstBlockAndGateTimingOnACleanStart)
{
    // Straight through the loudness meter's own blocks: a sine from the first sample.
    LoudnessMeter meter;
    meter.prepare (48000.0);
    const auto s = sine (4800 * 6, 997.0, 48000.0, 1.0f);
    for (int block = 0; block < 6; ++block)
    {
        // Each block is 4800 samples, 100 ms at 48 kHz.
        const float* x = s.data() + block * 4800;
        meter.process (x, x, 4800);
        // A full-scale sine in both channels reads 0 LUFS short-term from the first block onward.
        // The integrated value stays at -70 until 400 ms have been seen, after the fourth block.
        EXPECT_NEAR (meter.shortTerm(), 0.0f, 0.005f) << block;
        if (block < 3)
            EXPECT_EQ (meter.integrated(), -70.0f) << block;
        else
            EXPECT_NEAR (meter.integrated(), 0.0f, 0.005f) << block;
    }

    LoudnessMeter leftOnly;
    leftOnly.prepare (48000.0);
    const std::vector<float> silence (s.size(), 0.0f);
    leftOnly.process (s.data(), silence.data(), (int) s.size());
    // Silencing the right channel halves the power, so the reading drops by 10·log10(2) = 3.01 LU.
    EXPECT_NEAR (meter.shortTerm() - leftOnly.shortTerm(), 3.01f, 0.005f);
}

TEST (Loudness, AgreesWithLibebur128)
{
    for (double sr : { 44100.0, 48000.0, 96000.0 })
    {
        // Six seconds at each rate.
        const int n = (int) sr * 6;
        expectLoudnessMatchesReference (stereoSine (n, 997.0, sr, 1.0f), sr, "full-scale 997 Hz");
        expectLoudnessMatchesReference (stereoSine (n, 997.0, sr, 1.0f, false), sr, "left only");
        expectLoudnessMatchesReference (stereoSine (n, 1000.0, sr, dbToGain (-23.0f)), sr, "-23 dBFS 1 kHz");
        expectLoudnessMatchesReference (stereoSine (n, 1000.0, sr, dbToGain (-80.0f)), sr, "-80 dBFS");

        // The second half is scaled by 0.1 (-20 dB), which brings BS.1770's relative gate into
        // play for the integrated reading.
        auto gated = stereoSine (2 * n, 1000.0, sr, 0.5f);
        for (auto& channel : gated)
            for (size_t i = (size_t) n; i < channel.size(); ++i)
                channel[i] *= 0.1f; // 20 LU quieter
        expectLoudnessMatchesReference (gated, sr, "loud then 20 LU quieter");

        // A mastered program, with the gating of real material.
        const auto material = makeProgramMaterial (sr, 5.0);
        Signal program (2);
        for (int ch = 0; ch < 2; ++ch)
            program[(size_t) ch].assign (material.getReadPointer (ch), material.getReadPointer (ch) + material.getNumSamples());
        // Factory preset 3 processes the program rather than bypassing it, with a looser tolerance
        // of 0.02.
        expectLoudnessMatchesReference (program, sr, "program through Master Fuerte", 0.02, 3);
    }
}

TEST (Loudness, SineAtMinusTwentyReadsMinusTwentyToTheHundredth)
{
    // At the rates BS.1770's filters are tabulated near; higher rates agree with libebur128 (above).
    for (double sr : { 44100.0, 48000.0 })
    {
        LoudnessMeter meter;
        meter.prepare (sr);
        const auto s = sine ((int) sr * 2, 997.0, sr, dbToGain (-20.0f));
        // Both channels get the same -20 dBFS sine, so each reading should be -20 to within 0.01.
        meter.process (s.data(), s.data(), (int) s.size());
        EXPECT_NEAR (meter.integrated(), -20.0f, 0.01f) << sr;
        EXPECT_NEAR (meter.shortTerm(), -20.0f, 0.01f) << sr;
    }
}

TEST (Loudness, VeryQuietSignalsStayUnderTheAbsoluteGate)
{
    auto p = makeProcessor (48000.0);
    setParam (*p, ParamID::bypass, 1.0f);
    // At -80 dBFS the integrated value stays at the -70 floor, while short-term is not clamped and
    // reads below it.
    feed (*p, stereoSine (48000 * 2, 1000.0, 48000.0, dbToGain (-80.0f)));
    EXPECT_EQ (p->getMeters().integratedLufs(), -70.0f);
    EXPECT_LT (p->getMeters().shortTermLufs(), -70.0f);
}

TEST (Meters, TruePeakUpsamplerMatchesTheMeterOversampler)
{
    TruePeakUpsampler fast;
    fast.prepare (512);
    auto reference = makeTruePeakOversampler (512);
    // A fixed seed gives reproducible random block lengths from 1 to 512, so both paths are
    // exercised with odd and partial blocks.
    std::mt19937 rng (8);
    for (int block = 0; block < 50; ++block)
    {
        const int n = std::uniform_int_distribution<int> (1, 512) (rng);
        juce::AudioBuffer<float> audio (2, n);
        const auto a = noise (n, 1.0f, (unsigned) block), b = noise (n, 0.5f, (unsigned) block + 100);
        audio.copyFrom (0, 0, a.data(), n);
        audio.copyFrom (1, 0, b.data(), n);
        juce::dsp::AudioBlock<float> input (audio);
        const auto up = reference->processSamplesUp (input);
        float expected = 0.0f;
        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < up.getNumSamples(); ++i)
                expected = std::max (expected, std::abs (up.getSample ((int) ch, (int) i)));
        // The comparison is exact: the per-block peak of TruePeakUpsampler must equal, bit for
        // bit, the largest absolute sample of the reference oversampler's upsampled output across
        // both channels.
        ASSERT_EQ (fast.blockPeak (audio.getReadPointer (0), audio.getReadPointer (1), n), expected) << block;
    }
}
