#include "ProgramMaterial.h"
#include "TestHelpers.h"
#include "engine/ClipCurves.h"
#include "engine/ClipResidualFilter.h"
#include "engine/DspMath.h"
#include "engine/HalfBandOversampler.h"
#include "engine/Oversamplers.h"
#include "engine/SafetyLimiter.h"
#include "state/Parameters.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace orvan;
using namespace orvan::test;

namespace
{
using Signal = std::vector<std::vector<float>>;

/** Program-like material: band-limited noise with a few transients, peaks well under full scale. */
Signal program (int numSamples, double sampleRate, float amplitude, bool withHits = true)
{
    Signal x (2, std::vector<float> ((size_t) numSamples));
    const double freqs[] = { 55.0, 220.0, 1000.0, 3300.0, 7100.0, 12000.0 };
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
        {
            double v = 0.0;
            for (int k = 0; k < 6; ++k)
                v += std::sin (2.0 * M_PI * freqs[k] * i / sampleRate + k + ch) / 6.0;
            const double hit = withHits && (i % 9000) < 300 ? 1.0 - (i % 9000) / 300.0 : 0.0;
            x[(size_t) ch][(size_t) i] = amplitude * (float) (0.6 * v + 0.4 * hit * std::sin (2.0 * M_PI * 90.0 * i / sampleRate));
        }
    return x;
}

void expectDelayed (const Signal& in, const Signal& out, int delay, float tolerance, int settle = 0)
{
    for (size_t ch = 0; ch < in.size(); ++ch)
        for (size_t i = (size_t) (delay + settle); i < in[ch].size(); ++i)
            ASSERT_NEAR (out[ch][i], in[ch][i - (size_t) delay], tolerance) << "channel " << ch << " sample " << i;
}

constexpr double oneXRate = 768000.0; // "Auto" runs the clipper without oversampling here

std::unique_ptr<OrvanProcessor> neutralProcessor (double sampleRate, int os)
{
    auto p = makeProcessor (sampleRate);
    setNeutral (*p);
    setParam (*p, ParamID::os, (float) os);
    p->prepareToPlay (sampleRate, 512); // settle the smoothers and report the latency for these settings
    return p;
}
} // namespace

// "Auto" runs the clipper at about 768 kHz whatever the rate, so a master is alike at every rate.
TEST (Oversampling, AutoFactorBySampleRate)
{
    const std::pair<double, int> cases[] = { { 44100.0, 16 }, { 48000.0, 16 }, { 50000.0, 16 }, { 88200.0, 8 },
                                             { 96000.0, 8 },  { 100000.0, 8 }, { 176400.0, 4 }, { 192000.0, 4 },
                                             { 384000.0, 2 }, { 768000.0, 1 } };
    for (const auto& [sr, factor] : cases)
    {
        auto p = makeProcessor (sr);
        processSignal (*p, program (512, sr, 0.1f), 512);
        EXPECT_EQ (p->getOversamplingFactor(), factor) << sr;
    }
    for (int os = 1; os <= 3; ++os)
        EXPECT_EQ (oversamplingIndexFor (os, 768000.0), os);
    EXPECT_EQ (oversamplingIndexFor (7, 48000.0), autoOversamplingSlot); // anything else counts as "Auto"
}

TEST (Oversampling, ReportedLatencies)
{
    auto p = makeProcessor (48000.0);
    std::cout << "[ latency ] Q at 48000 Hz: 2x " << p->getOversamplerLatency (1) << ", 4x " << p->getOversamplerLatency (2)
              << ", 8x " << p->getOversamplerLatency (3) << std::endl;
    // JUCE 7.0.5's half-band equiripple stages for these settings.
    EXPECT_EQ (p->getOversamplerLatency (1), 49);
    EXPECT_EQ (p->getOversamplerLatency (2), 61);
    EXPECT_EQ (p->getOversamplerLatency (3), 65);
    // "Auto" is the 4x oversampler with the refined clipper's 8 samples at 4x on top.
    EXPECT_EQ (p->getOversamplerLatency (autoOversamplingSlot), 61 + 2);
    for (int os = 0; os <= 3; ++os)
    {
        auto q = neutralProcessor (48000.0, os);
        EXPECT_EQ (q->getLatencySamples(), 240 + 74 + q->getOversamplerLatency (oversamplingIndexFor (os, 48000.0)));
    }
    // Above 50 kHz the clipper's residual filter adds its delay, and the safety limiter holds for a time.
    const double high = 192000.0;
    EXPECT_EQ (makeProcessor (high)->getLatencySamples(),
               960 - 1 + SafetyLimiter::delaySamplesFor (high) + makeProcessor (high)->getOversamplerLatency (autoOversamplingSlot)
                   + (int) ClipResidualFilter::designLowPass (high).size() / 2);
}

