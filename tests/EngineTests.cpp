/*
 * Tests for the engine's building blocks and for the processor as a whole: crossover filter
 * designs, stereo and in-place filter forms, the sliding-window minimum and average, the
 * look-ahead limiter, the three-band glue, the fast math routines and the clipper. Many tests run
 * a block, vector or in-place form next to a sample-by-sample reference and demand bit-equal
 * samples, so any state lost between blocks or lanes shows at once. Signals come from the shared
 * test helpers (seeded noise, sines), and processor tests go through makeProcessor, setParam and
 * processSignal. Each test builds and prepares its own objects, so no state passes between tests.
 */
#include "TestHelpers.h"
#include "engine/AllPassNetwork.h"
#include "engine/Biquad.h"
#include "engine/DspMath.h"
#include "engine/LookAheadLimiter.h"
#include "engine/SlidingWindow.h"
#include "engine/StereoBiquad.h"
#include "engine/ThreeBandGlue.h"
#include "engine/VectorMath.h"
#include "state/Parameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <random>

using namespace orvan;

TEST (Crossover, ButterworthSectionsHaveTheirResponse)
{
    // Each crossover section at 48 kHz: -3.01 dB at its frequency, flat a decade inside its band,
    // 12 dB an octave out and 40 dB a decade out (the bilinear warping steepens the top octaves).
    const struct
    {
        // Per row: the section's design frequency and type, then the probe frequency with its
        // expected level and tolerance. For example, 300 Hz is an octave above 150 Hz, and a
        // second-order Butterworth gives 10·log10(1 + 2⁴) ≈ 12.30 dB there.
        double cutoffHz;
        bool highPass;
        double freqHz, expectedDb, toleranceDb;
    } points[] = {
        { 150, false, 15, 0.0, 0.01 },     { 150, false, 150, -3.01, 0.01 },   { 150, false, 300, -12.31, 0.02 },
        { 150, false, 1500, -40.06, 0.02 }, { 150, true, 15, -40.0, 0.02 },     { 150, true, 75, -12.30, 0.02 },
        { 150, true, 150, -3.01, 0.01 },    { 150, true, 1500, 0.0, 0.01 },     { 3000, false, 300, 0.0, 0.01 },
        { 3000, false, 3000, -3.01, 0.01 }, { 3000, false, 6000, -12.97, 0.02 }, { 3000, true, 1500, -12.46, 0.02 },
        { 3000, true, 3000, -3.01, 0.01 },  { 3000, true, 20000, 0.0, 0.01 },
    };
    for (const auto& p : points)
    {
        // The designer is picked by the row's flag; both return coefficients only, so the response
        // is checked without running any samples.
        const auto c = p.highPass ? butterworthHighPass (p.cutoffHz, 48000.0) : butterworthLowPass (p.cutoffHz, 48000.0);
        EXPECT_NEAR (magnitudeDb (c, p.freqHz, 48000.0), p.expectedDb, p.toleranceDb)
            << (p.highPass ? "high-pass " : "low-pass ") << p.cutoffHz << " Hz at " << p.freqHz << " Hz";
    }
}

TEST (Crossover, LinkwitzRileyPairSumsToTheSecondOrderAllPass)
{
    // Three rates and the two crossover frequencies, so both the warping and the rate scaling are
    // covered.
    for (double sr : { 44100.0, 48000.0, 96000.0 })
        for (double f : { 150.0, 3000.0 })
        {
            // Each fourth-order Linkwitz-Riley filter is its Butterworth section twice in series.
            Biquad lp[2], hp[2], allPass;
            for (auto& b : lp)
                b.c = butterworthLowPass (f, sr);
            for (auto& b : hp)
                b.c = butterworthHighPass (f, sr);
            allPass.c = crossoverAllPass (f, sr);
            const auto x = test::noise (20000, 1.0f, 3);
            for (size_t i = 0; i < x.size(); ++i)
            {
                // Each branch chains its two identical sections, giving the fourth-order filter.
                // All filters start from zero state, so the sum must follow the all-pass sample by
                // sample to within 1e-9.
                const double sum = lp[1].process (lp[0].process (x[i])) + hp[1].process (hp[0].process (x[i]));
                ASSERT_NEAR (sum, allPass.process (x[i]), 1e-9) << sr << " " << f;
            }
        }
}

