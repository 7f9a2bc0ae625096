/*
 * Turns the parameter table into host parameters and converts their values to and from text.
 * createParameterLayout makes a bool, choice or float parameter per table entry, in table order;
 * float parameters show text through formatValue and read typed text through parseTypedValue,
 * which wraps readValueText. readValueText finds the entry by ID, strips the balance words, takes
 * a leading number from leadingNumber, checks any unit after it and scales percent. The set and
 * get helpers go through the parameter's NormalisableRange, so every value written or read is
 * snapped to the step.
 */
#include "state/Parameters.h"

#include "state/TextBytes.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace orvan
{
namespace
{
    using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
    // Every parameter's ParameterID carries this same version.
    constexpr int versionHint = 1;

    /** A float parameter whose typed text (a host's text entry) is read as the value entry reads it,
        so every text it shows reads back as the same value; text without a number changes nothing. */
    class FloatParameter : public juce::AudioParameterFloat
    {
    public:
        using AudioParameterFloat::AudioParameterFloat;

    private:
        float getValueForText (const juce::String& text) const override
        {
            // Clamps the typed value to this parameter's own range; a text that parses to nothing
            // leaves the current value, get(), in place.
            const auto plain = parseTypedValue (paramID, text, range);
            return convertTo0to1 (plain ? *plain : get());
        }
    };

    /** A choice that also takes its texts in any letter case, or its index. */
    class ChoiceParameter : public juce::AudioParameterChoice
    {
    public:
        using AudioParameterChoice::AudioParameterChoice;

    private:
        float getValueForText (const juce::String& text) const override
        {
            const auto t = text.trim();
            // Matches a choice's text ignoring letter case, e.g. "suave" finds "Suave".
            int index = choices.indexOf (t, true);
            // Only an all-digit text is taken as an index: "2" for Oversampling is index 2, "4x",
            // while "-1" or "2x2" stay unmatched.
            if (index < 0 && t.isNotEmpty() && t.containsOnly ("0123456789"))
                index = t.getIntValue();
            // An index outside the choices keeps the current choice instead of jumping to an end.
            return convertTo0to1 ((float) (juce::isPositiveAndBelow (index, choices.size()) ? index : getIndex()));
        }
    };

    std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterEntry& entry)
    {
        const juce::ParameterID id { entry.id, versionHint };
        // A toggle's table default is a float, so anything above 0.5 counts as on.
        if (entry.format == TextFormat::toggle)
            return std::make_unique<juce::AudioParameterBool> (id, entry.name, entry.defaultValue > 0.5f);
        if (entry.format == TextFormat::choice)
            return std::make_unique<ChoiceParameter> (id, entry.name, choicesOf (entry),
                                                      (int) entry.defaultValue);
        const auto format = entry.format;
        // The format is captured by value for the host's value-to-text call; the maximum-length
        // argument is ignored.
        auto attributes = juce::AudioParameterFloatAttributes().withStringFromValueFunction (
            [format] (float value, int) { return formatValue (format, value); });
        return std::make_unique<FloatParameter> (id, entry.name,
                                                 juce::NormalisableRange<float> (entry.start, entry.end, entry.interval, entry.skew),
                                                 entry.defaultValue, attributes);
    }

    juce::String oneDecimal (float value) { return juce::String (value, 1); }
} // namespace

Layout createParameterLayout()
{
    Layout layout;
    for (const auto& entry : parameterTable)
        layout.add (makeParameter (entry));
    return layout;
}

juce::String formatValue (TextFormat format, float value)
{
    switch (format)
    {
        case TextFormat::signedDb: return formatSignedDb (value);
        case TextFormat::dbfs: return formatDbfs (value);
        case TextFormat::percent: return formatPercent (value);
        case TextFormat::milliseconds: return formatMilliseconds (value);
        case TextFormat::balance: return formatBalance (value);
        case TextFormat::choice:
        // Choice and toggle parameters have their own texts, so only a stray call lands on the
        // bare number below.
        case TextFormat::toggle: break;
    }
    return juce::String (value);
}

juce::String formatSignedDb (float value)
{
    // Only positives get a sign added: 3 reads "+3.0 dB", 0 reads "0.0 dB", and -2 gets its minus
    // from the number itself.
    return (value > 0.0f ? "+" : "") + oneDecimal (value) + " dB";
}

