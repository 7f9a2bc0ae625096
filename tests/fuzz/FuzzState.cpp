// libFuzzer target: any bytes handed to setStateInformation.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& p = orvan::fuzz::processor();
    p.setStateInformation (data, (int) size);
    if (p.getSession().getAbIndex() < 0 || p.getSession().getAbIndex() > 1)
        __builtin_trap();
    for (auto* param : p.getParameters().processor.getParameters())
        if (! (param->getValue() >= 0.0f && param->getValue() <= 1.0f))
            __builtin_trap();
    juce::MemoryBlock saved;
    p.getStateInformation (saved); // a restored state must save again
    return 0;
}