TEST (StereoBiquad, EachLaneIsExactlyTheScalarSection)
{
    // Different sections and states per channel, so a swapped or shared lane shows.
    Biquad left, right;
    left.c = peakFilter (900.0, 4.0, 0.7, 48000.0);
    right.c = butterworthHighPass (120.0, 48000.0);
    // Nonzero starting states, so a load that dropped the state would change the very first
    // outputs.
    left.s1 = 0.01;
    right.s2 = -0.02;
    StereoBiquad both;
    // The loaded pair must carry both sections' coefficients and states, since the lanes are
    // compared with left and right as they stand.
    both.load (left, right);
    const auto x = test::noise (3000, 0.9f, 21), y = test::noise (3000, 0.9f, 22);
    for (size_t i = 0; i < x.size(); ++i)
    {
        auto in = StereoBiquad::Pair::expand (0.0);
        // Lane 0 carries the left sample and lane 1 the right, matching the order given to load
        // and store.
        in.set (0, x[i]);
        in.set (1, y[i]);
        const auto out = both.process (in);
        // Exact equality: each lane must do the scalar section's arithmetic in the same order.
        ASSERT_EQ (out.get (0), left.process (x[i])) << i;
        ASSERT_EQ (out.get (1), right.process (y[i])) << i;
    }
    Biquad storedLeft, storedRight;
    // After the run, the states written back must equal those the scalar sections reached, so
    // processing could carry on in either form.
    both.store (storedLeft, storedRight);
    EXPECT_EQ (storedLeft.s1, left.s1);
    EXPECT_EQ (storedLeft.s2, left.s2);
    EXPECT_EQ (storedRight.s1, right.s1);
    EXPECT_EQ (storedRight.s2, right.s2);
}

TEST (AllPassNetwork, TwoInPlaceMatchTheSampleBySampleForm)
{
    AllPassNetwork first, second, single[2];
    for (auto* n : { &first, &second, &single[0], &single[1] })
        n->prepare (48000.0);
    const auto x = test::noise (1000, 0.8f, 23), y = test::noise (1000, 0.8f, 24);
    // c and d take the inputs swapped, so the two networks see different signals on each channel
    // and a mix-up between them shows.
    auto a = x, b = y, c = y, d = x;
    // Two calls of 600 and 400 samples: the in-place form must carry its state across the call
    // boundary.
    for (const auto& [start, count] : { std::pair { 0, 600 }, std::pair { 600, 400 } })
        processInPlace (first, a.data() + start, b.data() + start, second, c.data() + start, d.data() + start, count);
    for (size_t i = 0; i < x.size(); ++i)
    {
        // The reference keeps separate state per channel index; its double result is narrowed to
        // float as the in-place form stores it.
        ASSERT_EQ (a[i], (float) single[0].process (0, x[i])) << i;
        ASSERT_EQ (b[i], (float) single[0].process (1, y[i])) << i;
        ASSERT_EQ (c[i], (float) single[1].process (0, y[i])) << i;
        ASSERT_EQ (d[i], (float) single[1].process (1, x[i])) << i;
    }
}

TEST (Crossover, BandsSumToTheAllPassOfTheInput)
{
    const double sr = 48000.0;
    ThreeBandGlue glue;
    glue.prepare (sr);
    AllPassNetwork allPass;
    allPass.prepare (sr);

    const auto x = test::noise (20000, 0.8f, 7);
    for (size_t i = 0; i < x.size(); ++i)
    {
        // The right channel is inverted so a swap of channels would not go unnoticed.
        float l = x[i], r = -x[i];
        // With a glue amount of 0 no band is reduced, so the three bands must rebuild the input as
        // it would come through the same crossover all-pass.
        glue.process (l, r, 0.0f);
        ASSERT_NEAR (l, allPass.process (0, x[i]), 1e-6) << i;
        ASSERT_NEAR (r, allPass.process (1, -x[i]), 1e-6) << i;
    }
}

TEST (SlidingWindow, HeldMinimumAndMovingAverageMatchABruteForceWindow)
{
    std::mt19937 rng (31);
    std::uniform_real_distribution<float> u (0.0f, 1.0f);
    for (int length : { 1, 5, 64, 309 })
    {
        HeldMinimum minimum;
        MovingAverage average;
        minimum.prepare (length);
        average.prepare (length, 1.0f);
        // The average is prepared with a starting value of 1, so the reference window is
        // pre-filled with length − 1 ones.
        std::vector<float> pushed ((size_t) length - 1, 1.0f); // the average's window starts full of 1
        std::vector<float> seen;
        for (int i = 0; i < 3000; ++i)
        {
            // The first 10 samples of every 50 are exactly 1, so the minimum is also tested on
            // ties.
            const float v = i % 50 < 10 ? 1.0f : u (rng); // runs of equal values too
            pushed.push_back (v);
            seen.push_back (v);
            // The brute-force minimum looks at the last length values, or at all of them while
            // fewer than length have been seen.
            const auto windowStart = seen.size() > (size_t) length ? seen.end() - length : seen.begin();
            ASSERT_EQ (minimum.push (v), *std::min_element (windowStart, seen.end())) << length << " " << i;
            double sum = 0.0;
            for (auto it = pushed.end() - length; it != pushed.end(); ++it)
                sum += *it;
            // Near rather than exact: the running average need not add in the same order as this
            // loop.
            ASSERT_NEAR (average.push (v), sum / length, 1e-6) << length << " " << i;
        }
    }
}