TEST (OutputStage, NeutralSettingsAreAPureDelayAtOneTimes)
{
    auto p = neutralProcessor (oneXRate, 0);
    const auto x = program (40000, oneXRate, 0.9f);
    expectDelayed (x, processSignal (*p, x, 512), p->getLatencySamples(), 0.0f);
}

TEST (OutputStage, NeutralSettingsStayWithinTheOversamplersRipple)
{
    // The oversamplers' half-band filters keep the magnitude flat; their integer-latency fractional
    // delay (a Thiran all-pass) is exact at low frequencies and drifts in phase towards Nyquist.
    for (int os = 1; os <= 3; ++os)
        for (double f : { 100.0, 1000.0, 5000.0, 12000.0, 18000.0 })
        {
            SCOPED_TRACE (juce::String (os) + " " + juce::String (f));
            auto p = neutralProcessor (48000.0, os);
            const auto x = sine (24000, f, 48000.0, 0.5f);
            const auto out = processSignal (*p, { x, x }, 512);
            const int delay = p->getLatencySamples();
            double inPower = 0.0, outPower = 0.0, worst = 0.0;
            for (size_t i = 8000; i < x.size(); ++i)
            {
                inPower += (double) x[i - (size_t) delay] * x[i - (size_t) delay];
                outPower += (double) out[0][i] * out[0][i];
                worst = std::max (worst, (double) std::abs (out[0][i] - x[i - (size_t) delay]));
            }
            EXPECT_NEAR (10.0 * std::log10 (outPower / inPower), 0.0, 0.01);
            if (f <= 1000.0)
            {
                EXPECT_LT (worst, 5e-4);
            }
        }
}

TEST (OutputStage, BypassIsTheInputDelayedByTheLatency)
{
    for (double sr : { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 })
    {
        SCOPED_TRACE (sr);
        auto p = makeProcessor (sr);
        setParam (*p, ParamID::drive, 12.0f);
        setParam (*p, ParamID::match, 1.0f);
        setParam (*p, ParamID::air, 0.7f);
        setParam (*p, ParamID::output, -6.0f);
        setParam (*p, ParamID::bypass, 1.0f);
        const auto x = program (20000, sr, 1.2f);
        expectDelayed (x, processSignal (*p, x, 500), p->getLatencySamples(), 0.0f);
    }
}

TEST (OutputStage, HostBypassTakesTheSameDelayedPath)
{
    auto p = makeProcessor (48000.0);
    setParam (*p, ParamID::drive, 12.0f);
    const auto x = program (4096, 48000.0, 0.8f);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    Signal out (2, std::vector<float> (x[0].size()));
    for (size_t start = 0; start < x[0].size(); start += 512)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, x[(size_t) ch].data() + start, 512);
        p->processBlockBypassed (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + 512, out[(size_t) ch].begin() + (long) start);
    }
    expectDelayed (x, out, p->getLatencySamples(), 0.0f);
}

TEST (OutputStage, DeltaIsSilentWhenNothingIsRemoved)
{
    auto p = makeProcessor (oneXRate);
    setParam (*p, ParamID::engine, 0.0f);
    setParam (*p, ParamID::delta, 1.0f);
    p->prepareToPlay (oneXRate, 512);
    const auto x = program (20000, oneXRate, 0.4f);
    const auto out = processSignal (*p, x, 512);
    EXPECT_EQ (peakOf (out[0]), 0.0f);
    EXPECT_EQ (peakOf (out[1]), 0.0f);
}

