#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orvan
{
/** True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points past
    U+10FFFF). JUCE's own check lets overlong forms through, and its strings then miscount them. */
bool isStrictUtf8 (const char* data, size_t size) noexcept;

/** The bytes as text (a leading byte-order mark skipped), or nothing when they are not UTF-8. */
std::optional<juce::String> decodeUtf8 (const char* data, size_t size);

/** A whole small file as UTF-8 text, or nothing when readFileBytes gives nothing or it is not UTF-8. */
std::optional<juce::String> readUtf8File (const juce::File& file, size_t maxBytes);

/** juce::parseXML for our own small documents, once isSafeXml has passed them. */
std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text);

/** Our states and presets nest two levels deep; anything much deeper is not ours. */
constexpr int maxXmlDepth = 8;

/** True when a real, streaming parser (expat, which keeps no recursion) reads the text as one
    well-formed document that JUCE's recursive parser can take safely: elements nested at most
    maxXmlDepth deep, however comments, CDATA or attribute values dress them up; no DOCTYPE or
    entity declaration (JUCE expands entities); no processing instruction but the XML declaration
    (JUCE 7's parser loops forever on one inside an element that is followed by text). */
bool isSafeXml (const juce::String& text);

/** The decimal number at the start of the text, after any blanks, as strtod reads it but whatever
    the process's locale says the decimal point is; nothing when there is no number. */
std::optional<double> readLeadingNumber (std::string_view text);

/** A whole small file's bytes, or nothing when it is missing, not a regular file once links are
    followed (a folder, a pipe, a device), unreadable or longer than maxBytes. Opening never waits
    (a pipe with no writer would hold it forever) and reading stops within a few kilobytes past the
    limit, so a link to an endless device or a huge file costs nothing. */
std::optional<std::string> readFileBytes (const juce::File& file, size_t maxBytes);

/** True when the path, links followed, is a regular file (not a folder, pipe, socket or device). */
bool isRegularFile (const juce::File& file);
} // namespace orvan
