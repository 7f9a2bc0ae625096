/*
 * Test support for the processor: it builds prepared processors, sets parameters, runs signals
 * through in blocks and makes repeatable test signals (noise, sines and a program with several
 * parts). The measurement helpers check results by their own means: an oversampled windowed-sinc
 * true peak, libebur128 readings of true peak, integrated loudness, momentary, short-term and
 * range, and a windowed FFT spectrum. A processor from makeProcessor is ready for processSignal.
 * The libebur128 helpers take stereo as two channel vectors of equal length.
 */
#include "TestHelpers.h"

#include "state/Parameters.h"
#include "state/SettingsFiles.h"

#include <ebur128.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <random>

namespace juce
{
// Called with true; the loop keeps dispatching until a call returns false.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace orvan::test
{
void runMessageLoop()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

std::unique_ptr<OrvanProcessor> makeProcessor (double sampleRate, int blockSize)
{
    auto p = std::make_unique<OrvanProcessor>();
    // Set before prepareToPlay, so the rate and block size the processor reports match what it is
    // prepared with.
    p->setRateAndBufferSizeDetails (sampleRate, blockSize);
    p->prepareToPlay (sampleRate, blockSize);
    return p;
}

void setParam (OrvanProcessor& p, const char* id, float plainValue)
{
    auto* parameter = p.getParameters().getParameter (id);
    if (parameter == nullptr)
        throw std::runtime_error (std::string ("no parameter ") + id);
    setParameterPlain (*parameter, plainValue);
}

float getParam (OrvanProcessor& p, const char* id)
{
    // Reads the parameter's current plain value atomically.
    return p.getParameters().getRawParameterValue (id)->load();
}

void setNeutral (OrvanProcessor& p)
{
    // Values are plain, in each parameter's own units, not normalised 0..1.
    setParam (p, ParamID::drive, 0.0f);
    setParam (p, ParamID::engine, 0.0f);
    setParam (p, ParamID::soft, 0.0f);
    setParam (p, ParamID::ceiling, 0.0f);
    setParam (p, ParamID::mix, 1.0f);
    setParam (p, ParamID::output, 0.0f);
    setParam (p, ParamID::shape, 0.0f);
}

std::vector<std::vector<float>> processSignal (OrvanProcessor& p, const std::vector<std::vector<float>>& input,
                                               int blockSize)
{
    // The input must not be empty, and every channel must be at least as long as input[0], whose
    // length sets the total.
    const int channels = (int) input.size();
    const int total = (int) input[0].size();
    std::vector<std::vector<float>> output (input.size(), std::vector<float> ((size_t) total));
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += blockSize)
    {
        // The last block may be short: 1000 samples in blocks of 512 run as 512, then 488.
        const int n = std::min (blockSize, total - start);
        // Resizes without keeping content and without reallocating, so the buffer's memory is
        // reused across blocks; every channel is overwritten next.
        buffer.setSize (channels, n, false, false, true);
        for (int ch = 0; ch < channels; ++ch)
            buffer.copyFrom (ch, 0, input[(size_t) ch].data() + start, n);
        // Processes in place; the output is copied out of the same buffer afterwards.
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < channels; ++ch)
            std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n, output[(size_t) ch].begin() + start);
    }
    return output;
}

std::vector<float> noise (int numSamples, float amplitude, unsigned seed)
{
    // A fixed seed gives the same sequence on each run with the same standard library.
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    std::vector<float> x ((size_t) numSamples);
    for (auto& v : x)
        v = dist (rng);
    return x;
}

std::vector<float> sine (int numSamples, double freqHz, double sampleRate, float amplitude, double phase)
{
    std::vector<float> x ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        x[(size_t) i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * freqHz * i / sampleRate + phase);
    return x;
}

float referenceTruePeak (const std::vector<float>& x)
{
    // 32 phases per sample and 64 taps, 32 on either side of the interpolated point.
    constexpr int phases = 32, half = 32, taps = 2 * half;
    constexpr double beta = 9.0;
    // Modified Bessel function I0 by its power series: term holds (v/2)^j / j!, and its square is
    // added, over 40 terms.
    auto besselI0 = [] (double v) {
        double sum = 1.0, term = 1.0;
        for (int j = 1; j < 40; ++j)
        {
            term *= (v / 2.0) / j;
            sum += term * term;
        }
        return sum;
    };
    float peak = 0.0f;
    // Only points with all 64 taps inside x are read; a signal shorter than 64 samples reads a
    // peak of 0.
    const int positions = (int) x.size() - taps;
    std::vector<float> sums ((size_t) std::max (positions, 0));
    for (int k = 0; k < phases; ++k)
    {
        // Point k/32 after sample i + half - 1, from samples i .. i + 63.
        float h[taps];
        for (int t = 0; t < taps; ++t)
        {
            // b is the tap's distance from the interpolated point. For k = 0 the sinc is 1 at t =
            // 31 and 0 at every other tap, so that phase reads x[i + 31] exactly.
            const double b = t - (half - 1) - (double) k / phases, r = b / half;
            const double sinc = std::abs (b) < 1e-12 ? 1.0 : std::sin (M_PI * b) / (M_PI * b);
            // Kaiser window with beta 9, divided by I0(beta) so its centre weight is 1.
            h[t] = (float) (sinc * besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (beta));
        }
        std::fill (sums.begin(), sums.end(), 0.0f);
        for (int t = 0; t < taps; ++t)
            for (int i = 0; i < positions; ++i)
                sums[(size_t) i] += h[t] * x[(size_t) (i + t)];
        for (float v : sums)
            peak = std::max (peak, std::abs (v));
    }
    return peak;
}

