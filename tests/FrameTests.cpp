/*
 * Tests of how the processor frames audio: oversized and odd block sizes, the pass-through of a
 * processor that was never prepared, mono against stereo, supported bus layouts, the drive ramp,
 * the mid/side round trip and latency reporting when the oversampling factor changes. Each test
 * feeds audio through processSignal in chunks of a given size and compares the outputs sample for
 * sample or against computed values. Latency is posted by the audio thread and applied on the
 * message thread, so the latency tests pump the message loop or call handleAsyncUpdate themselves.
 */
#include "TestHelpers.h"
#include "engine/DspMath.h"
#include "engine/Oversamplers.h"
#include "state/Parameters.h"

#include <gtest/gtest.h>

using namespace orvan;
using namespace orvan::test;

namespace
{
constexpr double oneXRate = 768000.0; // "Auto" runs the clipper without oversampling here

// Seeds 1 and 2 make the channels differ, so a stereo path that mixed or swapped them would show.
std::vector<std::vector<float>> stereoNoise (int n, float amplitude)
{
    return { noise (n, amplitude, 1), noise (n, amplitude, 2) };
}
} // namespace

TEST (Frame, OversizedBlocksRunAsPiecesOfThePreparedSize)
{
    // Hosts may send more than they announced. Such a block must sound exactly as the same audio in
    // blocks of the prepared size, also while parameters ramp and the meters run.
    auto whole = makeProcessor (48000.0, 256);
    // Both processors take the same first block so that their states match before the parameters
    // change.
    auto pieces = makeProcessor (48000.0, 256);
    const auto first = stereoNoise (256, 0.5f);
    processSignal (*whole, first, 256);
    processSignal (*pieces, first, 256);

    for (auto* p : { whole.get(), pieces.get() })
    {
        // Changing drive and ceiling after the first block starts ramps, so the oversized blocks
        // below run while parameters move.
        setParam (*p, ParamID::drive, 12.0f);
        setParam (*p, ParamID::ceiling, -6.0f);
    }
    // 1024 splits into four full pieces, while 1000 splits into three pieces of 256 and a short
    // one of 232.
    for (int length : { 4 * 256, 1000 })
    {
        const auto big = stereoNoise (length, 0.9f);
        EXPECT_EQ (processSignal (*whole, big, length), processSignal (*pieces, big, 256)) << length;
        // The meter holds must match as well, so splitting a block must not change what the meters
        // see.
        EXPECT_EQ (whole->getMeters().truePeakHold(), pieces->getMeters().truePeakHold()) << length;
        EXPECT_EQ (whole->getMeters().clipReductionHoldDb(), pieces->getMeters().clipReductionHoldDb()) << length;
    }
    // A normal block after the oversized ones still matches, so both processors carried the same
    // state forward.
    const auto next = stereoNoise (256, 0.7f);
    EXPECT_EQ (processSignal (*whole, next, 256), processSignal (*pieces, next, 256));
}

TEST (Frame, UnpreparedProcessorPassesThrough)
{
    // Never prepared, so the output must equal the input exactly.
    OrvanProcessor p;
    const auto x = stereoNoise (64, 0.5f);
    EXPECT_EQ (processSignal (p, x, 64), x);
}

TEST (Frame, MonoEqualsLeftOfIdenticalStereo)
{
    auto mono = makeProcessor();
    auto stereo = makeProcessor();
    for (auto* p : { mono.get(), stereo.get() })
        setParam (*p, ParamID::drive, 9.0f);

    const auto x = noise (4096, 0.8f, 3);
    const auto monoOut = processSignal (*mono, { x }, 512);
    const auto stereoOut = processSignal (*stereo, { x, x }, 512);
    EXPECT_EQ (monoOut[0], stereoOut[0]);
}

TEST (Frame, SmallBlockSizesPrepareForThirtyTwo)
{
    // Prepared for 16 samples, yet a 32-sample block is processed (the output is delayed), not
    // treated as oversized.
    auto p = makeProcessor (48000.0, 16);
    const auto x = stereoNoise (32, 0.5f);
    EXPECT_NE (processSignal (*p, x, 32), x); // processed (delayed), not passed through
    const auto y = stereoNoise (33, 0.5f);
    auto q = makeProcessor (48000.0, 16);
    processSignal (*q, x, 32);
    // q sees the same history as p, so one 33-sample block must equal a 32-sample block followed
    // by a single sample.
    EXPECT_EQ (processSignal (*p, y, 33), processSignal (*q, y, 32)); // 33 > 32: as 32 and then 1
}