TEST (OutputStage, MasterLimpioDeltaIsSilentAndMixZeroIsTheDryThroughTheBandPhase)
{
    // Glue off and peaks under every threshold: what the engine does is the band split's all-pass.
    const double sr = oneXRate;
    const auto x = program (20000, sr, 0.4f);
    auto setUp = [&] (float delta, float mix) {
        auto p = makeProcessor (sr);
        setParam (*p, ParamID::engine, 1.0f);
        setParam (*p, ParamID::glue, 0.0f);
        setParam (*p, ParamID::ceiling, 0.0f);
        setParam (*p, ParamID::delta, delta);
        setParam (*p, ParamID::mix, mix);
        p->prepareToPlay (sr, 512);
        return p;
    };

    auto delta = setUp (1.0f, 1.0f);
    const auto removed = processSignal (*delta, x, 512);
    EXPECT_LT (std::max (peakOf (removed[0]), peakOf (removed[1])), 1e-5f);

    auto dry = setUp (0.0f, 0.0f);
    const auto out = processSignal (*dry, x, 512);
    Signal phased = x;
    AllPassNetwork network;
    network.prepare (sr);
    for (size_t i = 0; i < x[0].size(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            phased[(size_t) ch][i] = (float) network.process (ch, x[(size_t) ch][i]);
    expectDelayed (phased, out, dry->getLatencySamples(), 0.0f);
}

TEST (OutputStage, DeltaTakesTheOutputGainAndStaysAtOrUnderTheCeiling)
{
    // What the clipper removes at high drive is far louder than the program: "Solo recorte" is held
    // at the ceiling in true peak, after the output gain too, and left exact where it stays under.
    const double sr = 48000.0;
    const auto x = program (20000, sr, 0.9f);
    constexpr float quietOutput = -24.0f; // the reference: the same delta, all of it under the ceiling
    const struct
    {
        float drive, ceiling, output;
        bool staysUnder; // the delta at this output gain stays under the ceiling all along
    } cases[] = { { 12.0f, -12.0f, 0.0f, false }, { 24.0f, -1.0f, 12.0f, false }, { 24.0f, -0.1f, 0.0f, false },
                  { 3.0f, -0.1f, 6.0f, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "drive " << c.drive << ", ceiling " << c.ceiling << ", output " << c.output);
        Signal outputs[2];
        int latency = 0;
        for (int i = 0; i < 2; ++i)
        {
            auto p = makeProcessor (sr);
            setParam (*p, ParamID::engine, 0.0f);
            setParam (*p, ParamID::drive, c.drive);
            setParam (*p, ParamID::ceiling, c.ceiling);
            setParam (*p, ParamID::delta, 1.0f);
            setParam (*p, ParamID::output, i == 0 ? quietOutput : c.output);
            p->prepareToPlay (sr, 512);
            outputs[i] = processSignal (*p, x, 512);
            latency = p->getLatencySamples();
        }
        const double ceiling = dbToGain (c.ceiling);
        Signal loud = outputs[1];
        for (auto& channel : loud) // as a file of it starts, where the program does
            channel.erase (channel.begin(), channel.begin() + latency);
        EXPECT_LE (std::max (referenceTruePeak (loud[0]), referenceTruePeak (loud[1])), ceiling);
        EXPECT_LE (bs1770TruePeak (loud, sr), ceiling);
        const float gain = dbToGain (c.output) / dbToGain (quietOutput);
        if (c.staysUnder)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (size_t i = 0; i < x[0].size(); ++i)
                    ASSERT_NEAR (outputs[1][(size_t) ch][i], outputs[0][(size_t) ch][i] * gain, 1e-5f * (float) ceiling) << i;
        }
        else
        {
            EXPECT_GT (std::max (peakOf (loud[0]), peakOf (loud[1])), 0.9f * ceiling); // it did reach the ceiling
        }
    }
}

TEST (OutputStage, MixZeroIsTheDryThroughTheOversamplersFilters)
{
    // The dry reference takes the path the processed signal takes, without the clip: the look-ahead's
    // delay, then the oversampler's filters and fractional delay ("Auto" is 4x here).
    auto p = makeProcessor (48000.0);
    setParam (*p, ParamID::engine, 0.0f);
    setParam (*p, ParamID::drive, 12.0f);
    setParam (*p, ParamID::mix, 0.0f);
    p->prepareToPlay (48000.0, 512);
    const auto x = program (20000, 48000.0, 0.5f);

    Signal expected = x;
    HalfBandOversampler oversampler;
    oversampler.prepare (2, (int) x[0].size());
    oversampler.processUp (x[0].data(), x[1].data(), (int) x[0].size());
    oversampler.processDown (expected[0].data(), expected[1].data(), (int) x[0].size());
    expectDelayed (expected, processSignal (*p, x, 512), p->getLatencySamples() - p->getOversamplerLatency (2), 1e-6f);
}

TEST (OutputStage, DeltaOfWhatIsNeverClippedIsSilentAtEveryFactor)
{
    // Full-band noise far under the ceiling: nothing is removed, so delta must be silent, up to the
    // rounding of two ways of computing the same filters, and the clip meters must read nothing.
    for (double sr : { 44100.0, 48000.0, 96000.0 })
        for (int os = 0; os <= 3; ++os)
            for (float engine : { 0.0f, 1.0f })
            {
                SCOPED_TRACE (juce::String (sr) + " Hz, os " + juce::String (os) + ", engine " + juce::String (engine));
                auto p = makeProcessor (sr);
                setParam (*p, ParamID::engine, engine);
                setParam (*p, ParamID::glue, 0.0f); // the glue rightly acts below the ceiling
                setParam (*p, ParamID::os, (float) os);
                setParam (*p, ParamID::delta, 1.0f);
                p->prepareToPlay (sr, 512);
                p->discardOutputStart (p->getLatencySamples());
                const int n = (int) sr;
                const auto out = processSignal (*p, { noise (n, dbToGain (-26.0f), 5), noise (n, dbToGain (-26.0f), 6) }, 512);
                EXPECT_LT (std::max (peakOf (out[0]), peakOf (out[1])), 1e-5f); // -100 dBFS
                EXPECT_LT (p->getMeters().clipReductionHoldDb(), 0.001f);
            }
}

TEST (OutputStage, MixAtHalfKeepsTheWetResponseAtEveryFrequency)
{
    // With the dry reference in phase with the processed signal, mixing them cannot comb-filter.
    const double freqs[] = { 100.0, 1000.0, 5000.0, 10000.0, 15000.0, 18000.0, 20000.0 };
    for (double sr : { 44100.0, 48000.0 })
        for (int os = 1; os <= 3; ++os)
            for (double f : freqs)
            {
                SCOPED_TRACE (juce::String (sr) + " Hz, os " + juce::String (os) + ", " + juce::String (f) + " Hz");
                double level[2] {};
                for (int i = 0; i < 2; ++i)
                {
                    auto p = makeProcessor (sr);
                    setParam (*p, ParamID::engine, 0.0f);
                    setParam (*p, ParamID::os, (float) os);
                    setParam (*p, ParamID::mix, i == 0 ? 1.0f : 0.5f);
                    p->prepareToPlay (sr, 512);
                    const auto x = sine ((int) sr / 2, f, sr, 0.25f);
                    const auto out = processSignal (*p, { x, x }, 512);
                    double power = 0.0;
                    for (size_t k = out[0].size() / 2; k < out[0].size(); ++k)
                        power += (double) out[0][k] * out[0][k];
                    level[i] = 10.0 * std::log10 (power);
                }
                EXPECT_NEAR (level[1], level[0], 0.05);
            }
}

TEST (SafetyLimiter, InterpolatorsHaveUnitGainAtDc)
{
    float halfway = 0.0f;
    for (float c : SafetyLimiter::makeHalfwayTaps())
        halfway += 2.0f * c; // each tap weighs a pair of samples
    EXPECT_NEAR (halfway, 1.0f, 1e-6f);
    const auto fine = SafetyLimiter::makeFineTable();
    for (const auto& point : fine)
    {
        float sum = 0.0f;
        for (float h : point)
            sum += h;
        EXPECT_NEAR (sum, 1.0f, 1e-6f);
    }
    // The fourth fine point sits halfway between its two samples: symmetric taps.
    for (int t = 0; t < SafetyLimiter::fineTaps / 2; ++t)
        EXPECT_NEAR (fine[3][(size_t) t], fine[3][(size_t) (SafetyLimiter::fineTaps - 1 - t)], 1e-7f);
}

/** Runs a mono signal through a limiter in blocks of 64 (both channels alike). */
std::vector<float> limit (SafetyLimiter& limiter, const std::vector<float>& x, float ceiling)
{
    std::vector<float> out (x);
    for (size_t start = 0; start < out.size(); start += 64)
    {
        const int n = (int) std::min<size_t> (64, out.size() - start);
        std::vector<float> right (out.begin() + (long) start, out.begin() + (long) start + n);
        limiter.process (out.data() + start, right.data(), n, ceiling, true);
    }
    return out;
}

TEST (SafetyLimiter, CatchesAnInterSamplePeakBetweenSamplesUnderTheThreshold)
{
    SafetyLimiter limiter;
    limiter.prepare (48000.0, 64);
    const float ceiling = 0.75f; // threshold 0.746; the samples are 0.707, the waveform peaks at 1.0
    const auto out = limit (limiter, sine (4000, 12000.0, 48000.0, 1.0f, M_PI / 4.0), ceiling);
    const float peakOut = peakOf (out, 2000);
    EXPECT_LT (peakOut, 0.995f * ceiling / std::sqrt (2.0f) * 1.01f);
    EXPECT_GT (peakOut, 0.995f * ceiling / std::sqrt (2.0f) * 0.97f);
}

// The hold is a time: a peak is met as early, and shaped alike, at every sample rate.
TEST (SafetyLimiter, ClickIsMetAHoldLengthEarlyAtEveryRate)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        SafetyLimiter limiter;
        limiter.prepare (rate, 64);
        const int delay = limiter.getDelaySamples(), early = limiter.getHoldSamples();
        EXPECT_NEAR (early / rate, 56.0 / 48000.0, 0.5 / rate);
        EXPECT_EQ (delay, SafetyLimiter::delaySamplesFor (rate));
        const int click = 500;
        const float level = 0.001f; // a quiet carrier makes the gain visible at the output
        std::vector<float> x ((size_t) (0.1 * rate), level);
        x[(size_t) click] = 1.0f;
        const auto out = limit (limiter, x, 1.0f);
        // The gain falls over a hold length before the interval that ends with the click comes out.
        const int clickOut = click + delay;
        for (int n = delay; n < clickOut - early; ++n)
            ASSERT_EQ (out[(size_t) n], level) << n;
        EXPECT_LT (out[(size_t) (clickOut - early + 1)], level);
        EXPECT_LE (out[(size_t) clickOut], 0.995f + 1e-6f);
        EXPECT_NEAR (out.back(), level, level * 0.01f); // recovered after about 60 ms plus the hold
    }
}

