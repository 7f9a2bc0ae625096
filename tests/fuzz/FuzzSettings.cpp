// libFuzzer target: the readers of tema.txt and ventana_v2.txt, which parse the file's bytes.
#include "FuzzSupport.h"

#include "state/SettingsFiles.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const std::string bytes (reinterpret_cast<const char*> (data), size);
    const int theme = orvan::parseThemeIndex (bytes);
    if (theme < 0 || theme >= orvan::numThemes)
        __builtin_trap();
    const float scale = orvan::parseWindowScale (bytes);
    if (! (scale > 0.0f))
        __builtin_trap();
    return 0;
}
