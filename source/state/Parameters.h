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

/** True for the parameters shown as percent (their typed values may be given as 0..100). */
bool isPercentParameter (const juce::String& paramId);

/** Plain value for text typed into a float parameter's value entry, clamped to its range;
    nothing when the text holds no number. */
std::optional<float> parseTypedValue (const juce::String& paramId, const juce::String& text,
                                      const juce::NormalisableRange<float>& range);

/** The same for text that must be a value and nothing else (the renderer's --set): words other
    than BRILLO, CUERPO or CENTRO, exponents and stray characters make it nothing; a value outside
    the range is given as it is, for the caller to name. */
std::optional<float> parseStrictValue (const juce::String& paramId, const juce::String& text);

/** The one way our own code writes a parameter: one change gesture, snapped to the interval. */
void setParameterPlain (juce::RangedAudioParameter& parameter, float plainValue);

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