// Blocks that need no estimate, once the gains rest at 1, take a shorter way through; the samples
// must not depend on how the signal is cut into blocks.
TEST (SafetyLimiter, BlocksOfAnyLengthGiveTheSameSamples)
{
    const int total = 30000;
    const auto x = test::noise (total, 1.0f, 41);
    std::vector<float> left (total), right (total);
    for (int i = 0; i < total; ++i)
    {
        // Quiet stretches that settle, between loud ones over the threshold.
        const float level = (i / 4000) % 2 == 0 ? 0.05f : 1.1f;
        left[(size_t) i] = level * x[(size_t) i];
        right[(size_t) i] = 0.5f * level * x[(size_t) ((i + 7) % total)];
    }
    auto run = [&] (int block, bool applyGain) {
        SafetyLimiter limiter;
        limiter.prepare (48000.0, 4096);
        auto l = left, r = right;
        for (int start = 0; start < total; start += block)
        {
            const int n = std::min (block, total - start);
            limiter.process (l.data() + start, r.data() + start, n, 0.9f, applyGain);
        }
        return std::make_pair (l, r);
    };
    for (const bool applyGain : { true, false })
    {
        const auto expected = run (1, applyGain);
        for (const int block : { 64, 512, 1000, 4096 })
            EXPECT_TRUE (run (block, applyGain) == expected) << block << (applyGain ? "" : ", gain not applied");
    }
}