TEST (LookAhead, LengthsByRate)
{
    // Rate, look-ahead and hold in samples. At 48 kHz the look-ahead is 240 samples (5 ms) and the
    // hold 336; at 250 kHz the look-ahead is 1024, short of 5 ms (1250).
    const std::tuple<double, int, int> cases[] = { { 3000.0, 16, 22 },     { 8000.0, 40, 56 },
                                                   { 44100.0, 221, 309 },  { 48000.0, 240, 336 },
                                                   { 96000.0, 480, 672 },  { 250000.0, 1024, 1524 } };
    for (const auto& [sr, l, w] : cases)
    {
        EXPECT_EQ (lookAheadLength (sr), l) << sr;
        EXPECT_EQ (holdLength (sr), w) << sr;
    }
}

TEST (LookAhead, ClipperEngineIsAPureDelay)
{
    LookAheadLimiter limiter;
    limiter.prepare (48000.0);
    // With limiting off the output is the input delayed by one less than the look-ahead length.
    const int delay = limiter.lookAhead() - 1;
    const auto x = test::noise (5000, 4.0f, 3);
    for (int i = 0; i < (int) x.size(); ++i)
    {
        // The noise peaks far above the 0.5 threshold, yet no gain may be applied while limiting
        // is off.
        float l = x[(size_t) i], r = 0.5f * x[(size_t) i];
        limiter.process (l, r, 0.5f, false);
        // Until the delay line has filled, only zeros come out.
        const float expected = i >= delay ? x[(size_t) (i - delay)] : 0.0f;
        ASSERT_EQ (l, expected);
        ASSERT_EQ (r, 0.5f * expected);
    }
}

// A block whose frames need no reduction, after the gains have settled at 1, takes a shorter way
// through the limiter; it must give the samples and the state the frame-by-frame way gives, also
// in blocks longer than the look-ahead's ring.
TEST (LookAhead, BlocksGiveTheSamplesOfOneFrameAtATime)
{
    const int total = 48000;
    const float threshold = 0.5f;
    std::vector<float> left (total), right (total);
    const auto x = test::noise (total, 1.0f, 31);
    for (int i = 0; i < total; ++i)
    {
        // Quiet stretches long enough to settle, between bursts that need reduction.
        const float level = (i / 6000) % 2 == 0 ? 0.2f : 1.2f;
        left[(size_t) i] = level * x[(size_t) i];
        right[(size_t) i] = -0.7f * level * x[(size_t) i];
    }

    for (const bool limiting : { true, false })
    {
        LookAheadLimiter frameByFrame;
        frameByFrame.prepare (48000.0);
        auto expectedL = left, expectedR = right;
        std::vector<float> expectedGains;
        for (int i = 0; i < total; ++i)
        {
            frameByFrame.process (expectedL[(size_t) i], expectedR[(size_t) i], threshold, limiting);
            // The gain of each frame is kept to check the per-block minimum and the final gain
            // below.
            expectedGains.push_back (frameByFrame.lastGain());
        }

        // Block sizes include 1000 and 4096, both longer than the 240-sample look-ahead ring at 48
        // kHz.
        for (const int block : { 1, 64, 512, 1000, 4096 })
        {
            LookAheadLimiter blocks;
            blocks.prepare (48000.0);
            auto l = left, r = right;
            for (int start = 0; start < total; start += block)
            {
                const int n = std::min (block, total - start);
                // The block form returns the smallest gain it applied within the block.
                const float smallest = blocks.process (l.data() + start, r.data() + start, n, threshold, limiting);
                const float expectedSmallest = *std::min_element (expectedGains.begin() + start, expectedGains.begin() + start + n);
                ASSERT_EQ (smallest, expectedSmallest) << block << " at " << start;
                // After a block, lastGain must equal the gain of the block's last frame.
                ASSERT_EQ (blocks.lastGain(), expectedGains[(size_t) (start + n - 1)]) << block << " at " << start;
            }
            EXPECT_EQ (l, expectedL) << block << (limiting ? " limiting" : " delay only");
            EXPECT_EQ (r, expectedR) << block << (limiting ? " limiting" : " delay only");
        }
    }
}

