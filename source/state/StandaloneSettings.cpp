#include "state/StandaloneSettings.h"

#include "state/TextBytes.h"

#include <cstdio>
#include <sys/stat.h>

namespace orvan
{
namespace
{
    /** True when nothing at all is at the path (not even a link that leads nowhere). */
    bool nothingAt (const juce::File& file)
    {
        struct stat info;
        return ::lstat (file.getFullPathName().toRawUTF8(), &info) != 0;
    }
} // namespace

juce::File standaloneSettingsFile()
{
    return juce::File ("~/.config").getChildFile ("ORVAN.settings");
}

bool isSafeStandaloneSettings (const juce::File& file)
{
    if (nothingAt (file))
        return true;
    const auto text = readUtf8File (file, maxStandaloneSettingsBytes);
    const auto xml = text ? parseXmlText (*text) : nullptr;
    if (xml == nullptr)
        return false;
    // A value may hold XML as text (the audio set-up), which the framework parses again.
    for (auto* value : xml->getChildIterator())
    {
        const auto text = value->getStringAttribute ("val");
        if (text.containsChar ('<') && ! isSafeXml (text))
            return false;
    }
    return true;
}

juce::File setAsideUnsafeStandaloneSettings (const juce::File& file)
{
    if (isSafeStandaloneSettings (file))
        return {};
    const auto aside = file.getSiblingFile (file.getFileName() + ".damaged").getNonexistentSibling();
    // The entry itself is renamed, whatever it is (a pipe, a link to a device).
    if (std::rename (file.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) != 0)
        return {};
    return aside;
}
} // namespace orvan