namespace
{
    /** A libebur128 measurement of a stereo signal (the caller destroys it). */
    ebur128_state* measured (const std::vector<std::vector<float>>& x, double sampleRate, int mode)
    {
        // Two channels; the second is read at every index of the first, so both must be the same
        // length.
        auto* state = ebur128_init (2, (unsigned long) sampleRate, mode);
        std::vector<float> interleaved;
        for (size_t i = 0; i < x[0].size(); ++i)
        {
            interleaved.push_back (x[0][i]);
            interleaved.push_back (x[1][i]);
        }
        ebur128_add_frames_float (state, interleaved.data(), x[0].size());
        return state;
    }
} // namespace

double bs1770TruePeak (const std::vector<std::vector<float>>& x, double sampleRate)
{
    auto* state = measured (x, sampleRate, EBUR128_MODE_TRUE_PEAK);
    double left = 0.0, right = 0.0;
    // Each channel's true peak is read separately; the larger one is returned.
    ebur128_true_peak (state, 0, &left);
    ebur128_true_peak (state, 1, &right);
    ebur128_destroy (&state);
    return std::max (left, right);
}

double bs1770Integrated (const std::vector<std::vector<std::vector<float>>>& programs, double sampleRate)
{
    std::vector<ebur128_state*> states;
    for (const auto& x : programs)
        states.push_back (measured (x, sampleRate, EBUR128_MODE_I));
    double lufs = 0.0;
    // One loudness over the gating blocks of all programs together, not an average of their
    // separate loudnesses.
    ebur128_loudness_global_multiple (states.data(), states.size(), &lufs);
    for (auto* state : states)
        ebur128_destroy (&state);
    return lufs;
}

Bs1770Figures bs1770Figures (const std::vector<std::vector<float>>& x, double sampleRate)
{
    auto* state = ebur128_init (2, (unsigned long) sampleRate, EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_LRA);
    Bs1770Figures figures;
    // 100 ms in frames: 4800 at 48 kHz.
    const size_t step = (size_t) std::lround (sampleRate / 10.0);
    std::vector<float> interleaved;
    // Feeds the meter 100 ms at a time and reads it after each step; a tail shorter than one step
    // is never fed.
    for (size_t start = 0; start + step <= x[0].size(); start += step)
    {
        interleaved.clear();
        for (size_t i = start; i < start + step; ++i)
        {
            interleaved.push_back (x[0][i]);
            interleaved.push_back (x[1][i]);
        }
        ebur128_add_frames_float (state, interleaved.data(), step);
        double momentary = 0.0, shortTerm = 0.0;
        ebur128_loudness_momentary (state, &momentary);
        ebur128_loudness_shortterm (state, &shortTerm);
        // The fields start at -HUGE_VAL, so any reading replaces them.
        figures.maxMomentaryLufs = std::max (figures.maxMomentaryLufs, momentary);
        figures.maxShortTermLufs = std::max (figures.maxShortTermLufs, shortTerm);
    }
    ebur128_destroy (&state);

    // libebur128 reads the short-term loudness for the range once a second; the range's current
    // method reads it every 100 ms. Ten meters, each started 100 ms later into silence, read it on
    // ten interleaved grids; their range taken together is the range read every 100 ms.
    std::vector<ebur128_state*> offset;
    for (size_t k = 0; k < 10; ++k)
    {
        auto* meter = ebur128_init (2, (unsigned long) sampleRate, EBUR128_MODE_LRA);
        // Meter k is fed k steps of zeros before the signal: at 48 kHz meter 3 gets 14400 zero
        // frames first.
        std::vector<float> frames (2 * (k * step + x[0].size()), 0.0f);
        for (size_t i = 0; i < x[0].size(); ++i)
        {
            frames[2 * (k * step + i)] = x[0][i];
            frames[2 * (k * step + i) + 1] = x[1][i];
        }
        ebur128_add_frames_float (meter, frames.data(), frames.size() / 2);
        offset.push_back (meter);
    }
    // The range is taken over all ten meters' short-term readings together.
    ebur128_loudness_range_multiple (offset.data(), offset.size(), &figures.loudnessRangeLu);
    for (auto* meter : offset)
        ebur128_destroy (&meter);
    return figures;
}

float peakOf (const std::vector<float>& x, int start, int end)
{
    // A negative end means the end of x; an empty range gives 0.
    if (end < 0)
        end = (int) x.size();
    float p = 0.0f;
    for (int i = start; i < end; ++i)
        p = std::max (p, std::abs (x[(size_t) i]));
    return p;
}
// The window's samples sum to 2^15 times its first coefficient, because the other cosine terms sum
// to zero over a full period.
const double windowGainDb = 20.0 * std::log10 ((1 << 15) * 0.27105140069342);

