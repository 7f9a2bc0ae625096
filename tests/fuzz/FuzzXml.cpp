// libFuzzer target: any bytes as XML that ORVAN might read. What the guard passes, JUCE's recursive
// parser must take without harm; what it refuses never reaches that parser.
#include "FuzzSupport.h"
#include "state/TextBytes.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    orvan::fuzz::processor(); // the JUCE runtime
    if (const auto text = orvan::decodeUtf8 (reinterpret_cast<const char*> (data), size))
        if (orvan::isSafeXml (*text))
            juce::parseXML (*text);
    return 0;
}
