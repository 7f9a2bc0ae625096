// libFuzzer target: any bytes as an audio file given to orvan-render. It is opened and checked, and
// what it holds read to the end, through the renderer's own input code.
#include "FuzzSupport.h"
#include "InputFile.h"
#include "RenderFailure.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    orvan::fuzz::processor(); // the JUCE runtime
    static const auto file = juce::File::createTempFile (".audio");
    file.replaceWithData (data, size);
    try
    {
        const auto input = orvan::render::openInput (file, "fuzz");
        juce::AudioBuffer<float> buffer (input.channels(), 4096);
        for (juce::int64 at = 0; at < input.framesPresent; at += buffer.getNumSamples())
            input.reader->read (&buffer, 0, (int) std::min<juce::int64> (4096, input.framesPresent - at), at, true, true);
    }
    catch (const orvan::render::Failure&)
    {
    }
    return 0;
}
