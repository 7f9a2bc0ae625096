#include "TestHelpers.h"
#include "engine/DrumShaper.h"
#include "engine/DspMath.h"
#include "engine/ToneStage.h"
#include "engine/VectorMath.h"
#include "engine/WidthStage.h"
#include "state/Parameters.h"

#include <gtest/gtest.h>
#include <random>
#include <juce_dsp/juce_dsp.h>

using namespace orvan;
using namespace orvan::test;

namespace
{
constexpr double sr = 48000.0;

/** A hit: 0.5 ms rise, then a 200 ms exponential decay of a 100 Hz tone. */
std::vector<float> decayingHit (int numSamples)
{
    std::vector<float> x ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / sr;
        x[(size_t) i] = (float) (0.8 * std::min (1.0, t / 0.0005) * std::exp (-t / 0.2) * std::sin (2 * M_PI * 100 * t));
    }
    return x;
}

/** Drum hits that decay with 200 ms: a kick (a tone falling from 165 to 55 Hz), a tom (180 Hz), a
    snare (a 200 Hz tone under noise) and a snare or clap whose tone carries Gaussian noise at a
    third of its level (in RMS), whose peaks stand well above the tail around them. */
std::vector<float> drumHit (int numSamples, int kind)
{
    std::vector<float> x ((size_t) numSamples);
    const auto rattle = noise (numSamples, 1.0f, 11);
    std::mt19937 rng (11);
    std::normal_distribution<double> gaussian;
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / sr, decay = 0.8 * std::exp (-t / 0.2);
        double v = 0.0;
        if (kind == 0)
            v = std::sin (2 * M_PI * 55 * t * (1 + 2 * std::exp (-t * 40)));
        else if (kind == 1)
            v = std::sin (2 * M_PI * 180 * t);
        else if (kind == 2)
            v = 0.5 * std::sin (2 * M_PI * 200 * t) + 0.5 * rattle[(size_t) i];
        else
            v = std::sin (2 * M_PI * 150 * t) + std::sqrt (0.5) / 3.0 * gaussian (rng);
        x[(size_t) i] = (float) (decay * v);
    }
    return x;
}

std::vector<float> shaperGains (const std::vector<float>& x, float punch, float body, float attack = 8.0f,
                                float release = 120.0f)
{
    DrumShaper shaper;
    shaper.prepare (sr);
    shaper.setParameters (punch, body, attack, release);
    std::vector<float> g;
    for (float v : x)
        g.push_back (shaper.process (v, v));
    return g;
}

double energyDb (const std::vector<float>& x, const std::vector<float>& gain, int from, int to)
{
    double e = 0.0;
    for (int i = from; i < to; ++i)
        e += std::pow ((double) x[(size_t) i] * gain[(size_t) i], 2.0);
    return 10.0 * std::log10 (e);
}

/** Level in dB of the component at freqHz (single-bin DFT over whole periods). */
double componentDb (const std::vector<float>& x, double freqHz, int from)
{
    double re = 0.0, im = 0.0;
    for (size_t i = (size_t) from; i < x.size(); ++i)
    {
        re += x[i] * std::cos (2 * M_PI * freqHz * (double) i / sr);
        im += x[i] * std::sin (2 * M_PI * freqHz * (double) i / sr);
    }
    return 20.0 * std::log10 (2.0 * std::sqrt (re * re + im * im) / (double) (x.size() - (size_t) from) + 1e-30);
}

/** The left output of a stereo stage fed x on the left and sideSign * x on the right. */
template <typename Stage>
std::vector<float> leftOutput (Stage& stage, const std::vector<float>& x, float sideSign = 1.0f)
{
    std::vector<float> y;
    for (float v : x)
    {
        float l = v, r = sideSign * v;
        stage.process (l, r);
        y.push_back (l);
    }
    return y;
}

double rmsRatioDb (const std::vector<float>& in, const std::vector<float>& out, int from)
{
    double a = 0.0, b = 0.0;
    for (size_t i = (size_t) from; i < in.size(); ++i)
    {
        a += (double) in[i] * in[i];
        b += (double) out[i] * out[i];
    }
    return 10.0 * std::log10 (b / a);
}
} // namespace

