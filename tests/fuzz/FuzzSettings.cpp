// libFuzzer target: the readers of tema.txt and ventana_v2.txt, decoding bytes as a file read does.
#include "FuzzSupport.h"

#include "state/SettingsFiles.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = orvan::fuzz::textFrom (data, size);
    const int theme = orvan::parseThemeIndex (text);
    if (theme < 0 || theme >= orvan::numThemes)
        __builtin_trap();
    const float scale = orvan::parseWindowScale (text);
    if (! (scale > 0.0f))
        __builtin_trap();
    return 0;
}