TEST (LookAhead, SingleOverFrameIsMetExactly)
{
    LookAheadLimiter limiter;
    limiter.prepare (48000.0);
    // length is the look-ahead L, and hold is the window W, which the comment below compares with
    // L.
    const int length = limiter.lookAhead(), hold = limiter.hold();
    const float threshold = 0.5f;
    const int k = 1000;

    std::vector<float> gains, outputs;
    for (int n = 0; n < k + hold + 20000; ++n)
    {
        // A single frame at twice the threshold, at frame k, and silence everywhere else.
        float l = n == k ? 2.0f * threshold : 0.0f, r = 0.0f;
        limiter.process (l, r, threshold, true);
        gains.push_back (limiter.lastGain());
        outputs.push_back (l);
    }

    for (int n = 0; n < k; ++n)
        ASSERT_EQ (gains[(size_t) n], 1.0f);
    for (int n = k; n < k + length - 1; ++n) // falls along a straight line before the frame comes out
    {
        ASSERT_LT (gains[(size_t) n], gains[(size_t) n - 1]);
        // The gain falls by 0.5/L per frame: with L = 240, it is 1 − 0.5/240 ≈ 0.99792 at k and
        // reaches exactly 0.5 at k + 239.
        ASSERT_NEAR (gains[(size_t) n], 1.0f - 0.5f * (float) (n - k + 1) / (float) length, 1e-6f);
    }
    for (int n = k + length - 1; n < k + hold; ++n) // held while the frame is out and W - L more
        ASSERT_NEAR (gains[(size_t) n], 0.5f, 1e-6f) << n;
    // The frame leaves the delay line L − 1 frames after it entered, at gain 0.5, so it comes out
    // at exactly the threshold.
    EXPECT_NEAR (outputs[(size_t) (k + length - 1)], threshold, 1e-6f);
    EXPECT_GT (gains[(size_t) (k + hold)], 0.5f);
    for (size_t n = (size_t) (k + hold); n < gains.size(); ++n)
        ASSERT_GE (gains[n], gains[n - 1]);
    // After the hold the gain only rises; 20000 frames later it has passed 0.98.
    EXPECT_GT (gains.back(), 0.98f); // the last half-percent follows the slow release
}

TEST (LookAhead, SustainedSineSettlesAtHalfGain)
{
    const double sr = 48000.0;
    LookAheadLimiter limiter;
    limiter.prepare (sr);
    const float threshold = 0.25f;
    // The sine peaks at twice the threshold, so the steady gain should be one half.
    const auto x = test::sine (48000, 440.0, sr, 2.0f * threshold);
    float lastPeak = 0.0f;
    for (size_t i = 0; i < x.size(); ++i)
    {
        float l = x[i], r = x[i];
        limiter.process (l, r, threshold, true);
        // Only the last 4800 samples (100 ms) are checked, once the gain has settled.
        if (i > x.size() - 4800)
        {
            EXPECT_NEAR (limiter.lastGain(), 0.5f, 2e-3f);
            lastPeak = std::max (lastPeak, std::abs (l));
        }
    }
    // The peaks must stay at the threshold (relative slack 1e-5) without falling more than 1%
    // below it.
    EXPECT_LE (lastPeak, threshold * (1.0f + 1e-5f));
    EXPECT_GT (lastPeak, threshold * 0.99f);
}

TEST (LookAhead, NoFrameEverExceedsTheThreshold)
{
    const double sr = 44100.0;
    LookAheadLimiter limiter;
    limiter.prepare (sr);
    const float threshold = 0.3f;
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    for (int n = 0; n < 200000; ++n)
    {
        // Bursts at 8 for 40 of every 3000 frames, over stretches of 20000 frames that alternate
        // between 0.2 (even) and 1.5 (odd).
        const float burst = (n % 3000 < 40) ? 8.0f : ((n / 20000) % 2 ? 1.5f : 0.2f);
        float l = u (rng) * burst, r = u (rng) * burst;
        limiter.process (l, r, threshold, true);
        // Every single frame is checked, including the first ones, before any gain has settled.
        ASSERT_LE (std::max (std::abs (l), std::abs (r)), threshold * (1.0f + 1e-5f)) << n;
    }
}

