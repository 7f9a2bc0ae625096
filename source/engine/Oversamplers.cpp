/*
 * Builds JUCE's stereo half-band oversamplers for the clipper and the true-peak meter, and picks
 * the clipper's slot and "Auto" factors from the sample rate.
 */
#include "engine/Oversamplers.h"

namespace orvan
{
namespace
{
    using Oversampling = juce::dsp::Oversampling<float>;

    std::unique_ptr<Oversampling> make (int stages, bool maxQuality, int maxBlockSize)
    {
        // Two channels, equiripple FIR stages; the final true asks for integer latency, and
        // initProcessing allocates for blocks up to maxBlockSize.
        auto os = std::make_unique<Oversampling> (2, (size_t) stages, Oversampling::filterHalfBandFIREquiripple,
                                                  maxQuality, true);
        os->initProcessing ((size_t) maxBlockSize);
        return os;
    }
} // namespace

namespace
{
    constexpr double autoNeedsNoOversamplingAboveHz = 400000.0;
}

int oversamplingIndexFor (int osChoice, double sampleRate) noexcept
{
    // Example: at 44.1 kHz any other choice gives slot 4; at 480 kHz it gives 0.
    if (osChoice >= 1 && osChoice <= 3)
        return osChoice;
    return sampleRate > autoNeedsNoOversamplingAboveHz ? 0 : autoOversamplingSlot;
}

AutoOversampling autoOversamplingFor (double sampleRate) noexcept
{
    if (sampleRate <= 50000.0)
        return { 2, 4 }; // 16x
    // Example: 96 kHz gets one stage (2x) refined by 4, clipping at 768 kHz.
    if (sampleRate <= 100000.0)
        return { 1, 4 }; // 8x
    if (sampleRate <= 200000.0)
        return { 1, 2 }; // 4x
    return { 1, 1 }; // 2x
}

std::unique_ptr<Oversampling> makeClipperOversampler (int stages, int maxBlockSize)
{
    return make (stages, true, maxBlockSize);
}

std::unique_ptr<Oversampling> makeTruePeakOversampler (int maxBlockSize)
{
    return make (2, false, maxBlockSize);
}
} // namespace orvan