TEST (SafetyLimiter, TruePeaksOfALoudProgramStayUnderTheCeiling)
{
    // Driven into the clipper at every factor in both engines, measured by an interpolator finer and
    // longer than the limiter's own and by libebur128 (a BS.1770 meter).
    const auto program = makeProgramMaterial (48000.0, 1.0);
    const Signal in { { program.getReadPointer (0), program.getReadPointer (0) + program.getNumSamples() },
                      { program.getReadPointer (1), program.getReadPointer (1) + program.getNumSamples() } };
    // Each oversampling choice at 48 kHz ("Auto": 16x where it clips), and 1x, which only "Auto" above
    // 400 kHz runs: there the program plays 16 times as fast.
    const struct
    {
        double rate;
        float os;
        int factor;
    } choices[] = { { 48000.0, 1.0f, 2 }, { 48000.0, 2.0f, 4 }, { 48000.0, 3.0f, 8 }, { 48000.0, 0.0f, 16 }, { 768000.0, 0.0f, 1 } };
    for (float engine : { 0.0f, 1.0f })
        for (const auto& choice : choices)
            for (float drive : { 6.0f, 12.0f })
                for (float ceilingDb : { -0.1f, -1.0f })
                {
                    const double sr = choice.rate;
                    const int factor = choice.factor;
                    auto p = makeProcessor (sr);
                    setParam (*p, ParamID::engine, engine);
                    setParam (*p, ParamID::os, choice.os);
                    setParam (*p, ParamID::drive, drive);
                    setParam (*p, ParamID::ceiling, ceilingDb);
                    p->prepareToPlay (sr, 512);
                    const auto out = processSignal (*p, in, 512);
                    const double ceiling = dbToGain (ceilingDb);
                    SCOPED_TRACE (testing::Message() << "engine " << engine << ", " << factor << "x, drive " << drive
                                                     << ", ceiling " << ceilingDb);
                    EXPECT_LE (std::max (referenceTruePeak (out[0]), referenceTruePeak (out[1])), ceiling);
                    EXPECT_LE (bs1770TruePeak (out, sr), ceiling);
                }
}