TEST (LookAhead, TurningLimitingOffReleasesWithoutAJump)
{
    LookAheadLimiter limiter;
    limiter.prepare (48000.0);
    // The largest change in gain allowed per frame: with L = 240, about 0.00417.
    const float maxStep = 1.0f / (float) limiter.lookAhead();
    float previous = 1.0f;
    for (int n = 0; n < 60000; ++n)
    {
        float l = 1.0f, r = 1.0f;
        // Limiting is on for the first 20000 frames, then off. The drop from 1 to 0.25 and the
        // release after it must both stay within the step.
        limiter.process (l, r, 0.25f, n < 20000);
        ASSERT_LE (std::abs (limiter.lastGain() - previous), maxStep + 1e-6f) << n;
        previous = limiter.lastGain();
    }
    EXPECT_GT (previous, 0.95f);
}

TEST (Glue, MidBandExampleReductions)
{
    // glue 0.5 on the mid band: threshold at a crest factor of 3 - 1.5 dB, ratio 2.5, limit 3.5 dB.
    EXPECT_NEAR (ThreeBandGlue::reductionFor (1, 0.5f, 12.0f), 3.5f, 1e-5f);
    // Below the mid band's 12 dB case: a smaller third argument gives a much smaller reduction.
    EXPECT_NEAR (ThreeBandGlue::reductionFor (1, 0.5f, 1.5f), 0.45f, 1e-5f);
    // A negative third argument gives zero, never a negative reduction.
    EXPECT_EQ (ThreeBandGlue::reductionFor (1, 0.5f, -5.0f), 0.0f);
    // glue 1: the mid band tops out at 5.5 dB, low and high at 5.1 dB.
    EXPECT_NEAR (ThreeBandGlue::reductionFor (1, 1.0f, 60.0f), 5.5f, 1e-5f);
    // At glue 1 the low and high bands stop 0.4 dB below the mid band.
    EXPECT_NEAR (ThreeBandGlue::reductionFor (0, 1.0f, 60.0f), 5.1f, 1e-5f);
    EXPECT_NEAR (ThreeBandGlue::reductionFor (2, 1.0f, 60.0f), 5.1f, 1e-5f);
}

TEST (Glue, OffZeroesReductionsAndDecaysTheSmoothedOnes)
{
    const double sr = 48000.0;
    ThreeBandGlue glue;
    glue.prepare (sr);
    const auto x = test::noise (48000, 0.5f, 5);
    for (size_t i = 0; i < x.size(); ++i)
    {
        // The first 50 samples of every 4800 are eight times louder, so every band builds up a
        // reduction.
        float l = (i % 4800 < 50) ? 8.0f * x[i] : x[i], r = l;
        glue.process (l, r, 1.0f);
    }
    float before[3];
    for (int b = 0; b < 3; ++b)
    {
        before[b] = glue.smoothedReductionDb (b);
        // Each band must hold some reduction first, or the decay checked below would prove
        // nothing.
        ASSERT_GT (before[b], 0.0f);
    }
    float l = 0.1f, r = 0.1f;
    // An amount of 0.0005 counts as off: within one frame the band reductions drop to zero, and
    // the smoothed ones decay by a factor of 0.999.
    glue.process (l, r, 0.0005f);
    for (int b = 0; b < 3; ++b)
    {
        EXPECT_EQ (glue.bandReductionDb (b), 0.0f);
        EXPECT_FLOAT_EQ (glue.smoothedReductionDb (b), before[b] * 0.999f);
    }
}

TEST (Glue, StationarySignalSettlesToUnityGain)
{
    const double sr = 48000.0;
    ThreeBandGlue glue;
    glue.prepare (sr);
    const int n = 20 * 48000;
    for (int i = 0; i < n; ++i)
    {
        const double t = i / sr;
        // One sine per band (80 Hz, 1 kHz, 8 kHz), held steady for 20 seconds.
        float l = (float) (0.3 * std::sin (2 * M_PI * 80 * t) + 0.2 * std::sin (2 * M_PI * 1000 * t)
                           + 0.1 * std::sin (2 * M_PI * 8000 * t));
        float r = l;
        glue.process (l, r, 1.0f);
    }
    // The mid band must show some reduction, so the comparison below is not met trivially by
    // zeros.
    EXPECT_GT (glue.bandReductionDb (1), 0.1f);
    for (int b = 0; b < 3; ++b)
    {
        // On a steady signal the smoothed reduction must have converged to within 0.15 dB of the
        // instantaneous one.
        EXPECT_NEAR (glue.smoothedReductionDb (b), glue.bandReductionDb (b), 0.15f) << b;
    }
}

