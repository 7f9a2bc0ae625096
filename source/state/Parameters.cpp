#include "state/Parameters.h"

#include "state/TextBytes.h"

#include <cstring>

namespace orvan
{
namespace
{
    using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
    using Format = juce::String (*) (float);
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

    void addFloat (Layout& layout, const char* id, const char* name, float start, float end, float interval,
                   float skew, float defaultValue, Format format)
    {
        auto attributes = juce::AudioParameterFloatAttributes().withStringFromValueFunction (
            [format] (float value, int) { return format (value); });
        layout.add (std::make_unique<FloatParameter> (juce::ParameterID { id, versionHint }, name,
                                                      juce::NormalisableRange<float> (start, end, interval, skew),
                                                      defaultValue, attributes));
    }

    void addChoice (Layout& layout, const char* id, const char* name, const juce::StringArray& choices, int defaultIndex)
    {
        layout.add (std::make_unique<ChoiceParameter> (juce::ParameterID { id, versionHint }, name, choices, defaultIndex));
    }

    void addBool (Layout& layout, const char* id, const char* name)
    {
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, versionHint }, name, false));
    }

    juce::String oneDecimal (float value) { return juce::String (value, 1); }
} // namespace

Layout createParameterLayout()
{
    namespace P = ParamID;
    Layout layout;
    addFloat (layout, P::drive, "Drive", 0.0f, 24.0f, 0.01f, 0.6f, 0.0f, formatSignedDb);
    addFloat (layout, P::ceiling, "Techo", -12.0f, 0.0f, 0.01f, 2.0f, -0.1f, formatDbfs);
    addFloat (layout, P::soft, "Suavidad", 0.0f, 1.0f, 0.001f, 1.0f, 0.35f, formatPercent);
    addChoice (layout, P::shape, "Forma", { "Duro", "Suave", "Redondo", "Cinta" }, 1);
    addFloat (layout, P::output, "Salida", -24.0f, 12.0f, 0.01f, 1.0f, 0.0f, formatSignedDb);
    addFloat (layout, P::mix, "Mix", 0.0f, 1.0f, 0.001f, 1.0f, 1.0f, formatPercent);
    addBool (layout, P::drum, "Modo Drums");
    addFloat (layout, P::punch, "Golpe", -12.0f, 12.0f, 0.01f, 1.0f, 0.0f, formatSignedDb);
    addFloat (layout, P::attack, "Ataque", 0.5f, 50.0f, 0.01f, 0.5f, 8.0f, formatMilliseconds);
    addFloat (layout, P::body, "Cuerpo", -12.0f, 12.0f, 0.01f, 1.0f, 0.0f, formatSignedDb);
    addFloat (layout, P::release, "Suelta", 20.0f, 500.0f, 0.1f, 0.5f, 120.0f, formatMilliseconds);
    addFloat (layout, P::link, "Stereo Link", 0.0f, 1.0f, 0.001f, 1.0f, 1.0f, formatPercent);
    addBool (layout, P::ms, "Mid / Side");
    addChoice (layout, P::os, "Oversampling", { "Auto", "2x", "4x", "8x" }, 0);
    addBool (layout, P::match, "Igualar volumen");
    addBool (layout, P::delta, "Solo recorte");
    addBool (layout, P::bypass, "Bypass");
    addChoice (layout, P::engine, "Motor", { "Clipper", "Master Limpio" }, 1);
    addFloat (layout, P::glue, "Densidad", 0.0f, 1.0f, 0.001f, 1.0f, 0.5f, formatPercent);
    addFloat (layout, P::balance, "Balance", -1.0f, 1.0f, 0.001f, 1.0f, 0.0f, formatBalance);
    addFloat (layout, P::lowg, "Graves", -6.0f, 6.0f, 0.01f, 1.0f, 0.0f, formatSignedDb);
    addFloat (layout, P::midg, "Medios", -6.0f, 6.0f, 0.01f, 1.0f, 0.0f, formatSignedDb);
    addFloat (layout, P::highg, "Agudos", -6.0f, 6.0f, 0.01f, 1.0f, 0.0f, formatSignedDb);
    addFloat (layout, P::air, "Brillo", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f, formatPercent);
    addFloat (layout, P::width, "Ancho", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f, formatPercent);
    addFloat (layout, P::clipshare, "Recorte", 0.0f, 6.0f, 0.01f, 1.0f, 1.0f, formatSignedDb);
    return layout;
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
    namespace P = ParamID;
    for (auto* percentId : { P::soft, P::mix, P::link, P::glue, P::air, P::balance, P::width })
        if (id == percentId)
            return true;
    return false;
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
