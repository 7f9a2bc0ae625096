#pragma once

#include "plugin/OrvanProcessor.h"
#include "state/SettingsFiles.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace orvan::test
{
/** A prepared processor. */
std::unique_ptr<OrvanProcessor> makeProcessor (double sampleRate = 48000.0, int blockSize = 512);

/** Sets a parameter by ID to a plain value (through the same path our own code uses). */
void setParam (OrvanProcessor& p, const char* id, float plainValue);
float getParam (OrvanProcessor& p, const char* id);

/** Every setting neutral: drive 0, Clipper, knee 0, ceiling 0 dB, mix 1, output 0 dB, tone flat. */
void setNeutral (OrvanProcessor& p);

/** Runs a stereo signal through in blocks; returns the output (same layout). */
std::vector<std::vector<float>> processSignal (OrvanProcessor& p, const std::vector<std::vector<float>>& input,
                                               int blockSize);

/** Deterministic noise in [-amplitude, amplitude]. */
std::vector<float> noise (int numSamples, float amplitude, unsigned seed = 1);
std::vector<float> sine (int numSamples, double freqHz, double sampleRate, float amplitude, double phase = 0.0);

float peakOf (const std::vector<float>& x, int start = 0, int end = -1);

/** Largest magnitude of x between its samples too: 32 points per sample from a 64-tap Kaiser-windowed
    sinc interpolator (within 0.01 dB of the true peak up to 0.45 of the sample rate), finer and
    longer than anything the processor uses. */
float referenceTruePeak (const std::vector<float>& x);

/** The true peak of a stereo signal as libebur128 measures it (ITU-R BS.1770). */
double bs1770TruePeak (const std::vector<std::vector<float>>& x, double sampleRate);

/** The integrated loudness (LUFS) of stereo programs taken together, every program's gating blocks
    in one measurement, as libebur128 measures an album (ITU-R BS.1770). */
double bs1770Integrated (const std::vector<std::vector<std::vector<float>>>& programs, double sampleRate);

/** The loudness range and the loudest momentary and short-term loudness of a stereo signal as
    libebur128 measures them (EBU R 128, EBU Tech 3342), the windows read every 100 ms. */
struct Bs1770Figures
{
    double loudnessRangeLu = 0.0, maxMomentaryLufs = -HUGE_VAL, maxShortTermLufs = -HUGE_VAL;
};
Bs1770Figures bs1770Figures (const std::vector<std::vector<float>>& x, double sampleRate);

/** The gain of spectrumDb's window at a bin's centre, in dB: a full-scale sine reads this. */
extern const double windowGainDb;

/** Levels in dB of a 2^15-point FFT of x from `from` on, through a 7-term Blackman-Harris window
    (side lobes near -160 dB, so lines far below the fundamental stay visible). */
std::vector<double> spectrumDb (const std::vector<float>& x, int from);

/** The same music at any rate: drums, bass, an asymmetric lead and hats, every part a sum of sines
    and smooth envelopes, so each rate holds the same continuous signal (nothing above 16.5 kHz). It
    fades in over 20 ms, as a song starts. */
std::vector<std::vector<float>> rateIndependentProgram (double sampleRate, double seconds);

/** Delivers every message waiting on the message queue, as a host's loop would. */
void runMessageLoop();

using orvan::ScopedDataFolder;
} // namespace orvan::test