namespace
{
/** A steady drum loop (kick, snare, hats) of 0.5 s, repeated: seconds of it, with silence at
    [silenceStart, silenceStart + silenceLength) when asked. */
std::vector<float> drumLoop (double sr, double seconds, double silenceStart = -1.0, double silenceLength = 0.0)
{
    // One loop lasts 0.5 s (24000 samples at 48 kHz).
    const int n = (int) (seconds * sr), loop = (int) (0.5 * sr);
    const auto hiss = test::noise (loop, 1.0f, 9);
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const int j = i % loop;
        const double t = j / sr;
        const double kick = 0.8 * std::exp (-t / 0.08) * std::sin (2.0 * M_PI * 55.0 * t);
        const double tSnare = t - 0.25;
        // The snare is noise starting halfway through the loop, with a 50 ms decay.
        const double snare = tSnare >= 0.0 ? 0.5 * std::exp (-tSnare / 0.05) * hiss[(size_t) j] : 0.0;
        const double tHat = std::fmod (t, 0.125);
        // A hat every 0.125 s reads the same noise at (j · 7) mod loop, so it does not repeat the
        // snare's samples.
        const double hat = 0.12 * std::exp (-tHat / 0.01) * hiss[(size_t) ((j * 7) % loop)];
        const double at = i / sr;
        // With the default start of −1 and a length of 0, no time satisfies both bounds, so
        // nothing is silenced.
        const bool quiet = at >= silenceStart && at < silenceStart + silenceLength;
        x[(size_t) i] = quiet ? 0.0f : (float) (kick + snare + hat);
    }
    return x;
}

/** RMS in dB of the output over [from, from + 2 s), the latency taken off. */
double twoSecondLevel (const std::vector<float>& y, int latency, double sr, double from)
{
    // The latency is skipped so that from refers to input time.
    const auto start = (size_t) latency + (size_t) (from * sr), length = (size_t) (2.0 * sr);
    double sum = 0.0;
    for (size_t i = start; i < start + length; ++i)
        sum += (double) y[i] * y[i];
    return 10.0 * std::log10 (sum / (double) length + 1e-30);
}
} // namespace

TEST (Glue, ASteadyProgramIsLevelFromItsFirstSecondsAndAfterASilence)
{
    // Default settings (Master Limpio, Densidad 50 %): the glue's averages start from what they first
    // hear, so the introduction is not quieter than the same music later, nor the music that follows
    // a second of silence. (Before, the first two seconds of this loop came out 1.2 dB low.)
    const double sr = 48000.0;
    // −1 means no silence; 6 silences the loop from 6 s to 7 s.
    for (const double silenceStart : { -1.0, 6.0 })
    {
        auto p = test::makeProcessor (sr);
        const auto x = drumLoop (sr, 14.0, silenceStart, 1.0);
        const auto y = test::processSignal (*p, { x, x }, 512);
        const int latency = p->getLatencySamples();
        // The reference is the span from 11.5 s to 13.5 s, inside the 14-second signal.
        const double settled = twoSecondLevel (y[0], latency, sr, 11.5);
        EXPECT_NEAR (twoSecondLevel (y[0], latency, sr, 0.0), settled, 0.2) << "the first two seconds";
        if (silenceStart > 0.0)
        {
            // The two seconds right after the silence must match the settled level.
            EXPECT_NEAR (twoSecondLevel (y[0], latency, sr, silenceStart + 1.0), settled, 0.2) << "after the silence";
        }
    }
}

TEST (Glue, ATransientAboveTheRecentAverageIsStillPulledDown)
{
    // After seconds of a steady program, a hit 12 dB above it is reduced by the glue as before.
    const double sr = 48000.0;
    ThreeBandGlue glue;
    glue.prepare (sr);
    const auto steady = drumLoop (sr, 8.0);
    for (float v : steady)
    {
        // A steady program at a quarter of the level, about 12 dB below the hit that follows.
        float l = 0.25f * v, r = l;
        glue.process (l, r, 0.5f);
    }
    float largest = 0.0f;
    const auto hit = test::noise (2400, 1.0f, 4);
    for (float v : hit)
    {
        float l = v, r = v;
        glue.process (l, r, 0.5f);
        for (int b = 0; b < ThreeBandGlue::numBands; ++b)
            largest = std::max (largest, glue.bandReductionDb (b) - glue.smoothedReductionDb (b));
    }
    EXPECT_GT (largest, 2.0f);
}

