// libFuzzer target: the value entry's text parser; the first byte picks the parameter, the rest is
// decoded as any outside text is (invalid UTF-8 falls back to Windows-1252).
#include "FuzzSupport.h"

#include "state/Parameters.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    auto& p = orvan::fuzz::processor();
    const auto& params = p.getParameters().processor.getParameters();
    auto* param = dynamic_cast<juce::RangedAudioParameter*> (params[data[0] % params.size()]);
    const auto text = orvan::fuzz::textFrom (data + 1, size - 1);
    const auto& range = param->getNormalisableRange();
    if (const auto value = orvan::parseTypedValue (param->getParameterID(), text, range))
        if (! (*value >= range.start && *value <= range.end))
            __builtin_trap();
    return 0;
}