juce::String formatDbfs (float value)
{
    // Two decimals, so the default -0.1 reads "-0.10 dBFS".
    return juce::String (value, 2) + " dBFS";
}

juce::String formatPercent (float value)
{
    // Stored as 0..1, shown as a whole percent: 0.35 reads "35 %".
    return juce::String (juce::roundToInt (value * 100.0f)) + " %";
}

juce::String formatMilliseconds (float value)
{
    // One decimal below 10 ms, whole milliseconds from there: 8 reads "8.0 ms", 120 reads "120
    // ms".
    return (value < 10.0f ? oneDecimal (value) : juce::String (juce::roundToInt (value))) + " ms";
}

juce::String formatBalance (float value)
{
    // Anything under 2 % either way reads as centre; at 0.02 it already reads "CUERPO 2 %".
    if (std::abs (value) < 0.02f)
        return "CENTRO";
    // Negative is BRILLO, positive CUERPO, with the size as a percent: -0.3 reads "BRILLO 30 %".
    return (value < 0.0f ? "BRILLO " : "CUERPO ") + formatPercent (std::abs (value));
}

namespace
{
    /** The units a parameter's values may be written with (lower case), the first its own. */
    juce::StringArray unitsOf (TextFormat format)
    {
        switch (format)
        {
            // Lower case because readValueText lowercases the text before comparing units.
            case TextFormat::signedDb: return { "db" };
            // A ceiling may also be typed in plain "db".
            case TextFormat::dbfs: return { "dbfs", "db" };
            case TextFormat::percent:
            case TextFormat::balance: return { "%" };
            case TextFormat::milliseconds: return { "ms" };
            case TextFormat::choice:
            case TextFormat::toggle: break;
        }
        return {};
    }

    /** The unit as the parameter shows it, for messages. */
    juce::String shownUnit (TextFormat format)
    {
        switch (format)
        {
            case TextFormat::signedDb: return "dB";
            case TextFormat::dbfs: return "dBFS";
            case TextFormat::percent:
            case TextFormat::balance: return "%";
            case TextFormat::milliseconds: return "ms";
            case TextFormat::choice:
            case TextFormat::toggle: break;
        }
        return {};
    }

    /** A number at the start of text as written (a decimal comma taken for a point, an exponent for
        an exponent), and where it ends; nothing when the text does not start with one. */
    std::optional<std::pair<double, int>> leadingNumber (const juce::String& text)
    {
        auto digits = text.toStdString();
        // from_chars takes no leading plus, so it is removed here and its character added back to
        // the end position.
        const bool plus = ! digits.empty() && digits[0] == '+';
        if (plus)
            digits.erase (0, 1);
        const auto comma = digits.find (',');
        // A comma becomes a point only when no point is present: "1,5" reads 1.5, while in
        // "1,000.5" the number stops at the comma.
        if (comma != std::string::npos && digits.find ('.') == std::string::npos)
            digits[comma] = '.';
        // Words such as "nan" and "inf" are no value to type.
        const auto firstDigit = digits.find_first_of ("0123456789.");
        // At most one character, such as a minus, may come before the first digit or point, so
        // "inf", "nan" and "-inf" give nothing.
        if (firstDigit == std::string::npos || firstDigit > 1)
            return std::nullopt;
        double value = 0.0;
        const auto [end, error] = std::from_chars (digits.data(), digits.data() + digits.size(), value, std::chars_format::general);
        if (end == digits.data() || (error != std::errc() && error != std::errc::result_out_of_range))
            return std::nullopt;
        // from_chars leaves the value untouched when out of range, so it is set to infinity here
        // for the caller to refuse.
        if (error == std::errc::result_out_of_range)
            value = std::numeric_limits<double>::infinity();
        // The end counts from the text as given: "+3 db" gives 3 and end 2, leaving " db".
        return std::pair { value, (int) (end - digits.data()) + (plus ? 1 : 0) };
    }
} // namespace

