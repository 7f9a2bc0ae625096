/*
 * Turns parameter values and meter readings into the short texts the editor paints: numbers with
 * one decimal and never a negative zero, dB and loudness readouts with a "-inf" floor, and the
 * subtitles of the three tiles. The thresholds below decide when a tone setting counts as changed.
 * isToneFlat and toneSummary both use them, so a tile that reads as flat never lists a part and a
 * listed part never prints as zero.
 */
#include "ui/TextFormats.h"

#include "engine/DspMath.h"
#include "state/Parameters.h"

#include <cmath>

namespace orui
{
namespace
{
    const juce::String separator = juce::String::fromUTF8 (" \xc2\xb7 ");

    // Below these magnitudes a setting counts as unchanged. For example, oneDecimal would print a
    // gain of 0.04 dB as 0.0, so without gainShown the summary could list "G +0.0".
    constexpr float balanceShown = 0.02f, gainShown = 0.05f, amountShown = 0.005f;

    juce::String signedGain (const char* letter, float gain)
    {
        // Only a positive gain gets a "+", because oneDecimal already prints the minus of a
        // negative one: 1.5 gives "G +1.5" and -2 gives "G -2.0".
        return juce::String (letter) + (gain > 0.0f ? " +" : " ") + oneDecimal (gain);
    }
} // namespace

juce::String oneDecimal (float value)
{
    // Rounding to tenths first turns small negatives such as -0.04 into -0.0. That compares equal
    // to 0, so it is replaced by +0.0 before formatting.
    const float rounded = std::round (value * 10.0f) / 10.0f;
    return juce::String (rounded == 0.0f ? 0.0f : rounded, 1);
}

int roundHalfEven (float value)
{
    // std::nearbyint follows the current floating-point rounding mode, which is
    // round-to-nearest-even by default.
    return (int) std::nearbyint (value);
}

juce::String percentText (float fraction)
{
    return orvan::formatPercent (fraction); // as the parameters read, in the host too
}

juce::String gainToDbText (float gain)
{
    // The negated comparison also sends NaN to "-inf".
    if (! (gain > 1.0e-6f))
        return "-inf";
    return oneDecimal (orvan::gainToDb (gain));
}

juce::String loudnessText (float lufs)
{
    return lufs <= -69.9f ? juce::String ("-inf") : oneDecimal (lufs);
}

juce::String reductionText (float db)
{
    // A negative or tiny reduction would otherwise print as "-0.0".
    return db < 0.05f ? juce::String ("0.0") : "-" + oneDecimal (db);
}

juce::String faderValueText (float p, bool bipolar)
{
    if (! bipolar)
        return percentText (p);
    // Values within gainShown either way are passed as exactly zero, the same band isToneFlat
    // treats as flat.
    return orvan::formatSignedDb (std::abs (p) < gainShown ? 0.0f : p);
}

bool isToneFlat (const ToneReadings& t)
{
    return std::abs (t.balance) <= balanceShown && std::abs (t.lowg) <= gainShown && std::abs (t.midg) <= gainShown
           && std::abs (t.highg) <= gainShown && t.air <= amountShown && t.width <= amountShown;
}

juce::String toneSummary (const ToneReadings& t)
{
    if (isToneFlat (t))
        return "Plano (no cambia nada)";

    juce::StringArray parts;
    // A negative balance reads as "Brillo", a positive one as "Cuerpo", both with the size of the
    // value. For example, -0.5 gives "Brillo " followed by percentText (0.5).
    if (std::abs (t.balance) > balanceShown)
        parts.add ((t.balance < 0.0f ? "Brillo " : "Cuerpo ") + percentText (std::abs (t.balance)));
    if (t.air > amountShown)
        parts.add ("Excitador " + percentText (t.air));
    if (t.width > amountShown)
        parts.add ("Ancho " + percentText (t.width));
    // The gains come last and always in the order low, mid, high, each shown only past gainShown.
    for (const auto& [gain, letter] : { std::pair { t.lowg, "G" }, std::pair { t.midg, "M" }, std::pair { t.highg, "A" } })
        if (std::abs (gain) > gainShown)
            parts.add (signedGain (letter, gain));
    return parts.joinIntoString (separator);
}

juce::String masterTileSubtitle (bool engineOn, float glue)
{
    if (! engineOn)
        return "Apagado: solo clipper";
    return "3 bandas + limitador" + separator + "Densidad " + percentText (glue);
}

juce::String drumsTileSubtitle (bool drumsOn, float punchDb, float bodyDb)
{
    if (! drumsOn)
        return "Apagado";
    return "Golpe " + oneDecimal (punchDb) + " dB" + separator + "Cuerpo " + oneDecimal (bodyDb) + " dB";
}
} // namespace orui