TEST (OutputStage, LevelMatchBringsSixDecibelsOfDriveBack)
{
    auto p = makeProcessor (48000.0);
    setParam (*p, ParamID::engine, 0.0f);
    setParam (*p, ParamID::drive, 6.0f);
    setParam (*p, ParamID::match, 1.0f);
    p->prepareToPlay (48000.0, 512);
    const auto x = program (48000 * 2, 48000.0, 0.05f);
    const auto out = processSignal (*p, x, 512);
    auto rms = [] (const std::vector<float>& v, int from, int to) {
        double sum = 0.0;
        for (int i = from; i < to; ++i)
            sum += (double) v[(size_t) i] * v[(size_t) i];
        return std::sqrt (sum / (to - from));
    };
    const double ratio = rms (out[0], 60000, 96000) / rms (x[0], 60000, 96000);
    EXPECT_NEAR (20.0 * std::log10 (ratio), 0.0, 0.5);
}

namespace
{
/** Largest component below 20 kHz that is not a harmonic of f0, relative to f0, in dB. */
double worstNonHarmonicDb (const std::vector<float>& x, double sampleRate, double f0)
{
    constexpr int order = 16, size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> data (2 * size, 0.0f);
    for (int i = 0; i < size; ++i)
    {
        const double w = 0.35875 - 0.48829 * std::cos (2 * M_PI * i / size) + 0.14128 * std::cos (4 * M_PI * i / size)
                         - 0.01168 * std::cos (6 * M_PI * i / size);
        data[(size_t) i] = (float) (w * x[x.size() - size + (size_t) i]);
    }
    fft.performFrequencyOnlyForwardTransform (data.data());
    const double binHz = sampleRate / size;
    auto near = [&] (int bin, double f) { return std::abs (bin * binHz - f) < 12 * binHz; };
    double fundamental = 0.0, worst = 0.0;
    for (int bin = 1; bin * binHz < 20000.0; ++bin)
    {
        const double m = data[(size_t) bin];
        if (near (bin, f0))
            fundamental = std::max (fundamental, m);
        else if (! near (bin, 2 * f0) && bin * binHz > 20.0)
            worst = std::max (worst, m);
    }
    return 20.0 * std::log10 (worst / fundamental);
}
} // namespace

TEST (Oversampling, AliasingFallsAsTheFactorRises)
{
    const double sr = 48000.0, f0 = 7000.0;
    const float drive = dbToGain (18.0f);
    double previous = 0.0;
    for (int index = 0; index <= 3; ++index)
    {
        auto os = index > 0 ? makeClipperOversampler (index, 512) : nullptr;
        auto x = sine (512 * 160, f0, sr, 0.5f * drive);
        auto y = x;
        for (size_t start = 0; start < x.size(); start += 512)
        {
            ClipContext c { shapeHard, 0.0f, 1.0f, 1.0f };
            float* channels[2] = { x.data() + start, y.data() + start };
            juce::dsp::AudioBlock<float> block (channels, 2, 512);
            if (os == nullptr)
            {
                for (size_t i = 0; i < 512; ++i)
                    clipPair (channels[0][i], channels[1][i], c);
                continue;
            }
            auto up = os->processSamplesUp (block);
            for (size_t i = 0; i < up.getNumSamples(); ++i)
                clipPair (up.getChannelPointer (0)[i], up.getChannelPointer (1)[i], c);
            os->processSamplesDown (block);
        }
        const double worst = worstNonHarmonicDb (x, sr, f0);
        std::cout << "[ aliasing ] " << (1 << index) << "x: worst non-harmonic below 20 kHz " << worst << " dB" << std::endl;
        if (index > 0)
        {
            EXPECT_LT (worst, previous - 3.0);
        }
        previous = worst;
    }
}

