#include "CommandLine.h"

#include "state/TextBytes.h"

#include <cstring>

namespace orvan
{
std::optional<juce::StringArray> utf8Arguments (int argc, char** argv, const char* program, std::ostream& err)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
    {
        const auto arg = decodeUtf8 (argv[i], std::strlen (argv[i]));
        if (! arg)
        {
            err << program << ": argument " << i << " is not UTF-8 text" << std::endl;
            return std::nullopt;
        }
        args.add (*arg);
    }
    return args;
}
} // namespace orvan
