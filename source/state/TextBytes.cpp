/*
 * Checks and reads untrusted bytes before they reach the framework: strict UTF-8 checking and
 * decoding, a streaming expat pre-check that every XML text must pass before juce::parseXML sees
 * it, a locale-free reader for a leading number, and a bounded file reader that never blocks on
 * open. readUtf8File chains the file reader with decodeUtf8, and parseXmlText chains isSafeXml
 * with JUCE's parser, so callers get nothing instead of a partial result whenever any step
 * refuses. None of these functions keeps state between calls.
 */
#include "state/TextBytes.h"

#include <expat.h>

#include <charconv>
#include <cstring>
#include <limits>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    #include <cerrno>
    #include <fcntl.h>
    #include <sys/stat.h>
    #include <unistd.h>
#endif

namespace orvan
{
bool isStrictUtf8 (const char* data, size_t size) noexcept
{
    // Bytes are compared as unsigned values, since plain char may be signed. For "C3 A9" the lead
    // byte 0xc3 needs one continuation byte, 0xa9 lies in 0x80..0xbf, and i moves on by 2.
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
        // Only the first continuation byte has a narrowed range; any later ones must lie in
        // 0x80..0xbf.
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

        // The last continuation byte sits at i + extra, so that index must be below size. For "E2
        // 82" with size 2, 0 + 2 >= 2, and the truncated sequence is refused.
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
    // A leading byte-order mark is dropped before the check, so it never shows up in the text.
    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (data))
    {
        data += 3;
        size -= 3;
    }
    // juce::String::fromUTF8 takes an int length, so anything longer is refused rather than cut
    // short.
    if (size > (size_t) std::numeric_limits<int>::max() || ! isStrictUtf8 (data, size))
        return std::nullopt;
    return juce::String::fromUTF8 (data, (int) size);
}

namespace
{
    /** What the checking parse saw. */
    struct XmlCheck
    {
        // Kept here so that the callbacks, which only receive the user data, can stop this parser.
        XML_Parser parser = nullptr;
        int depth = 0;
        bool refused = false;

        void refuse() noexcept
        {
            refused = true;
            // A non-resumable stop makes XML_Parse fail. The refused flag records that the stop
            // was ours.
            XML_StopParser (parser, XML_FALSE);
        }
    };

    XmlCheck& checkOf (void* data) { return *static_cast<XmlCheck*> (data); }
} // namespace

bool isSafeXml (const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    const auto size = std::strlen (utf8);
    if (size > (size_t) std::numeric_limits<int>::max())
        return false;

    XmlCheck check;
    // The text comes from toRawUTF8, so the parser is told its encoding rather than trusting any
    // declaration.
    check.parser = XML_ParserCreate ("UTF-8");
    if (check.parser == nullptr)
        return false;
    XML_SetUserData (check.parser, &check);
    XML_SetElementHandler (
        check.parser,
        [] (void* data, const XML_Char*, const XML_Char**) {
            auto& c = checkOf (data);
            // Depth counts open elements only. Comments and CDATA never call this handler, so
            // markup hidden inside them cannot add depth.
            if (++c.depth > maxXmlDepth)
                c.refuse();
        },
        [] (void* data, const XML_Char*) { --checkOf (data).depth; });
    XML_SetStartDoctypeDeclHandler (check.parser, [] (void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        checkOf (data).refuse();
    });
    XML_SetEntityDeclHandler (check.parser, [] (void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                                const XML_Char*, const XML_Char*, const XML_Char*) { checkOf (data).refuse(); });
    // Expat reports the XML declaration through a separate handler, so a document that opens with
    // one still passes.
    XML_SetProcessingInstructionHandler (check.parser, [] (void* data, const XML_Char*, const XML_Char*) {
        checkOf (data).refuse();
    });
    // The whole text goes in one final call, so an unclosed element counts as a failure.
    const bool parsed = XML_Parse (check.parser, utf8, (int) size, XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree (check.parser);
    return parsed && ! check.refused;
}

std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text)
{
    if (! isSafeXml (text))
        return nullptr;
    return juce::parseXML (text);
}

std::optional<double> readLeadingNumber (std::string_view text)
{
    size_t i = 0;
    // These are the blanks strtod skips in the C locale: space, tab, newline, vertical tab, form
    // feed and carriage return.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // A second sign is refused here. Otherwise from_chars would take its own '-' and "+-5" would
    // read as -5.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        return std::nullopt;
    // std::from_chars never looks at the locale; it takes no sign of its own but '-'.
    double value = 0.0;
    // The general format accepts fixed and exponent notation. For "  -0.5x" the sign is consumed
    // above, from_chars reads 0.5 and stops at 'x', and -0.5 comes back.
    const auto [end, error] = std::from_chars (text.data() + i, text.data() + text.size(), value, std::chars_format::general);
    if (error != std::errc() || end == text.data() + i)
        return std::nullopt;
    return negative ? -value : value;
}

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
bool isRegularFile (const juce::File& file)
{
    struct stat info;
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

std::optional<std::string> readFileBytes (const juce::File& file, size_t maxBytes)
{
    // JUCE's streams open without O_NONBLOCK, so a named pipe would block the caller; and what is
    // opened is checked, not the path, so nothing can be swapped in between.
    struct Descriptor
    {
        int fd;
        ~Descriptor()
        {
            if (fd >= 0)
                ::close (fd);
        }
    } const opened { ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY) };

    struct stat info;
    if (opened.fd < 0 || ::fstat (opened.fd, &info) != 0 || ! S_ISREG (info.st_mode))
        return std::nullopt;

    std::string bytes;
    char chunk[4096];
    // Chunks can overshoot the limit by up to 4095 bytes. With maxBytes 4096, a 4096-byte file
    // reads whole and the next read returns 0. A 4097-byte file reaches 4097 and leaves the loop
    // with nothing.
    while (bytes.size() <= maxBytes)
    {
        const auto n = ::read (opened.fd, chunk, sizeof (chunk));
        // A read interrupted by a signal is simply retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return bytes;
        bytes.append (chunk, (size_t) n);
    }
    return std::nullopt; // over the limit: not one of our small files
}
#else
bool isRegularFile (const juce::File& file)
{
    return file.existsAsFile();
}

std::optional<std::string> readFileBytes (const juce::File& file, size_t maxBytes)
{
    // Size is checked both before and after loading, since the file can grow in between.
    if (! file.existsAsFile() || file.getSize() > (juce::int64) maxBytes)
        return std::nullopt;
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || bytes.getSize() > maxBytes)
        return std::nullopt;
    return std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
}
#endif

std::optional<juce::String> readUtf8File (const juce::File& file, size_t maxBytes)
{
    const auto bytes = readFileBytes (file, maxBytes);
    if (! bytes)
        return std::nullopt;
    return decodeUtf8 (bytes->data(), bytes->size());
}
} // namespace orvan
