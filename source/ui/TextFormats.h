#pragma once

#include <juce_core/juce_core.h>

/** The editor's small text formats, shared by painting and the tests. */
namespace orui
{
/** One decimal, never "-0.0". */
juce::String oneDecimal (float value);

/** Nearest integer, halves to even (37.5 gives 38, 36.5 gives 36). */
int roundHalfEven (float value);

/** A fraction as the percent parameters read: "35 %". */
juce::String percentText (float fraction);

/** Meter readout of a linear gain: "-inf" at or below 1e-6, else dB with one decimal, at least -100. */
juce::String gainToDbText (float gain);

/** Loudness readout: "-inf" at or below -69.9 LUFS (the reset value is -70), else one decimal. */
juce::String loudnessText (float lufs);

/** A held gain reduction: "0.0" below 0.05 dB, else "-3.2". */
juce::String reductionText (float reductionDb);

/** A fader's value in its parameter's unit: "+1.5 dB", "0.0 dB" (under 0.05 dB either way), "30 %". */
juce::String faderValueText (float plainValue, bool bipolar);

/** The tone settings as the TONO tile sums them up. */
struct ToneReadings
{
    float balance = 0.0f, lowg = 0.0f, midg = 0.0f, highg = 0.0f, air = 0.0f, width = 0.0f;
};

bool isToneFlat (const ToneReadings& tone);

/** "Plano (no cambia nada)", or the parts that change the sound: "Brillo 50% · G +1.5". */
juce::String toneSummary (const ToneReadings& tone);

/** The MASTER LIMPIO tile's subtitle. */
juce::String masterTileSubtitle (bool engineOn, float glue);

/** The DRUMS tile's subtitle. */
juce::String drumsTileSubtitle (bool drumsOn, float punchDb, float bodyDb);
} // namespace orui
