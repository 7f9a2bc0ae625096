#include "ProgramMaterial.h"

#include <cmath>
#include <random>

namespace orvan
{
juce::AudioBuffer<float> makeProgramMaterial (double sampleRate, double seconds)
{
    const int n = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> audio (2, n);
    std::mt19937 rng (42);
    std::normal_distribution<float> gauss (0.0f, 1.0f);
    const double twoPi = juce::MathConstants<double>::twoPi;
    for (int ch = 0; ch < 2; ++ch)
    {
        float lowPassed = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            const double t = i / sampleRate;
            lowPassed += 0.2f * (gauss (rng) - lowPassed);
            const double beat = std::fmod (t, 0.5);
            const double kick = std::exp (-beat * 18.0) * std::sin (twoPi * 55.0 * beat * (1.0 + 2.0 * std::exp (-beat * 40.0)));
            const double bass = 0.25 * std::sin (twoPi * 41.2 * t + ch);
            audio.setSample (ch, i, (float) (0.15 * lowPassed + 0.6 * kick + bass));
        }
    }
    return audio;
}
} // namespace orvan
