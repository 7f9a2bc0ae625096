// libFuzzer target: the value entry's text parser; the first byte picks the parameter, the rest are
// typed characters (code points 0..255: digits, signs, separators, letters, accents).
#include "FuzzSupport.h"

#include "state/Parameters.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    auto& p = orvan::fuzz::processor();
    const auto& params = p.getParameters().processor.getParameters();
    auto* param = dynamic_cast<juce::RangedAudioParameter*> (params[data[0] % params.size()]);
    std::u32string characters (data + 1, data + size);
    const juce::String text (juce::CharPointer_UTF32 (reinterpret_cast<const juce::juce_wchar*> (characters.c_str())));
    const auto& range = param->getNormalisableRange();
    if (const auto value = orvan::parseTypedValue (param->getParameterID(), text, range))
        if (! (*value >= range.start && *value <= range.end))
            __builtin_trap();
    return 0;
}
