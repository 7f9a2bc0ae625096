#include "engine/Oversamplers.h"

namespace orvan
{
namespace
{
    using Oversampling = juce::dsp::Oversampling<float>;

    std::unique_ptr<Oversampling> make (int stages, bool maxQuality, int maxBlockSize)
    {
        auto os = std::make_unique<Oversampling> (2, (size_t) stages, Oversampling::filterHalfBandFIREquiripple,
                                                  maxQuality, true);
        os->initProcessing ((size_t) maxBlockSize);
        return os;
    }
} // namespace

int oversamplingIndexFor (int osChoice, double sampleRate) noexcept
{
    if (osChoice >= 1 && osChoice <= 3)
        return osChoice;
    if (sampleRate <= 50000.0)
        return 2;
    if (sampleRate <= 100000.0)
        return 1;
    return 0;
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