TEST (VectorMath, AgreesWithTheLibraryToFloatRounding)
{
    // Relative error (absolute where the result is under 1), over each function's working range.
    struct Case
    {
        const char* name;
        std::function<float (float)> fast;
        std::function<double (double)> reference;
        double low, high;
        bool logSpaced;
    };
    const Case cases[] = {
        { "log2", vectormath::log2, [] (double x) { return std::log2 (x); }, 1e-14, 1e6, true },
        { "exp2", vectormath::exp2, [] (double x) { return std::exp2 (x); }, -100.0, 100.0, false },
        { "exp", vectormath::expOfNonNegative, [] (double x) { return std::exp (x); }, 0.0, 80.0, false },
    };
    constexpr int points = 400000;
    for (const auto& c : cases)
        for (int i = 0; i <= points; ++i)
        {
            const double t = (double) i / points;
            // Log-spaced cases cover 1e-14 to 1e6 geometrically. The point is rounded to float
            // first, so both sides evaluate the same input.
            const auto x = (float) (c.logSpaced ? c.low * std::pow (c.high / c.low, t) : c.low + (c.high - c.low) * t);
            const double expected = c.reference ((double) x);
            // The tolerance is 2.5e-7 relative, taken as absolute where the result is below 1.
            ASSERT_NEAR (c.fast (x), expected, 2.5e-7 * std::max (1.0, std::abs (expected))) << c.name << " " << x;
        }
}

TEST (VectorMath, PeakMagnitudeIsTheLargestMagnitudeWhereverItIs)
{
    // The limiters skip their work on this value, so it must be exact for every length and place:
    // in the vector part, in the tail after it, negative, signed zero, infinite.
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> u (-0.5f, 0.5f);
    // Lengths around multiples of eight put the peak both inside the vector part and in the tail
    // after it; length 0 must give 0.
    for (int length : { 0, 1, 7, 8, 9, 16, 23, 513 })
        for (int place = 0; place < std::max (1, length); place += std::max (1, length / 5))
            for (float peak : { -0.9f, 0.9f, -0.0f, std::numeric_limits<float>::infinity() })
            {
                std::vector<float> x ((size_t) length);
                for (auto& v : x)
                    v = peak == 0.0f ? -0.0f : u (rng);
                if (length > 0)
                    x[(size_t) place] = peak;
                float expected = 0.0f;
                for (float v : x)
                    expected = std::max (expected, std::abs (v));
                ASSERT_EQ (vectormath::peakMagnitude (x.data(), length), expected) << length << " " << place << " " << peak;
            }
}

TEST (Glue, BlocksOfAnyLengthGiveTheSameSamplesAsOneAtATime)
{
    // Lengths that straddle the internal stretch, with the glue amount moving and switching off.
    const double sr = 48000.0;
    ThreeBandGlue whole, single;
    whole.prepare (sr);
    single.prepare (sr);
    const auto x = test::noise (6000, 0.7f, 9);
    std::vector<float> left (x), right (x.size()), amount (x.size());
    for (size_t i = 0; i < x.size(); ++i)
    {
        // The right channel reads x in a permuted order, and its first 20 samples of every 300 are
        // six times louder, so the channels differ.
        right[i] = (i % 300 < 20 ? 6.0f : 1.0f) * x[(i * 7) % x.size()];
        // The amount is 0 from sample 4001 to 4499; everywhere else it follows a slow sine between
        // 0 and 1.
        amount[i] = i > 4000 && i < 4500 ? 0.0f : 0.5f + 0.5f * (float) std::sin ((double) i * 0.003);
    }
    auto expectedL = left, expectedR = right;
    std::vector<std::array<float, ThreeBandGlue::numBands>> reductions (x.size());
    for (size_t i = 0; i < x.size(); ++i)
    {
        single.process (expectedL[i], expectedR[i], amount[i]);
        for (int b = 0; b < ThreeBandGlue::numBands; ++b)
            reductions[i][(size_t) b] = single.bandReductionDb (b);
    }

    const size_t lengths[] = { 1, 63, 64, 65, 200, 512, 129 };
    for (size_t start = 0, call = 0; start < x.size(); ++call)
    {
        const size_t length = std::min (lengths[call % std::size (lengths)], x.size() - start);
        whole.process (left.data() + start, right.data() + start, amount.data() + start, (int) length);
        for (int b = 0; b < ThreeBandGlue::numBands; ++b)
        {
            float peak = 0.0f;
            for (size_t i = start; i < start + length; ++i)
                peak = std::max (peak, reductions[i][(size_t) b]);
            // After each block, peakReductionDb must equal the largest per-sample reduction within
            // that block.
            ASSERT_EQ (whole.peakReductionDb (b), peak) << start;
        }
        start += length;
    }
    EXPECT_EQ (left, expectedL);
    EXPECT_EQ (right, expectedR);
}

