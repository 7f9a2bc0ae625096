#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace orvan
{
/** Parameter IDs. They are stored in saved states and preset files: never rename them. */
namespace ParamID
{
    inline constexpr const char* drive = "drive";
    inline constexpr const char* ceiling = "ceiling";
    inline constexpr const char* soft = "soft";
    inline constexpr const char* shape = "shape";
    inline constexpr const char* output = "output";
    inline constexpr const char* mix = "mix";
    inline constexpr const char* drum = "drum";
    inline constexpr const char* punch = "punch";
    inline constexpr const char* attack = "attack";
    inline constexpr const char* body = "body";
    inline constexpr const char* release = "release";
    inline constexpr const char* link = "link";
    inline constexpr const char* ms = "ms";
    inline constexpr const char* os = "os";
    inline constexpr const char* match = "match";
    inline constexpr const char* delta = "delta";
    inline constexpr const char* bypass = "bypass";
    inline constexpr const char* engine = "engine";
    inline constexpr const char* glue = "glue";
    inline constexpr const char* balance = "balance";
    inline constexpr const char* lowg = "lowg";
    inline constexpr const char* midg = "midg";
    inline constexpr const char* highg = "highg";
    inline constexpr const char* air = "air";
    inline constexpr const char* width = "width";
    inline constexpr const char* clipshare = "clipshare";
} // namespace ParamID

constexpr int numParameters = 26;

/** The 26 parameters in host order. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// Value-to-text formats of the float parameters.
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

/** True when setParameterPlain with this value would move the parameter. */
bool wouldChange (const juce::RangedAudioParameter& parameter, float plainValue);

/** Plain (denormalised, snapped) current value of a parameter. */
float getParameterPlain (const juce::RangedAudioParameter& parameter);
} // namespace orvan