TEST (Frame, BusLayouts)
{
    OrvanProcessor p;
    using Set = juce::AudioChannelSet;
    auto layout = [] (Set in, Set out) {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    // Only matching input and output sets are accepted, and only mono or stereo; 5.1 is rejected.
    EXPECT_TRUE (p.isBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_TRUE (p.isBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    EXPECT_FALSE (p.isBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (p.isBusesLayoutSupported (layout (Set::create5point1(), Set::create5point1())));
    EXPECT_EQ (p.getName(), "ORVAN");
    EXPECT_EQ (p.getNumPrograms(), 1);
    // There is a single program, and every index reports the same name.
    EXPECT_EQ (p.getProgramName (3), "ORVAN");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
}

TEST (Frame, DriveRampIsLinearAndReachesTargetAfterThirtyMilliseconds)
{
    auto p = makeProcessor (oneXRate, 512);
    // The test expects the output divided by the level to equal the drive gain, with no further
    // shaping.
    setNeutral (*p);
    const int latency = p->getLatencySamples();
    // At 768 kHz the ramp is floor(0.03 * 768000) = 23040 samples; 2048 more samples show the
    // settled value.
    const int ramp = (int) std::floor (0.03 * oneXRate);
    const int n = latency + ramp + 2048;
    const float level = 0.01f;

    setParam (*p, ParamID::drive, 12.0f);
    const auto out = processSignal (*p, { std::vector<float> ((size_t) n, level), std::vector<float> ((size_t) n, level) }, 512);

    const float target = dbToGain (12.0f);
    for (int j = 0; j < ramp; ++j)
    {
        // Sample j of the ramp is 1 + (target - 1)(j + 1)/ramp, so the first output is already one
        // step in and sample ramp - 1 lands on target ≈ 3.981.
        const float expected = 1.0f + (target - 1.0f) * (float) (j + 1) / (float) ramp;
        ASSERT_NEAR (out[0][(size_t) (latency + j)] / level, expected, 1e-3f) << "sample " << j;
    }
    // Sample ramp - 2 must still differ from the target, so the ramp does not finish early.
    EXPECT_NE (out[0][(size_t) (latency + ramp - 2)], level * target); // not there a sample early
    for (int j = ramp - 1; j < ramp + 100; ++j)
        ASSERT_FLOAT_EQ (out[0][(size_t) (latency + j)], level * target);
}

TEST (Frame, MidSideDecodingInvertsEncoding)
{
    auto plain = makeProcessor (oneXRate);
    auto midSide = makeProcessor (oneXRate);
    for (auto* p : { plain.get(), midSide.get() })
        setNeutral (*p);
    // With neutral settings, encoding to mid/side and decoding again must reproduce the plain path
    // within 1e-6.
    setParam (*midSide, ParamID::ms, 1.0f);

    const auto x = stereoNoise (8192, 0.45f);
    const auto a = processSignal (*plain, x, 512);
    const auto b = processSignal (*midSide, x, 512);
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < a[ch].size(); ++i)
            ASSERT_NEAR (a[ch][i], b[ch][i], 1e-6f);
}

TEST (Frame, BlockSizeDoesNotChangeTheOutput)
{
    // Everything that runs on blocks (glue, tone, oversampler, safety limiter, level match) keeps its
    // state across them; with the parameters set before prepare there is no ramp either.
    const auto x = stereoNoise (20000, 0.9f);
    std::vector<std::vector<float>> reference;
    for (int blockSize : { 512, 1, 7, 129 })
    {
        // A fresh processor for each block size; the values are set before prepare so they start
        // at their targets, with no ramp.
        auto p = std::make_unique<OrvanProcessor>();
        for (const auto& [id, value] : std::vector<std::pair<const char*, float>> {
                 { ParamID::drive, 9.0f }, { ParamID::drum, 1.0f }, { ParamID::punch, 4.0f }, { ParamID::body, 2.0f },
                 { ParamID::balance, 0.3f }, { ParamID::air, 0.5f }, { ParamID::width, 0.6f }, { ParamID::os, 3.0f },
                 { ParamID::match, 1.0f }, { ParamID::mix, 0.8f } })
            setParam (*p, id, value);
        p->setRateAndBufferSizeDetails (48000.0, 512);
        p->prepareToPlay (48000.0, 512);
        const auto out = processSignal (*p, x, blockSize);
        // The 512-sample run is the reference; sizes 1, 7 and 129 must match it bit for bit.
        if (reference.empty())
            reference = out;
        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < out[ch].size(); ++i)
                ASSERT_EQ (out[ch][i], reference[ch][i]) << "block size " << blockSize << ", channel " << ch << ", sample " << i;
    }
}

TEST (Frame, QuickFactorSwitchesLeaveTheHostWithTheLatencyInUse)
{
    // Each sequence switches the factor on consecutive blocks, faster than the message thread polls.
    const std::vector<std::vector<float>> sequences { { 3.0f }, { 3.0f, 0.0f }, { 1.0f, 3.0f }, { 3.0f, 1.0f, 2.0f, 0.0f },
                                                      { 1.0f, 2.0f, 3.0f } };
    for (const auto& sequence : sequences)
    {
        auto p = makeProcessor (48000.0);
        // Bypassed, so the output is only the delayed input, which the impulse check below relies
        // on.
        setParam (*p, ParamID::bypass, 1.0f);
        for (float os : sequence)
        {
            setParam (*p, ParamID::os, os);
            processSignal (*p, stereoNoise (512, 0.1f), 512);
        }
        const auto deadline = juce::Time::getMillisecondCounter() + 2000;
        // The fixed part of the latency plus the oversampler latency for the last factor in the
        // sequence.
        const int expected = 240 + 74 + p->getOversamplerLatency (oversamplingIndexFor ((int) sequence.back(), 48000.0));
        // Pump the message loop for up to two seconds until the reported latency matches.
        while (p->getLatencySamples() != expected && juce::Time::getMillisecondCounter() < deadline)
        {
            runMessageLoop();
            juce::Thread::sleep (5);
        }
        // Long enough for a poll that could still bring a stale value.
        for (int i = 0; i < 10; ++i)
        {
            runMessageLoop();
            juce::Thread::sleep (5);
        }
        EXPECT_EQ (p->getLatencySamples(), expected) << "last factor " << sequence.back();

        // And the bypassed audio is the input delayed by exactly what the host was told.
        const int n = 4096;
        std::vector<float> impulse ((size_t) n, 0.0f);
        impulse[100] = 0.5f;
        const auto out = processSignal (*p, { impulse, impulse }, 512);
        // The impulse at sample 100 must come out unchanged at exactly 100 + latency, and no other
        // sample may peak higher.
        EXPECT_EQ (out[0][(size_t) (100 + p->getLatencySamples())], 0.5f) << "last factor " << sequence.back();
        EXPECT_FLOAT_EQ (peakOf (out[0]), 0.5f);
    }
}

TEST (Frame, LatencyChangeIsAppliedOnTheMessageThread)
{
    auto p = makeProcessor (48000.0);
    const int before = p->getLatencySamples();
    // A freshly prepared processor reports the latency of the Auto slot.
    EXPECT_EQ (before, 240 + 74 + p->getOversamplerLatency (autoOversamplingSlot));

    setParam (*p, ParamID::os, 3.0f);
    processSignal (*p, stereoNoise (512, 0.1f), 512);
    // Processing only posts the change, so the reported latency stays where it was.
    EXPECT_EQ (p->getLatencySamples(), before); // the audio thread only posts it
    // Choice 3 of os gives a factor of 8.
    EXPECT_EQ (p->getOversamplingFactor(), 8);

    p->handleAsyncUpdate(); // what the message thread does when it sees the change
    // Once handleAsyncUpdate has run, the latency includes the slot-3 oversampler.
    EXPECT_EQ (p->getLatencySamples(), 240 + 74 + p->getOversamplerLatency (3));
}