TEST (ClipOperation, NeverLeavesAboveTheCeiling)
{
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> u (-16.0f, 16.0f);
    for (int shape = 0; shape < 4; ++shape)
        for (float link : { 0.0f, 0.3f, 1.0f })
            for (float knee : { 0.0f, 0.5f, 1.0f })
            {
                // The third value, 0.7, is the ceiling the assertion below checks; every shape,
                // knee and link combination is tried.
                ClipContext c { shape, knee, 0.7f, link };
                for (int i = 0; i < 20000; ++i)
                {
                    // Every other frame the right channel is cut to 1%, so linking is tested with
                    // very unequal channels.
                    float l = u (rng), r = u (rng) * (i % 2 ? 0.01f : 1.0f);
                    clipPair (l, r, c);
                    // Small relative and absolute slack for float rounding at the ceiling.
                    ASSERT_LE (std::max (std::abs (l), std::abs (r)), 0.7f * (1.0f + 2e-6f) + 1e-6f);
                }
            }
}

TEST (Engines, DrivenTwelveDecibelsStaysUnderTheCeilingInBothEngines)
{
    using namespace orvan::test;
    for (float engine : { 0.0f, 1.0f })
    {
        auto p = makeProcessor (192000.0);
        setParam (*p, ParamID::engine, engine);
        setParam (*p, ParamID::drive, 12.0f);
        setParam (*p, ParamID::ceiling, -1.0f);
        const auto x = noise (192000, 0.9f, 9);
        const auto out = processSignal (*p, { x, noise (192000, 0.9f, 10) }, 512);
        // 19200 samples is 100 ms at 192 kHz, well past the 30 ms glide.
        const int settled = 19200; // the ceiling glides to its new value over 30 ms
        // dbToGain(−1) is about 0.891; each channel's peak after settling must stay under it.
        EXPECT_LE (peakOf (out[0], settled), dbToGain (-1.0f) * 1.00001f) << engine;
        EXPECT_LE (peakOf (out[1], settled), dbToGain (-1.0f) * 1.00001f) << engine;
    }
}

// Hosts call reset() when they stop processing (a stop, a seek, a bounce starting): what comes out
// next must owe nothing to what went in before, not the look-ahead's delay line, not a filter's ring.
TEST (Reset, SilenceAfterLoudProgramComesOutAsExactZeros)
{
    const struct
    {
        const char* name;
        double rate;
        // Oversampling choice: 0 is used at 192 kHz without oversampling, and 1, 2 and 3 give 2x,
        // 4x and 8x.
        float os;
        std::vector<std::pair<const char*, float>> settings;
    } cases[] = {
        { "default at 192 kHz (no oversampling)", 192000.0, 0.0f, {} },
        { "everything on, 2x", 48000.0, 1.0f, {} },
        { "everything on, 4x", 48000.0, 2.0f, {} },
        { "everything on, 8x", 48000.0, 3.0f, {} },
        { "clipper engine, tape, mix and match", 44100.0, 3.0f,
          { { ParamID::engine, 0.0f }, { ParamID::shape, 3.0f }, { ParamID::mix, 0.5f }, { ParamID::match, 1.0f } } },
        { "delta", 48000.0, 2.0f, { { ParamID::delta, 1.0f } } },
        { "bypass", 48000.0, 2.0f, { { ParamID::bypass, 1.0f } } },
    };
    const int samples = 24000;
    const std::vector<std::vector<float>> loud { test::noise (samples, 0.9f, 3u), test::noise (samples, 0.9f, 4u) };
    const std::vector<std::vector<float>> silence (2, std::vector<float> (4096, 0.0f));
    for (const auto& c : cases)
    {
        auto p = test::makeProcessor (c.rate, 512);
        // Common settings switch every stage on; each case's own settings are applied after these,
        // so they win.
        for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>> {
                 { ParamID::drive, 12.0f }, { ParamID::glue, 0.8f }, { ParamID::drum, 1.0f }, { ParamID::punch, 6.0f },
                 { ParamID::air, 0.6f }, { ParamID::lowg, 3.0f }, { ParamID::width, 0.7f }, { ParamID::ms, 1.0f },
                 { ParamID::os, c.os } })
            test::setParam (*p, id, value);
        for (const auto& [id, value] : c.settings)
            test::setParam (*p, id, value);

        const auto before = test::processSignal (*p, loud, 512);
        // The second half must have been loud, so the reset has state to clear.
        ASSERT_GT (test::peakOf (before[0], samples / 2), 0.1f) << c.name; // it was loud going in
        p->reset();
        // 4096 zero samples after the reset: each channel's peak must be exactly zero.
        const auto after = test::processSignal (*p, silence, 512);
        for (const auto& channel : after)
            EXPECT_EQ (test::peakOf (channel), 0.0f) << c.name;
    }
}
