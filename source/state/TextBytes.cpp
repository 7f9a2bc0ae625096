#include "state/TextBytes.h"

#include <limits>

namespace orvan
{
bool isStrictUtf8 (const char* data, size_t size) noexcept
{
    const auto* s = reinterpret_cast<const unsigned char*> (data);
    size_t i = 0;
    while (i < size)
    {
        const unsigned char c = s[i];
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        int extra;
        unsigned char low = 0x80, high = 0xbf; // allowed range of the first continuation byte
        if (c >= 0xc2 && c <= 0xdf)
            extra = 1;
        else if (c >= 0xe0 && c <= 0xef)
        {
            extra = 2;
            if (c == 0xe0)
                low = 0xa0; // overlong
            if (c == 0xed)
                high = 0x9f; // surrogates
        }
        else if (c >= 0xf0 && c <= 0xf4)
        {
            extra = 3;
            if (c == 0xf0)
                low = 0x90; // overlong
            if (c == 0xf4)
                high = 0x8f; // past U+10FFFF
        }
        else
            return false;

        if (i + (size_t) extra >= size)
            return false;
        if (s[i + 1] < low || s[i + 1] > high)
            return false;
        for (int k = 2; k <= extra; ++k)
            if (s[i + (size_t) k] < 0x80 || s[i + (size_t) k] > 0xbf)
                return false;
        i += (size_t) extra + 1;
    }
    return true;
}

std::optional<juce::String> decodeUtf8 (const char* data, size_t size)
{
    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (data))
    {
        data += 3;
        size -= 3;
    }
    if (size > (size_t) std::numeric_limits<int>::max() || ! isStrictUtf8 (data, size))
        return std::nullopt;
    return juce::String::fromUTF8 (data, (int) size);
}

std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text)
{
    const auto body = text.trimStart();
    int contentStart = 0;
    if (body.startsWith ("<?xml"))
    {
        contentStart = body.indexOf ("?>");
        if (contentStart < 0)
            return nullptr;
        contentStart += 2;
    }
    if (body.indexOf (contentStart, "<?") >= 0)
        return nullptr;
    return juce::parseXML (body);
}

std::optional<std::string> readFileBytes (const juce::File& file)
{
    if (! file.existsAsFile())
        return std::nullopt;
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return std::nullopt;
    return std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
}

std::optional<juce::String> readUtf8File (const juce::File& file)
{
    const auto bytes = readFileBytes (file);
    if (! bytes)
        return std::nullopt;
    return decodeUtf8 (bytes->data(), bytes->size());
}
} // namespace orvan
