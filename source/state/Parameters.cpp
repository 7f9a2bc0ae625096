#include "state/Parameters.h"

#include "state/TextBytes.h"

#include <cstring>

namespace orvan
{
namespace
{
    using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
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
            int index = choices.indexOf (t, true);
            if (index < 0 && t.isNotEmpty() && t.containsOnly ("0123456789"))
                index = t.getIntValue();
            return convertTo0to1 ((float) (juce::isPositiveAndBelow (index, choices.size()) ? index : getIndex()));
        }
    };

    std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterEntry& entry)
    {
        const juce::ParameterID id { entry.id, versionHint };
        if (entry.format == TextFormat::toggle)
            return std::make_unique<juce::AudioParameterBool> (id, entry.name, entry.defaultValue > 0.5f);
        if (entry.format == TextFormat::choice)
            return std::make_unique<ChoiceParameter> (id, entry.name, choicesOf (entry),
                                                      (int) entry.defaultValue);
        const auto format = entry.format;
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
        case TextFormat::toggle: break;
    }
    return juce::String (value);
}

juce::String formatSignedDb (float value)
{
    return (value > 0.0f ? "+" : "") + oneDecimal (value) + " dB";
}

juce::String formatDbfs (float value)
{
    return juce::String (value, 2) + " dBFS";
}

juce::String formatPercent (float value)
{
    return juce::String (juce::roundToInt (value * 100.0f)) + " %";
}

juce::String formatMilliseconds (float value)
{
    return (value < 10.0f ? oneDecimal (value) : juce::String (juce::roundToInt (value))) + " ms";
}

juce::String formatBalance (float value)
{
    if (std::abs (value) < 0.02f)
        return "CENTRO";
    return (value < 0.0f ? "BRILLO " : "CUERPO ") + formatPercent (std::abs (value));
}

bool isPercentParameter (const juce::String& id)
{
    const auto* entry = findEntry (id.toStdString());
    return entry != nullptr && (entry->format == TextFormat::percent || entry->format == TextFormat::balance);
}

namespace
{
    /** What typed text says as a plain value, before it is brought into the range. */
    std::optional<float> readTypedNumber (const juce::String& paramId, const juce::String& text)
    {
        const bool saysBright = text.containsIgnoreCase ("brillo");
        const bool saysBody = text.containsIgnoreCase ("cuerpo");

        const auto digits = text.replaceCharacter (',', '.').retainCharacters ("0123456789.-+");
        if (paramId == ParamID::balance && digits.isEmpty() && text.trim().equalsIgnoreCase ("centro"))
            return 0.0f; // its own text for the centre
        if (digits.isEmpty() || digits == "-" || digits == "+")
            return std::nullopt;

        const auto number = readLeadingNumber (digits.toStdString());
        if (! number)
            return std::nullopt;
        float value = (float) *number;

        if (isPercentParameter (paramId))
        {
            if (std::abs (value) > 1.0f || text.contains ("%"))
                value /= 100.0f;
        }

        if (paramId == ParamID::balance)
        {
            if (saysBright)
                value = -std::abs (value);
            if (saysBody)
                value = std::abs (value);
        }

        return value;
    }
} // namespace

std::optional<float> parseTypedValue (const juce::String& paramId, const juce::String& text,
                                      const juce::NormalisableRange<float>& range)
{
    const auto value = readTypedNumber (paramId, text);
    if (! value)
        return std::nullopt;
    return *value < range.start ? range.start : std::min (range.end, *value);
}

std::optional<float> parseStrictValue (const juce::String& paramId, const juce::String& text)
{
    auto rest = text.trim().toLowerCase();
    if (paramId == ParamID::balance)
    {
        if (rest == "centro")
            return 0.0f;
        for (auto* word : { "brillo", "cuerpo" })
            if (rest.startsWith (word))
                rest = rest.substring ((int) std::strlen (word)).trimStart();
    }

    // A sign, digits with at most one decimal point or comma, then at most a unit.
    int i = 0, digits = 0, points = 0;
    if (rest[i] == '+' || rest[i] == '-')
        ++i;
    for (; i < rest.length(); ++i)
    {
        const auto c = rest[i];
        if (c >= '0' && c <= '9')
            ++digits;
        else if ((c == '.' || c == ',') && points == 0)
            ++points;
        else
            break;
    }
    const auto unit = rest.substring (i).trim();
    if (digits == 0 || ! (unit.isEmpty() || unit == "%" || unit == "db" || unit == "dbfs" || unit == "ms"))
        return std::nullopt;
    return readTypedNumber (paramId, text);
}

void setParameterPlain (juce::RangedAudioParameter& parameter, float plainValue)
{
    const auto& range = parameter.getNormalisableRange();
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (range.snapToLegalValue (plainValue)));
    parameter.endChangeGesture();
}

juce::StringArray choicesOf (const ParameterEntry& entry)
{
    return juce::StringArray::fromTokens (entry.choices, "|", "");
}

float storedValue (const ParameterEntry& entry, float plainValue)
{
    const juce::NormalisableRange<float> range (entry.start, entry.end, entry.interval, entry.skew);
    const float normalised = range.convertTo0to1 (range.snapToLegalValue (range.snapToLegalValue (plainValue)));
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised)));
}

bool wouldChange (const juce::RangedAudioParameter& parameter, float plainValue)
{
    return parameter.getNormalisableRange().snapToLegalValue (plainValue) != getParameterPlain (parameter);
}

float getParameterPlain (const juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter.getValue())));
}
} // namespace orvan