TEST (DrumShaper, PunchLaw)
{
    struct Case
    {
        float lead, punch, expectedDb;
    };
    const Case cases[] = { { 3.0f, 6.0f, 3.0f }, { 6.0f, 6.0f, 6.0f }, { 12.0f, 6.0f, 6.0f },
                           { 3.0f, -6.0f, -3.0f }, { 6.0f, -6.0f, -6.0f }, { 0.0f, 6.0f, 0.0f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (DrumShaper::gainDb (c.lead, 0.0f, c.punch, 0.0f), c.expectedDb) << c.lead << " " << c.punch;
    EXPECT_NEAR (dbToGain (DrumShaper::gainDb (3.0f, 0.0f, 6.0f, 0.0f)), 1.41f, 0.005f);
    EXPECT_FLOAT_EQ (DrumShaper::gainDb (0.0f, -3.0f, 0.0f, 6.0f), 3.0f);
    EXPECT_FLOAT_EQ (DrumShaper::gainDb (0.0f, -9.0f, 0.0f, -6.0f), -6.0f);
}

TEST (DrumShaper, StepIntoASineLiftsThenSettles)
{
    const auto x = sine (48000, 1000.0, sr, 0.5f);
    const auto g = shaperGains (x, 6.0f, 0.0f, 20.0f);
    float maxGain = 0.0f;
    for (int i = 0; i < 4800; ++i)
        maxGain = std::max (maxGain, g[(size_t) i]);
    EXPECT_NEAR (20.0f * std::log10 (maxGain), 6.0f, 0.3f);
    // The slow peak follower settles a little under a sine's peaks, so a small lift remains.
    EXPECT_LT (20.0f * std::log10 (g.back()), 1.5f);

    // With the slowest attack barely slower than the fast one, the lift stays small.
    const auto quick = shaperGains (x, 6.0f, 0.0f, 0.5f);
    EXPECT_LT (20.0f * std::log10 (*std::max_element (quick.begin(), quick.end())), 2.0f);
}

TEST (DrumShaper, NeutralAmountsKeepUnityGain)
{
    const auto g = shaperGains (decayingHit (24000), 0.0f, 0.0f);
    for (float v : g)
        ASSERT_EQ (v, 1.0f);
}

TEST (DrumShaper, BodyShapesTheTailNotTheAttack)
{
    const int n = 48000;
    const auto x = decayingHit (n);
    const auto neutral = shaperGains (x, 0.0f, 0.0f);
    const auto more = shaperGains (x, 0.0f, 6.0f);
    const auto less = shaperGains (x, 0.0f, -6.0f);

    const int tail = (int) (0.030 * sr);
    EXPECT_GE (energyDb (x, more, tail, n) - energyDb (x, neutral, tail, n), 3.0);
    EXPECT_LE (energyDb (x, less, tail, n) - energyDb (x, neutral, tail, n), -3.0);
    for (int i = 0; i < (int) (0.002 * sr); ++i)
    {
        ASSERT_LT (std::abs (20.0f * std::log10 (more[(size_t) i])), 0.5f) << i;
        ASSERT_LT (std::abs (20.0f * std::log10 (less[(size_t) i])), 0.5f) << i;
    }
}

TEST (DrumShaper, BodyShapesTheTailsOfALoopAndLeavesEveryAttack)
{
    // Hits 300 ms apart, each decaying with 200 ms: every hit starts over the previous one's tail.
    const int period = (int) (0.3 * sr), hits = 6, n = period * hits;
    const int attackEnd = (int) (0.002 * sr), tailStart = (int) (0.030 * sr);
    for (int kind : { 0, 1, 2, 3 })
    {
        const auto oneHit = drumHit (n, kind);
        std::vector<float> x ((size_t) n, 0.0f);
        for (int h = 0; h < hits; ++h)
            for (int i = h * period; i < n; ++i)
                x[(size_t) i] += oneHit[(size_t) (i - h * period)];

        const auto neutral = shaperGains (x, 0.0f, 0.0f);
        for (float body : { 6.0f, -6.0f })
        {
            const auto shaped = shaperGains (x, 0.0f, body);
            for (int h = 1; h < hits; ++h)
            {
                const int start = h * period;
                const double attackChange = energyDb (x, shaped, start, start + attackEnd) - energyDb (x, neutral, start, start + attackEnd);
                const double tailChange = energyDb (x, shaped, start + tailStart, start + period)
                                          - energyDb (x, neutral, start + tailStart, start + period);
                EXPECT_LT (std::abs (attackChange), 0.5) << "kind " << kind << ", hit " << h << ", body " << body;
                EXPECT_GE (tailChange * (body > 0 ? 1.0 : -1.0), 3.0) << "kind " << kind << ", hit " << h << ", body " << body;
            }
        }
    }
}

TEST (DrumShaper, BodyShapesTheTailOfASingleNoisyHit)
{
    // Noise peaks in a tail must not count as new hits that restart the sustain detector.
    const int n = 48000;
    const int tail = (int) (0.030 * sr), attackEnd = (int) (0.002 * sr);
    for (int kind : { 2, 3 })
    {
        const auto x = drumHit (n, kind);
        const auto neutral = shaperGains (x, 0.0f, 0.0f);
        for (float body : { 6.0f, -6.0f })
        {
            const auto shaped = shaperGains (x, 0.0f, body);
            const double change = energyDb (x, shaped, tail, n) - energyDb (x, neutral, tail, n);
            EXPECT_GE (change * (body > 0 ? 1.0 : -1.0), 3.0) << "kind " << kind << ", body " << body;
            EXPECT_LT (std::abs (energyDb (x, shaped, 0, attackEnd) - energyDb (x, neutral, 0, attackEnd)), 0.5)
                << "kind " << kind << ", body " << body;
        }
    }
}

TEST (DrumShaper, BodyZeroIsExactlyTheTransientShaper)
{
    // Reference: the transient detector alone (fast 0.4 ms and slow attacks sharing one release).
    const auto x = decayingHit (24000);
    const float fastA = (float) std::exp (-1.0 / (sr * (double) 0.4f * 0.001));
    const float slowA = (float) std::exp (-1.0 / (8.0 * sr * 0.001));
    const float rel = (float) std::exp (-1.0 / (120.0 * sr * 0.001));
    float fast = 0.0f, slow = 0.0f, gain = 1.0f;
    const auto g = shaperGains (x, 5.0f, 0.0f);
    for (size_t i = 0; i < x.size(); ++i)
    {
        const float v = std::abs (x[i]);
        fast = (fast - v) * (v > fast ? fastA : rel) + v;
        slow = (slow - v) * (v > slow ? slowA : rel) + v;
        // The shaper's own logarithm and power (a few ulp from the library's, and without its calls).
        float db = 0.0f;
        if (fast > 1e-5f && slow > 1e-5f)
        {
            const float d = vectormath::gainToDb (fast / slow);
            if (d > 0.0f)
                db = std::min (d / 6.0f, 1.0f) * 5.0f;
        }
        gain += (vectormath::dbToGain (db) - gain) * 0.08f;
        ASSERT_EQ (g[i], gain) << i;
    }
}

TEST (DrumShaper, ProcessorAppliesItOnlyWhileOn)
{
    const double oneXRate = 768000.0; // "Auto" runs the clipper without oversampling here
    auto off = makeProcessor (oneXRate);
    setNeutral (*off);
    setParam (*off, ParamID::drive, 6.0f);
    setParam (*off, ParamID::punch, 6.0f);
    off->prepareToPlay (oneXRate, 512);
    const auto x = sine (40000, 200.0, oneXRate, 0.2f);
    const auto out = processSignal (*off, { x, x }, 512);
    const int latency = off->getLatencySamples();
    const float g = dbToGain (6.0f);
    for (size_t i = (size_t) latency; i < x.size(); ++i)
        ASSERT_EQ (out[0][i], x[i - (size_t) latency] * g);
}

TEST (DrumShaper, SwitchingOffAndOnResumesFromTheFrozenEnvelopes)
{
    auto p = makeProcessor (192000.0);
    setNeutral (*p);
    setParam (*p, ParamID::drum, 1.0f);
    setParam (*p, ParamID::punch, 6.0f);
    setParam (*p, ParamID::attack, 20.0f);
    p->prepareToPlay (192000.0, 512);
    const int latency = p->getLatencySamples();
    const int block = 512, blocks = 400;
    const auto x = sine (block * blocks, 300.0, 192000.0, 0.3f);
    std::vector<float> out;
    for (int b = 0; b < blocks; ++b)
    {
        if (b == 250)
            setParam (*p, ParamID::drum, 0.0f);
        if (b == 300)
            setParam (*p, ParamID::drum, 1.0f);
        std::vector<float> chunk (x.begin() + b * block, x.begin() + (b + 1) * block);
        const auto y = processSignal (*p, { chunk, chunk }, block);
        out.insert (out.end(), y[0].begin(), y[0].end());
    }
    // After switching back on, the level carries on from where it was: no new attack is detected.
    std::vector<float> before (out.begin() + 230 * block + latency, out.begin() + 250 * block);
    std::vector<float> resumed (out.begin() + 300 * block + latency, out.begin() + 340 * block + latency);
    EXPECT_LT (peakOf (resumed), peakOf (before) * dbToGain (0.5f));
    EXPECT_GT (peakOf (resumed), peakOf (before) * dbToGain (-0.5f));
}

TEST (Tone, FlatThresholds)
{
    struct Case
    {
        ToneSettings settings;
        bool flat;
    };
    const Case cases[] = {
        { {}, true },
        { { 0.0005f, 0, 0, 0, 0 }, true },
        { { 0.002f, 0, 0, 0, 0 }, false },
        { { 0, 0.005f, 0, 0, 0 }, true },
        { { 0, 0.02f, 0, 0, 0 }, false },
        { { 0, 0, 0, 0, 0.0005f }, true },
        { { 0, 0, 0, 0, 0.001f }, false },
    };
    for (const auto& c : cases)
    {
        ToneStage tone;
        tone.prepare (sr);
        tone.setSettings (c.settings);
        EXPECT_EQ (tone.isFlat(), c.flat) << c.settings.balance << " " << c.settings.lowDb << " " << c.settings.air;
    }
}

TEST (Tone, BalanceTiltMeasuredWithSines)
{
    const std::pair<double, double> expected[] = { { 20.0, 3.5 }, { 220.0, 1.75 }, { 1000.0, 0.0 }, { 3500.0, -1.75 }, { 20000.0, -3.5 } };
    const double tolerance[] = { 0.1, 0.05, 0.25, 0.05, 0.1 };
    for (float balance : { 1.0f, -1.0f })
        for (size_t k = 0; k < 5; ++k)
        {
            const auto [f, db] = expected[k];
            ToneStage tone;
            tone.prepare (sr);
            tone.setSettings ({ balance, 0, 0, 0, 0 });
            const auto x = sine (96000, f, sr, 0.25f);
            const auto y = leftOutput (tone, x);
            EXPECT_NEAR (rmsRatioDb (x, y, 48000), balance * db, tolerance[k]) << f << " Hz, balance " << balance;
            EXPECT_NEAR (toneResponseDb ({ balance, 0, 0, 0, 0 }, f, sr), balance * db, tolerance[k]) << f;
        }
}

TEST (Tone, AirExciterAddsTheSecondHarmonicOfHighsOnly)
{
    auto secondHarmonicDb = [] (double f) {
        ToneStage tone;
        tone.prepare (sr);
        tone.setSettings ({ 0, 0, 0, 0, 1.0f });
        const auto y = leftOutput (tone, sine (48000, f, sr, 0.5f));
        return componentDb (y, 2.0 * f, 24000) - componentDb (y, f, 24000);
    };
    const double high = secondHarmonicDb (4000.0);
    const double low = secondHarmonicDb (500.0);
    EXPECT_GT (high, -40.0);
    EXPECT_LT (low, high - 20.0);
}

namespace
{
/** The exciter's second harmonic at the base rate, computed as the tone stage computed it before it
    oversampled: the reference for the level and colour the exciter must keep. */
double baseRateSecondHarmonicDb (double f)
{
    Biquad input, output;
    input.c = exciterHighPass (3200.0, sr);
    output.c = exciterHighPass (5000.0, sr);
    double envelope = 0.0;
    const auto x = sine (48000, f, sr, 0.5f);
    std::vector<float> y;
    for (float v : x)
    {
        const double h = input.process (v);
        envelope = (envelope - std::abs (h)) * (std::abs (h) > envelope ? 0.995 : 0.9995) + std::abs (h);
        const double d = envelope + 1e-5, u = (h / d) * (h / d) * 0.5;
        y.push_back ((float) (0.7 * output.process (u / (u + 1.0) * d)));
    }
    return componentDb (y, 2.0 * f, 24000) - componentDb (x, f, 24000);
}
} // namespace

TEST (Tone, AirExciterHarmonicsDoNotFoldBackAndCarryNoDc)
{
    // At air 1 every tone the air band passes: only its own harmonics below 20 kHz (a law at twice the
    // rate folded 8 × 9 kHz to 16 kHz, 6 × 13 kHz to 10 kHz), and no offset.
    for (const double rate : { 44100.0, 48000.0 })
        for (const double f : { 7000.0, 9000.0, 11000.0, 13000.0, 15000.0 })
        {
            ToneStage tone;
            tone.prepare (rate);
            tone.setSettings ({ 0, 0, 0, 0, 1.0f });
            const auto x = sine (1 << 16, f, rate, 0.5f);
            std::vector<float> y = x, right = x;
            tone.process (y.data(), right.data(), (int) y.size());
            const auto db = spectrumDb (y, 1 << 15);
            const double binHz = rate / (1 << 15);
            const double fundamental = db[(size_t) std::lround (f / binHz)];
            double worst = -400.0, worstHz = 0.0;
            for (size_t i = 1; (double) i * binHz < 20000.0; ++i)
            {
                const double hz = (double) i * binHz;
                const double harmonic = std::round (hz / f) * f;
                if (harmonic > 0.0 && std::abs (hz - harmonic) < 8 * binHz) // the window's main lobe
                    continue;
                if (db[i] - fundamental > worst)
                {
                    worst = db[i] - fundamental;
                    worstHz = hz;
                }
            }
            EXPECT_LT (worst, -90.0) << f << " Hz at " << rate << ": at " << worstHz << " Hz";
            EXPECT_LT (db[0] - windowGainDb, -100.0) << f << " Hz at " << rate << ": DC";
        }
}

TEST (Tone, AirExciterMakesNothingAClipperTurnsIntoLowLines)
{
    // Its second harmonic of 11 kHz at 44.1 kHz (22 kHz) stays out: clipped, it came back as an offset
    // at -45 dBFS and a line at 100 Hz (2 × 22 kHz folded) at -41.5 dBc.
    const double rate = 44100.0;
    auto p = test::makeProcessor (rate);
    test::setParam (*p, ParamID::engine, 0.0f);
    test::setParam (*p, ParamID::drive, 6.0f);
    test::setParam (*p, ParamID::air, 1.0f);
    p->prepareToPlay (rate, 512);
    const auto x = sine (1 << 16, 11000.0, rate, 0.5f);
    const auto db = spectrumDb (test::processSignal (*p, { x, x }, 512)[0], 1 << 15);
    const double binHz = rate / (1 << 15);
    const double fundamental = db[(size_t) std::lround (11000.0 / binHz)];
    EXPECT_LT (db[0] - windowGainDb, -100.0);
    for (size_t i = 1; (double) i * binHz < 1000.0; ++i)
        EXPECT_LT (db[i] - fundamental, -120.0) << (double) i * binHz << " Hz";
}

TEST (Tone, AirExciterKeepsTheLevelOfItsHarmonics)
{
    for (double f : { 3000.0, 4000.0, 5000.0 }) // where nothing folds onto the base-rate law's own 2f
    {
        ToneStage tone;
        tone.prepare (sr);
        tone.setSettings ({ 0, 0, 0, 0, 1.0f });
        const auto x = sine (48000, f, sr, 0.5f);
        const auto y = leftOutput (tone, x);
        const double added = componentDb (y, 2.0 * f, 24000) - componentDb (x, f, 24000);
        // At twice the rate the law also sees the peaks between base samples: a tenth of a dB at 5 kHz.
        EXPECT_NEAR (added, baseRateSecondHarmonicDb (f), 0.15) << f;
    }
}

TEST (Tone, TinyChangesDoNotRedesign)
{
    auto run = [] (float secondMid) {
        ToneStage tone;
        tone.prepare (sr);
        tone.setSettings ({ 0, 0, 1.0f, 0, 0 });
        tone.setSettings ({ 0, 0, secondMid, 0, 0 });
        return leftOutput (tone, noise (4000, 0.5f, 4));
    };
    EXPECT_EQ (run (1.00005f), run (1.0f));
    EXPECT_NE (run (1.0002f), run (1.0f));
}

TEST (Width, ThresholdAndMono)
{
    WidthStage width;
    width.prepare (sr);
    width.setWidth (0.001f);
    EXPECT_FALSE (width.isActive());
    width.setWidth (1.0f);
    EXPECT_TRUE (width.isActive());
    for (float v : noise (2000, 0.7f, 8))
    {
        float l = v, r = v;
        width.process (l, r);
        ASSERT_EQ (l, v);
        ASSERT_EQ (r, v);
    }
}

TEST (Width, SideShelfOnAPureSideSignal)
{
    const std::pair<double, double> expected[] = { { 100.0, 0.0 }, { 1500.0, 2.5 }, { 10000.0, 5.0 } };
    for (const auto& [f, db] : expected)
    {
        WidthStage width;
        width.prepare (sr);
        width.setWidth (1.0f);
        const auto x = sine (48000, f, sr, 0.3f);
        const auto y = leftOutput (width, x, -1.0f);
        EXPECT_NEAR (rmsRatioDb (x, y, 24000), db, 0.05) << f;
    }
}

namespace
{
/** Runs a stereo stage over noise once sample by sample and once in blocks of awkward lengths;
    the two must agree to the bit, or state is lost between blocks. */
template <typename Stage>
void expectBlocksMatchSingleSamples (Stage& whole, Stage& single)
{
    const auto x = noise (3000, 0.6f, 12), y = noise (3000, 0.6f, 13);
    auto left = x, right = y, expectedL = x, expectedR = y;
    for (size_t i = 0; i < x.size(); ++i)
        single.process (expectedL[i], expectedR[i]);
    const size_t lengths[] = { 1, 63, 64, 65, 200, 512, 129 };
    for (size_t start = 0, call = 0; start < x.size(); ++call)
    {
        const size_t length = std::min (lengths[call % std::size (lengths)], x.size() - start);
        whole.process (left.data() + start, right.data() + start, (int) length);
        start += length;
    }
    EXPECT_EQ (left, expectedL);
    EXPECT_EQ (right, expectedR);
}
} // namespace

TEST (Tone, BlocksOfAnyLengthGiveTheSameSamplesAsOneAtATime)
{
    ToneStage whole, single;
    for (auto* t : { &whole, &single })
    {
        t->prepare (sr);
        t->setSettings ({ 0.4f, 2.0f, -1.5f, 1.0f, 0.8f }); // every section and the exciter
    }
    expectBlocksMatchSingleSamples (whole, single);
}

TEST (Width, BlocksOfAnyLengthGiveTheSameSamplesAsOneAtATime)
{
    WidthStage whole, single;
    for (auto* w : { &whole, &single })
    {
        w->prepare (sr);
        w->setWidth (0.7f);
    }
    expectBlocksMatchSingleSamples (whole, single);
}

