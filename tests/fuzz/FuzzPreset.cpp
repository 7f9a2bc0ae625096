// libFuzzer target: any bytes as a .zelp preset file.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& p = orvan::fuzz::processor();
    // Created once and overwritten by each input.
    static const auto file = juce::File::createTempFile (".zelp");
    file.replaceWithData (data, size);
    p.getSession().getPresetManager().loadPresetFile (file);
    // Whatever the file holds, each parameter must end within 0..1; NaN fails both comparisons and
    // traps as well.
    for (auto* param : p.getParameters().processor.getParameters())
        if (! (param->getValue() >= 0.0f && param->getValue() <= 1.0f))
            __builtin_trap();
    return 0;
}