ValueReading readValueText (const juce::String& paramId, const juce::String& text)
{
    const auto* entry = findEntry (paramId.toStdString());
    // An unknown ID, a choice or a toggle has no number to type.
    if (entry == nullptr || ! entry->isDecimal())
        return { std::nullopt, "not a number to type" };
    auto rest = text.trim().toLowerCase();
    double sign = 0.0; // balance: -1 for BRILLO, +1 for CUERPO, 0 for neither
    if (entry->format == TextFormat::balance)
    {
        if (rest == "centro")
            return { 0.0f, {} };
        // Strips a leading side word and keeps its sign: "brillo 30" leaves "30" with sign -1.
        for (const auto& [word, side] : { std::pair ("brillo", -1.0), std::pair ("cuerpo", 1.0) })
            if (rest.startsWith (word))
            {
                rest = rest.substring ((int) std::strlen (word)).trimStart();
                sign = side;
            }
    }
    const auto number = leadingNumber (rest);
    if (! number)
        return { std::nullopt, rest.isEmpty() ? juce::String ("no number") : "not a number: '" + text.trim() + "'" };
    if (! std::isfinite (number->first))
        return { std::nullopt, "too large a number" };
    // Whatever follows the number, trimmed, must be empty or one of the parameter's own units.
    const auto unit = rest.substring (number->second).trim();
    if (unit.isNotEmpty() && ! unitsOf (entry->format).contains (unit))
    {
        const juce::StringArray units { "dB", "dBFS", "%", "ms", "Hz", "kHz", "s" };
        // Another parameter's unit gets a pointed message in its usual spelling: "5 ms" for Drive
        // reads "DRIVE takes dB, not ms".
        const int known = units.indexOf (unit, true);
        if (known < 0)
            return { std::nullopt, "not a number: '" + text.trim() + "'" };
        return { std::nullopt, juce::String (entry->name).toUpperCase() + " takes " + shownUnit (entry->format) + ", not " + units[known] };
    }
    double value = number->first;
    if (entry->format == TextFormat::percent || entry->format == TextFormat::balance)
        value /= 100.0; // the number is always percent
    if (sign != 0.0)
        value = sign * std::abs (value);
    // Clamping keeps the float conversion finite for very large finite inputs.
    return { (float) std::clamp (value, -1.0e30, 1.0e30), {} };
}

std::optional<float> parseTypedValue (const juce::String& paramId, const juce::String& text,
                                      const juce::NormalisableRange<float>& range)
{
    const auto reading = readValueText (paramId, text);
    if (! reading.value)
        return std::nullopt;
    // Below the start gives the start, anything else is capped at the end.
    return *reading.value < range.start ? range.start : std::min (range.end, *reading.value);
}

juce::String unitHint (const juce::String& paramId)
{
    const auto* entry = findEntry (paramId.toStdString());
    if (entry == nullptr)
        return {};
    if (entry->format == TextFormat::percent)
        return "en %, de 0 a 100";
    if (entry->format == TextFormat::balance)
        return "en %: BRILLO 30, CUERPO 30 o CENTRO";
    return "en " + shownUnit (entry->format);
}

void setParameterPlain (juce::RangedAudioParameter& parameter, float plainValue)
{
    const auto& range = parameter.getNormalisableRange();
    // One gesture around a single write, so a host records the change as one step.
    parameter.beginChangeGesture();
    // Snapping first means the host is sent a value on the step.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (range.snapToLegalValue (plainValue)));
    parameter.endChangeGesture();
}

void setParameterNormalised (juce::RangedAudioParameter& parameter, float normalised)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalised));
    parameter.endChangeGesture();
}

juce::StringArray choicesOf (const ParameterEntry& entry)
{
    return juce::StringArray::fromTokens (entry.choices, "|", "");
}

float storedValue (const ParameterEntry& entry, float plainValue)
{
    const juce::NormalisableRange<float> range (entry.start, entry.end, entry.interval, entry.skew);
    // Mirrors what the parameter keeps: snapped, taken to 0..1 and clamped, then back and snapped
    // again.
    const float normalised = range.convertTo0to1 (range.snapToLegalValue (range.snapToLegalValue (plainValue)));
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised)));
}

bool wouldChange (const juce::RangedAudioParameter& parameter, float plainValue)
{
    // Compares the snapped request with the current snapped plain value exactly, with no
    // tolerance.
    return parameter.getNormalisableRange().snapToLegalValue (plainValue) != getParameterPlain (parameter);
}

float getParameterPlain (const juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    // The normalised value is clamped first so the plain value stays within the range.
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter.getValue())));
}
} // namespace orvan
