#pragma once

#include "state/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace orvan
{
/** The parameters of the table, in host order. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** A decimal parameter's value as it reads (the table's text format). */
juce::String formatValue (TextFormat format, float value);

// The text formats one by one.
juce::String formatSignedDb (float value);
juce::String formatDbfs (float value);
juce::String formatPercent (float value);
juce::String formatMilliseconds (float value);
juce::String formatBalance (float value);

/** What a text says as a float parameter's plain value (unclamped), or why it says none. */
struct ValueReading
{
    std::optional<float> value;
    juce::String problem; ///< when there is no value: short words for the person who typed it
};

/** Reads a value as people type it: a number (a decimal comma or point, an exponent read as one),
    then at most the parameter's own unit ("dB", "dBFS", "%", "ms"; any letter case). A unit that
    belongs to another parameter, or anything else after the number, is refused with words. For a
    percent parameter the number is always percent: "50", "50 %" and "5e1" are all half, "1" is 1 %.
    The balance takes BRILLO or CUERPO before its number, or CENTRO. */
ValueReading readValueText (const juce::String& paramId, const juce::String& text);

/** readValueText's value clamped to the range (a typed entry); nothing when it gives none. */
std::optional<float> parseTypedValue (const juce::String& paramId, const juce::String& text,
                                      const juce::NormalisableRange<float>& range);

/** How a parameter's value is typed, for the entry's hint ("en dB", "en %, de 0 a 100"). */
juce::String unitHint (const juce::String& paramId);

/** The one way our own code writes a parameter: one change gesture, snapped to the interval. */
void setParameterPlain (juce::RangedAudioParameter& parameter, float plainValue);

/** The same by normalised value (clamped to 0..1), as a wheel step or a key moves a control. */
void setParameterNormalised (juce::RangedAudioParameter& parameter, float normalised);

/** What a parameter holds once our own code sets it to plainValue: snapped to its step, then taken
    through the host's 0..1 form and back, as the parameter itself stores it. */
float storedValue (const ParameterEntry& entry, float plainValue);

/** A choice parameter's choices, in index order. */
juce::StringArray choicesOf (const ParameterEntry& entry);

/** True when setParameterPlain with this value would move the parameter. */
bool wouldChange (const juce::RangedAudioParameter& parameter, float plainValue);

/** Plain (denormalised, snapped) current value of a parameter. */
float getParameterPlain (const juce::RangedAudioParameter& parameter);
} // namespace orvan
