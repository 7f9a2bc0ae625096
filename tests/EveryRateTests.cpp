// A master is the same whatever the rate it is made at, the clipper leaves no DC, "Auto" keeps what
// the clipper makes from folding back into the band, and nothing that is not clipped is touched.

#include "TestHelpers.h"
#include "engine/DspMath.h"
#include "state/Parameters.h"
#include "state/PresetManager.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvan;
using namespace orvan::test;

namespace
{
using Signal = std::vector<std::vector<float>>;

double dbOf (double gain) { return 20.0 * std::log10 (gain); }

struct Measured
{
    double loudnessChangeLu, truePeakDb;
};

/** The program through a factory preset, from its first sample (the latency dropped), measured
    against the program itself: the meter's own filters differ a little from rate to rate, the
    change they see does not. */
Measured throughPreset (const Signal& program, double rate, int preset)
{
    auto p = makeProcessor (rate);
    p->getSession().getPresetManager().applyFactoryPreset (preset);
    auto out = processSignal (*p, program, 512);
    const int latency = p->getLatencySamples();
    for (auto& channel : out)
        channel.erase (channel.begin(), channel.begin() + latency);
    Signal in = program;
    for (auto& channel : in)
        channel.resize (channel.size() - (size_t) latency);
    return { bs1770Integrated ({ out }, rate) - bs1770Integrated ({ in }, rate), dbOf (bs1770TruePeak (out, rate)) };
}
} // namespace

TEST (EveryRate, EachFactoryPresetMastersAlikeAtEveryRate)
{
    const double rates[] = { 44100.0, 96000.0, 192000.0 };
    const ScopedDataFolder folder;
    std::vector<Measured> at48k;
    const auto reference = rateIndependentProgram (48000.0, 2.5);
    for (size_t preset = 0; preset < factoryPresets().size(); ++preset)
        at48k.push_back (throughPreset (reference, 48000.0, (int) preset));
    for (const double rate : rates)
    {
        const auto program = rateIndependentProgram (rate, 2.5);
        for (size_t preset = 0; preset < factoryPresets().size(); ++preset)
        {
            SCOPED_TRACE (juce::String (factoryPresets()[preset].name) + " at " + juce::String (rate));
            const auto m = throughPreset (program, rate, (int) preset);
            EXPECT_NEAR (m.loudnessChangeLu, at48k[preset].loudnessChangeLu, 0.05);
            EXPECT_NEAR (m.truePeakDb, at48k[preset].truePeakDb, 0.1);
        }
    }
}

TEST (EveryRate, TheSymmetricCurvesLeaveNoDc)
{
    // A sine with its second harmonic in phase has no DC but peaks higher on one side, so the
    // clipper cuts more there. The output's mean over the last two seconds, and its true peak.
    const double rate = 48000.0;
    const int n = 4 * (int) rate;
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const double w = 2.0 * M_PI * 220.0 * i / rate;
        x[(size_t) i] = (float) (0.4 * (std::sin (w) + 0.5 * std::sin (2.0 * w + M_PI / 2.0)));
    }
    for (const int shape : { 0, 1, 2 })
        for (const float os : { 0.0f, 2.0f })
        {
            SCOPED_TRACE (testing::Message() << "shape " << shape << ", os " << os);
            auto p = makeProcessor (rate);
            setParam (*p, ParamID::engine, 0.0f);
            setParam (*p, ParamID::shape, (float) shape);
            setParam (*p, ParamID::os, os);
            setParam (*p, ParamID::drive, 12.0f);
            auto out = processSignal (*p, { x, x }, 512);
            double mean = 0.0;
            for (int i = n / 2; i < n; ++i)
                mean += out[0][(size_t) i];
            mean /= n / 2;
            EXPECT_LT (dbOf (std::abs (mean) + 1e-12), -80.0);
            for (auto& channel : out)
                channel.erase (channel.begin(), channel.begin() + p->getLatencySamples());
            EXPECT_LE (bs1770TruePeak (out, rate), dbToGain (getParam (*p, ParamID::ceiling)));
        }
}

TEST (EveryRate, AutoKeepsWhatTheClipperMakesOfTheTopOctaveFromFoldingBack)
{
    // A 15 kHz tone driven with the air shelf and exciter: every harmonic of it lies above the band,
    // so any other line in it has folded back.
    for (const double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        auto p = makeProcessor (rate);
        setParam (*p, ParamID::engine, 0.0f);
        setParam (*p, ParamID::drive, 6.0f);
        setParam (*p, ParamID::air, 1.0f);
        const auto tone = sine (3 << 15, 15000.0, rate, 0.5f);
        const auto db = spectrumDb (processSignal (*p, { tone, tone }, 512)[0], 2 << 15);
        const double binHz = rate / (1 << 15);
        const double fundamental = db[(size_t) std::lround (15000.0 / binHz)];
        double worst = -400.0, worstHz = 0.0;
        for (size_t i = (size_t) (30.0 / binHz); i < db.size(); ++i)
        {
            const double hz = (double) i * binHz;
            if (std::abs (hz - 15000.0) < 8 * binHz) // the window's main lobe
                continue;
            if (db[i] - fundamental > worst)
            {
                worst = db[i] - fundamental;
                worstHz = hz;
            }
        }
        EXPECT_LT (worst, -80.0) << "at " << worstHz << " Hz";
    }
}

TEST (EveryRate, AfterClippingEndsTheSignalIsUntouchedAgain)
{
    // Loud and asymmetric, so that the clipper's DC balance moves; then quiet. Once the balance has
    // let go, "Solo recorte" is silent again: nothing is offset, at every rate.
    for (const double rate : { 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        auto p = makeProcessor (rate);
        setParam (*p, ParamID::engine, 0.0f);
        setParam (*p, ParamID::glue, 0.0f);
        setParam (*p, ParamID::drive, 12.0f);
        setParam (*p, ParamID::delta, 1.0f);
        const int loud = (int) rate, quiet = 3 * (int) rate;
        std::vector<float> x ((size_t) (loud + quiet));
        for (int i = 0; i < loud + quiet; ++i)
        {
            const double w = 2.0 * M_PI * 220.0 * i / rate;
            const double level = i < loud ? 0.4 : 0.02;
            x[(size_t) i] = (float) (level * (std::sin (w) + 0.5 * std::sin (2.0 * w + M_PI / 2.0)));
        }
        const auto out = processSignal (*p, { x, x }, 512);
        const int from = loud + 2 * (int) rate;
        EXPECT_LT (std::max (peakOf (out[0], from), peakOf (out[1], from)), 1e-6f); // -120 dBFS
    }
}
