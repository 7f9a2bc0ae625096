#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The numbers behind the displays: how a level, a reduction or a response becomes a position.
    The region painters draw with these and the tests check them. Base coordinates throughout. */
namespace orui::geometry
{
// ---- waveform ----
inline constexpr float waveformCentreY = 229.0f;
inline constexpr float waveformPixelsPerUnit = 79.2f; // full scale fills 77 % of the half height

/** Top and bottom of a column's bar for a min..max span (the bottom includes one pixel). */
juce::Range<float> waveformSpan (float minimum, float maximum);
/** Distance of the dashed ceiling lines from the centre line, for a ceiling in dBFS. */
float waveformCeilingOffset (float ceilingDb);

// ---- meters ----
/** 0 at -48 dBFS (or for anything at or below 1e-5) to 1 at 0 dBFS; callers limit it. */
float meterFraction (float gain);
/** Length of a reduction bar, 12 dB filling the whole length. */
float reductionBarLength (float reductionDb, float fullLength);

// ---- transfer curve ----
inline constexpr float curveCentreY = 229.0f, curveHalfHeight = 103.0f;
inline constexpr int curvePointCount = 161;

struct CurveSettings
{
    float ceilingDb = -0.1f, soft = 0.35f, clipShareDb = 1.0f;
    int shape = 1;
    bool masterEngine = true;
};

/** Both axes run from -range to +range: the ceiling with some room above it. */
float curveDisplayRange (float ceilingDb);
/** The knee the engine uses: derived from the clipper's share in the Master Limpio engine. */
float curveKnee (const CurveSettings& s);
/** The clipper's output for a signed input, as the engine computes it (tape bends each polarity its own way). */
float curveOutput (const CurveSettings& s, float input);
juce::Point<float> curvePoint (const CurveSettings& s, float input, float output);
/** The 161 points of the drawn curve, left to right. */
std::vector<juce::Point<float>> curvePoints (const CurveSettings& s);
/** The operating point for the driven peak (tape is shown with the soft curve). */
juce::Point<float> operatingPoint (const CurveSettings& s, float drivenPeak);

// ---- tone plot ----
struct ToneCurveSettings
{
    float balance = 0.0f, lowDb = 0.0f, midDb = 0.0f, highDb = 0.0f, air = 0.0f;
};

inline constexpr int tonePointCount = 201;
inline constexpr float toneZeroY = 273.0f;
float toneX (float frequencyHz);
float toneY (float db);
/** The tone stage's response (exciter and width left out) at 48 kHz, in dB. */
float toneResponseDb (const ToneCurveSettings& s, float frequencyHz);
/** 201 points from 20 Hz to 20 kHz. */
std::vector<juce::Point<float>> tonePoints (const ToneCurveSettings& s);
} // namespace orui::geometry