std::vector<double> spectrumDb (const std::vector<float>& x, int from)
{
    // 2^15 = 32768 points; bins are sampleRate / 32768 apart, about 1.46 Hz at 48 kHz.
    constexpr int order = 15, n = 1 << order;
    const double a[] = { 0.27105140069342, -0.43329793923448, 0.21812299954311, -0.06592544638803,
                         0.01081174209837, -0.00077658482522, 0.00001388721735 };
    // Twice n floats, the working space JUCE's frequency-only transform takes; x must hold at
    // least from + 32768 samples.
    std::vector<float> data (2 * n, 0.0f);
    for (int i = 0; i < n; ++i)
    {
        double w = 0.0;
        for (int k = 0; k < 7; ++k)
            w += a[k] * std::cos (2.0 * M_PI * k * i / n);
        data[(size_t) i] = (float) (w * x[(size_t) (from + i)]);
    }
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());
    std::vector<double> db ((size_t) n / 2);
    for (int i = 0; i < n / 2; ++i)
        db[(size_t) i] = 20.0 * std::log10 (data[(size_t) i] + 1e-30);
    return db;
}

namespace
{
    struct Partial
    {
        double hz, amplitude, phase;
    };

    /** count partials spread evenly in log frequency between low and high, 1/sqrt(f), summing to 1. */
    std::vector<Partial> partials (int count, double low, double high, unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<double> unit (0.0, 1.0);
        std::vector<Partial> p;
        double sum = 0.0;
        for (int i = 0; i < count; ++i)
        {
            // A value u, uniform in 0..1, maps to low·(high/low)^u, so the partials are spread
            // evenly in log frequency.
            const double hz = low * std::pow (high / low, unit (rng));
            // The amplitude is 1 at low and 0.5 at four times low. hz is drawn before the phase,
            // so the seed fixes both.
            p.push_back ({ hz, 1.0 / std::sqrt (hz / low), unit (rng) * 2.0 * M_PI });
            sum += p.back().amplitude;
        }
        for (auto& q : p)
            q.amplitude /= sum;
        return p;
    }

    double sumOf (const std::vector<Partial>& p, double t, double phase)
    {
        double v = 0.0;
        for (const auto& q : p)
            v += q.amplitude * std::sin (2.0 * M_PI * q.hz * t + q.phase + phase);
        return v;
    }
} // namespace

std::vector<std::vector<float>> rateIndependentProgram (double sampleRate, double seconds)
{
    // Truncates: 1.5 s at 44100 Hz gives 66150 samples.
    const int n = (int) (seconds * sampleRate);
    std::vector<std::vector<float>> x (2, std::vector<float> ((size_t) n));
    const auto snare = partials (40, 180.0, 12000.0, 7);
    const auto hats = partials (30, 6000.0, 16000.0, 11);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
        {
            const double t = i / sampleRate;
            // The kick falls every 0.5 s, the snare halfway between and the hats every 0.125 s;
            // each value is the time since its last hit.
            const double beat = std::fmod (t, 0.5), hit = std::fmod (t + 0.25, 0.5), tick = std::fmod (t, 0.125);
            // The kick decays from 0.6 while its pitch starts near 165 Hz (three times 55) and
            // settles to 55 Hz.
            double v = 0.6 * std::exp (-beat * 18.0) * std::sin (2.0 * M_PI * 55.0 * beat * (1.0 + 2.0 * std::exp (-beat * 40.0)));
            // Bass at 41.2 Hz; ch shifts its phase by one radian per channel.
            v += 0.25 * std::sin (2.0 * M_PI * 41.2 * t + ch);
            // The factor 1 − exp(−hit/0.0005) rises over about half a millisecond, so the snare
            // starts from zero rather than with a step; the hats use 0.3 ms.
            v += 1.2 * sumOf (snare, hit, ch) * std::exp (-hit * 25.0) * (1.0 - std::exp (-hit / 0.0005));
            v += 0.5 * sumOf (hats, tick, 2 * ch) * std::exp (-tick * 60.0) * (1.0 - std::exp (-tick / 0.0003));
            const double w = 2.0 * M_PI * 330.0 * t;
            // Lead at 330 Hz plus its octave at half level, the pair scaled between 0.2 and 1.0 at
            // 0.7 Hz.
            v += 0.18 * (0.6 + 0.4 * std::sin (2.0 * M_PI * 0.7 * t)) * (std::cos (w + ch) + 0.5 * std::cos (2.0 * w + 2.0 * ch));
            const double fade = std::min (1.0, t / 0.02);
            // Smoothstep fade-in: at 10 ms fade is 0.5 and the gain 0.5; from 20 ms on the gain is
            // 1.
            x[(size_t) ch][(size_t) i] = (float) (v * fade * fade * (3.0 - 2.0 * fade));
        }
    return x;
}
} // namespace orvan::test
