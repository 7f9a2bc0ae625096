// ORVAN's half-band oversampler against JUCE's dsp::Oversampling at the clipper's arguments.
#include "TestHelpers.h"
#include "engine/HalfBandOversampler.h"
#include "engine/Oversamplers.h"

#include <gtest/gtest.h>

#include <random>

using namespace orvan;

namespace
{
// Largest block both oversamplers are prepared for; the random block sizes are drawn up to this,
// and the scratch buffers are sized to it.
constexpr int maxBlock = 512;

// Both oversamplers, prepared with the same stage count and block limit, so each test can compare
// them side by side.
struct Pair
{
    explicit Pair (int stages) : reference (makeClipperOversampler (stages, maxBlock))
    {
        ours.prepare (stages, maxBlock);
    }
    std::unique_ptr<juce::dsp::Oversampling<float>> reference;
    HalfBandOversampler ours;
};

// Largest absolute difference over n samples; used only in failure messages to show how far apart
// the outputs are, since the checks compare bits.
float maxDifference (const float* a, const float* b, int n)
{
    float d = 0.0f;
    for (int i = 0; i < n; ++i)
        d = std::max (d, std::abs (a[i] - b[i]));
    return d;
}

// Compares raw float bits, which is stricter than ==: 0.0f and -0.0f differ, and two NaNs with the
// same bits match.
bool sameBits (const float* a, const float* b, int n)
{
    return std::memcmp (a, b, sizeof (float) * (size_t) n) == 0;
}

/** What the clipper does between the two halves: a hard clip, so the down-sampler sees new content. */
void clip (float* x, int n)
{
    // The limits are ±0.6 while the random input spans ±1.2, so many samples are changed and the
    // down-sampler must filter real new content.
    for (int i = 0; i < n; ++i)
        x[i] = juce::jlimit (-0.6f, 0.6f, x[i]);
}
} // namespace

TEST (HalfBandOversampler, LatencyEqualsJuces)
{
    // JUCE's factor for n stages is 2^n, so this covers 2x, 4x and 8x.
    for (int stages = 1; stages <= 3; ++stages)
    {
        Pair p (stages);
        EXPECT_EQ (p.ours.getLatencyInSamples(), p.reference->getLatencyInSamples()) << stages;
        EXPECT_EQ (p.ours.getFactor(), (int) p.reference->getOversamplingFactor());
    }
}

TEST (HalfBandOversampler, EqualsJuceBitForBitOverRandomBlocksAndFactorSwitches)
{
    // The fixed seed repeats the same block sizes, switches and samples on every run, so a failing
    // block number always points to the same input.
    std::mt19937 rng (7);
    // Each block has a 1 in 10 chance of switching; the new index may equal the old one, which
    // still resets that pair.
    std::uniform_int_distribution<int> blockSize (1, maxBlock), factorIndex (0, 2), chance (0, 9);
    std::uniform_real_distribution<float> sample (-1.2f, 1.2f);
    // One pair per stage count; only pairs[current] is processed, and the others keep their state
    // until chosen again and reset.
    Pair pairs[] = { Pair (1), Pair (2), Pair (3) };

    juce::AudioBuffer<float> input (2, maxBlock), viaJuce (2, maxBlock);
    std::vector<float> oursL (maxBlock), oursR (maxBlock);
    // Starts at the one-stage pair with no reset, relying on the state left by prepare.
    int current = 0;
    for (int block = 0; block < 600; ++block)
    {
        if (chance (rng) == 0)
        {
            // As the processor does when the factor changes: the new one starts from cleared filters.
            current = factorIndex (rng);
            // Both sides are reset in the same step, so their filter states stay identical across
            // the switch.
            pairs[current].reference->reset();
            pairs[current].ours.reset();
        }
        auto& p = pairs[current];
        const int n = blockSize (rng);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                input.setSample (ch, i, sample (rng));

        // referenceBlock views the first n samples of viaJuce; processSamplesDown later writes its
        // result back into this same block, which is why the input is copied here rather than used
        // directly.
        juce::dsp::AudioBlock<float> referenceBlock (viaJuce.getArrayOfWritePointers(), 2, (size_t) n);
        referenceBlock.copyFrom (juce::dsp::AudioBlock<float> (input).getSubBlock (0, (size_t) n));
        auto referenceUp = p.reference->processSamplesUp (referenceBlock);
        p.ours.processUp (input.getReadPointer (0), input.getReadPointer (1), n);

        // For example, n = 100 at factor 4 gives 400 up-sampled samples per channel.
        const int upSamples = n * p.ours.getFactor();
        ASSERT_EQ ((int) referenceUp.getNumSamples(), upSamples);
        for (int ch = 0; ch < 2; ++ch)
        {
            ASSERT_TRUE (sameBits (referenceUp.getChannelPointer ((size_t) ch), p.ours.getUpSampled (ch), upSamples))
                << "up, block " << block << ", factor " << p.ours.getFactor() << ", max difference "
                << maxDifference (referenceUp.getChannelPointer ((size_t) ch), p.ours.getUpSampled (ch), upSamples);
            // Both up-sampled buffers are clipped in place by the same function, so the two
            // down-samplers receive the same altered signal.
            clip (referenceUp.getChannelPointer ((size_t) ch), upSamples);
            clip (p.ours.getUpSampled (ch), upSamples);
        }

        p.reference->processSamplesDown (referenceBlock);
        // Ours writes the down-sampled output into separate left and right vectors, which are
        // checked against the reference block's two channels.
        p.ours.processDown (oursL.data(), oursR.data(), n);
        ASSERT_TRUE (sameBits (referenceBlock.getChannelPointer (0), oursL.data(), n))
            << "down, block " << block << ", factor " << p.ours.getFactor() << ", max difference "
            << maxDifference (referenceBlock.getChannelPointer (0), oursL.data(), n);
        ASSERT_TRUE (sameBits (referenceBlock.getChannelPointer (1), oursR.data(), n)) << "down, block " << block;
    }
}

TEST (HalfBandOversampler, ProcessorRendersTheSameBitsAsWithJucesOversampler)
{
    using namespace orvan::test;
    const std::vector<std::vector<float>> program { noise (48000, 1.0f, 3), noise (48000, 1.0f, 4) };
    for (float engine : { 0.0f, 1.0f })
        for (float os : { 1.0f, 2.0f, 3.0f })
        {
            std::vector<std::vector<float>> outputs[2];
            for (bool useJuce : { false, true })
            {
                auto p = std::make_unique<OrvanProcessor>();
                p->setJuceOversamplingForTesting (useJuce);
                p->setRateAndBufferSizeDetails (48000.0, 512);
                p->prepareToPlay (48000.0, 512);
                setParam (*p, "engine", engine);
                setParam (*p, "os", os);
                setParam (*p, "drive", 9.0f);
                outputs[useJuce ? 1 : 0] = processSignal (*p, program, 512);
            }
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_TRUE (sameBits (outputs[0][(size_t) ch].data(), outputs[1][(size_t) ch].data(), 48000))
                    << "engine " << engine << ", os " << os << ", max difference "
                    << maxDifference (outputs[0][(size_t) ch].data(), outputs[1][(size_t) ch].data(), 48000);
        }
}
