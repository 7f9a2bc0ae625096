// The output of a fixed set of renders, kept as hashes: a change meant to restructure or speed up the
// code must leave every one of them byte for byte as it was. A change that is meant to alter the
// sound updates the table and says why in its commit.

#include "RenderFixture.h"
#include "state/Parameters.h"
#include "state/PresetManager.h"

#include <gtest/gtest.h>

#include <map>

using namespace orvan;
using namespace orvan::test;

namespace
{
constexpr int seconds = 1;

/** Full-band noise at -6 dBFS with a louder burst in its second half, so the limiters work. */
juce::AudioBuffer<float> noiseSignal (int samples)
{
    juce::AudioBuffer<float> audio (2, samples);
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto n = test::noise (samples, 0.5f, 17u + (unsigned) ch);
        for (int i = 0; i < samples; ++i)
            audio.setSample (ch, i, n[(size_t) i] * (i > samples / 2 ? 1.9f : 1.0f));
    }
    return audio;
}

struct HashCase
{
    juce::String name;
    juce::StringArray args;
};

/** Every factory preset; each oversampling choice with every stage on; mix and delta. */
std::vector<HashCase> referenceCases()
{
    std::vector<HashCase> cases;
    for (const auto& preset : factoryPresets())
        cases.push_back ({ "preset " + juce::String (preset.name), { "--preset", preset.name } });

    const juce::StringArray everythingOn { "--preset", "Reggaeton - Master Fuerte", "--set", "ms=on", "--set", "match=on",
                                           "--set", "lowg=2", "--set", "highg=-1.5" };
    for (int os = 0; os < 4; ++os)
    {
        auto args = everythingOn;
        args.addArray ({ "--set", "os=" + juce::String (os) });
        cases.push_back ({ "everything on, os " + juce::String (os), args });
    }
    cases.push_back ({ "mix 40", { "--preset", "Master Fuerte", "--set", "mix=40" } });
    cases.push_back ({ "delta", { "--preset", "Master Fuerte", "--set", "delta=on" } });
    cases.push_back ({ "delta, mix 40, clipper", { "--preset", "Drill - Duro", "--set", "delta=on", "--set", "mix=40" } });
    return cases;
}

/** FNV-1a, 64 bits: enough to tell any changed byte from today's. */
juce::String hashOf (const void* data, size_t size)
{
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ static_cast<const uint8_t*> (data)[i]) * 1099511628211ull;
    return juce::String::toHexString ((juce::int64) h).paddedLeft ('0', 16);
}

juce::String hashOf (const juce::File& f)
{
    juce::MemoryBlock bytes;
    f.loadFileAsData (bytes);
    return hashOf (bytes.getData(), bytes.getSize());
}

// Today's output, by signal, rate and case.
const std::map<juce::String, juce::String>& keptHashes()
{
    static const std::map<juce::String, juce::String> hashes {
        { "plug-in 48000 os 0", "8163b86a6ba107c5" },
        { "plug-in 768000 os 0", "aa02dfa39325fed3" },
        { "plug-in 96000 os 0", "ecba45a62d14e8d6" },
        { "plug-in 48000 os 1", "77405a68de759c9d" },
        { "plug-in 48000 os 2", "901c4aa54644f720" },
        { "plug-in 48000 os 3", "71f9fa5accf2d67e" },
        { "program 44100 preset Init (transparente)", "5125a4c866d8814a" },
        { "program 44100 preset Master Presencia", "bb4d6ba691819d06" },
        { "program 44100 preset Master Suave", "1ce20bf3b3a8f2dc" },
        { "program 44100 preset Master Fuerte", "b529cfa010cd68ba" },
        { "program 44100 preset Master Brillante", "f00ef330139795bc" },
        { "program 44100 preset Master Club (muy fuerte)", "7add65508f528821" },
        { "program 44100 preset Reggaeton - Master Fuerte", "bb7860d71e2cf653" },
        { "program 44100 preset Trap - Master 808", "dd904ad3b7ed35f7" },
        { "program 44100 preset Pop Brillante", "51a9e003d0ca69b3" },
        { "program 44100 preset Trap - 808 Gordo", "b4e46bfde8c10c27" },
        { "program 44100 preset Drill - Duro", "4282355ec7e5cc01" },
        { "program 44100 preset Drums - Punch", "43e7c2b5592634b7" },
        { "program 44100 preset Drums - Snap Trap", "8f2019deb9b6c247" },
        { "program 44100 preset Bus de Drums - Cinta", "6adc6d6dab13d110" },
        { "program 44100 preset Voz - Control de Picos", "9c129f20033a7624" },
        { "program 44100 preset Loudness Maximo", "b75abbe299a4cfdd" },
        { "program 44100 everything on, os 0", "42c963631ffebbc9" },
        { "program 44100 everything on, os 1", "f5afa7447dad00d5" },
        { "program 44100 everything on, os 2", "64a4508187cdd76e" },
        { "program 44100 everything on, os 3", "350ada7c35b10ac8" },
        { "program 44100 mix 40", "5a74b0bac1bf7ea8" },
        { "program 44100 delta", "241cad9b3bb21e84" },
        { "program 44100 delta, mix 40, clipper", "8d32754974ee0618" },
        { "noise 44100 preset Init (transparente)", "4eefa15f6cd0a1b5" },
        { "noise 44100 preset Master Presencia", "db7d4634ed19de37" },
        { "noise 44100 preset Master Suave", "13b21d84778822b6" },
        { "noise 44100 preset Master Fuerte", "66b0aba168401602" },
        { "noise 44100 preset Master Brillante", "019704664dc8515d" },
        { "noise 44100 preset Master Club (muy fuerte)", "fbba6b6f94d43e56" },
        { "noise 44100 preset Reggaeton - Master Fuerte", "7e3608ceac52c6e4" },
        { "noise 44100 preset Trap - Master 808", "7de82336384b11af" },
        { "noise 44100 preset Pop Brillante", "548b57fdd1d8a83b" },
        { "noise 44100 preset Trap - 808 Gordo", "e5f2ffbdeb173ca5" },
        { "noise 44100 preset Drill - Duro", "e3d2913e64ea5522" },
        { "noise 44100 preset Drums - Punch", "3d90e1be0d4ed10e" },
        { "noise 44100 preset Drums - Snap Trap", "de98c1c625027067" },
        { "noise 44100 preset Bus de Drums - Cinta", "133b85ba380bf8be" },
        { "noise 44100 preset Voz - Control de Picos", "9417d731c027d680" },
        { "noise 44100 preset Loudness Maximo", "957f3db43991c29b" },
        { "noise 44100 everything on, os 0", "8d4b1f29cab8a311" },
        { "noise 44100 everything on, os 1", "101fb87eafad7145" },
        { "noise 44100 everything on, os 2", "53ed053d6b5fd013" },
        { "noise 44100 everything on, os 3", "ce41587320a10617" },
        { "noise 44100 mix 40", "c2abe2870f6b4bb7" },
        { "noise 44100 delta", "695b1401bc8b73c9" },
        { "noise 44100 delta, mix 40, clipper", "71551d1a79878377" },
        { "program 48000 preset Init (transparente)", "8d3846be21c99702" },
        { "program 48000 preset Master Presencia", "68a45b7392f1426c" },
        { "program 48000 preset Master Suave", "cadec9ee7bdef4e5" },
        { "program 48000 preset Master Fuerte", "0155ccaa91cfa413" },
        { "program 48000 preset Master Brillante", "d29fc8a2ae3b31c5" },
        { "program 48000 preset Master Club (muy fuerte)", "1bb4b9c0d8862108" },
        { "program 48000 preset Reggaeton - Master Fuerte", "8e8094716ab10a50" },
        { "program 48000 preset Trap - Master 808", "c6e3792c07fe6d3a" },
        { "program 48000 preset Pop Brillante", "c82f180759fab599" },
        { "program 48000 preset Trap - 808 Gordo", "7ccd347862ce10f3" },
        { "program 48000 preset Drill - Duro", "c9c60d56cffdd258" },
        { "program 48000 preset Drums - Punch", "1b76c2f320545d50" },
        { "program 48000 preset Drums - Snap Trap", "354fabf64b52a1a3" },
        { "program 48000 preset Bus de Drums - Cinta", "639077a7397b3ac2" },
        { "program 48000 preset Voz - Control de Picos", "487c45080d512161" },
        { "program 48000 preset Loudness Maximo", "90a6343d8cf8f8cc" },
        { "program 48000 everything on, os 0", "20dc3b6aebf8b0d5" },
        { "program 48000 everything on, os 1", "b81321bcad9f4672" },
        { "program 48000 everything on, os 2", "e3385e5ac37877b6" },
        { "program 48000 everything on, os 3", "a6cbd4836f292729" },
        { "program 48000 mix 40", "72f6575861969abe" },
        { "program 48000 delta", "41bb3501cdfb37f4" },
        { "program 48000 delta, mix 40, clipper", "3d587682af3f7aff" },
        { "noise 48000 preset Init (transparente)", "026cd3fe6e3475d8" },
        { "noise 48000 preset Master Presencia", "624354e026ab0b82" },
        { "noise 48000 preset Master Suave", "a92827203c9b9640" },
        { "noise 48000 preset Master Fuerte", "7144a22d6fba1f16" },
        { "noise 48000 preset Master Brillante", "0150741558d5b21f" },
        { "noise 48000 preset Master Club (muy fuerte)", "ac535dd936e5168b" },
        { "noise 48000 preset Reggaeton - Master Fuerte", "c414084bef6d1243" },
        { "noise 48000 preset Trap - Master 808", "b20402748650bd4a" },
        { "noise 48000 preset Pop Brillante", "80d66ff35d54a359" },
        { "noise 48000 preset Trap - 808 Gordo", "5a6f30c4abec2a31" },
        { "noise 48000 preset Drill - Duro", "1c5c17d1193b784f" },
        { "noise 48000 preset Drums - Punch", "10a254dd7f3157fd" },
        { "noise 48000 preset Drums - Snap Trap", "c9f2a04f1e64a3b0" },
        { "noise 48000 preset Bus de Drums - Cinta", "2ba3dc0f5749ec53" },
        { "noise 48000 preset Voz - Control de Picos", "88714269885689cb" },
        { "noise 48000 preset Loudness Maximo", "dc48d44c5f2bdd69" },
        { "noise 48000 everything on, os 0", "1c387f89cf261267" },
        { "noise 48000 everything on, os 1", "c04c6483108f475f" },
        { "noise 48000 everything on, os 2", "7cf8487479223c5c" },
        { "noise 48000 everything on, os 3", "c2d095317f743679" },
        { "noise 48000 mix 40", "43651bf8b80f48e4" },
        { "noise 48000 delta", "ed9bbcc6900386b4" },
        { "noise 48000 delta, mix 40, clipper", "5a0a6d78c335414c" },
    };
    return hashes;
}

/** Adds a changed render to the list as the line a new table would hold. */
void noteIfChanged (const juce::String& key, const juce::String& hash, juce::StringArray& changed)
{
    const auto kept = keptHashes().find (key);
    if (kept == keptHashes().end() || kept->second != hash)
        changed.add ("{ \"" + key + "\", \"" + hash + "\" },");
}

juce::String hashOf (const Signal& x)
{
    juce::MemoryBlock bytes;
    for (const auto& channel : x)
        bytes.append (channel.data(), channel.size() * sizeof (float));
    return hashOf (bytes.getData(), bytes.getSize());
}
} // namespace

TEST_F (Render, ReferenceRendersAreByteIdenticalToTheKeptHashes)
{
    juce::StringArray mismatches;
    for (const double rate : { 44100.0, 48000.0 })
    {
        const int samples = (int) rate * seconds;
        const std::pair<const char*, juce::AudioBuffer<float>> signals[] { { "program", program (2, samples, rate) },
                                                                          { "noise", noiseSignal (samples) } };
        for (const auto& [signalName, audio] : signals)
        {
            const auto in = file (juce::String (signalName) + ".wav");
            writeWav (in, audio, rate);
            for (const auto& c : referenceCases())
            {
                const auto rendered = file ("out.wav");
                juce::StringArray args { in.getFullPathName(), rendered.getFullPathName(), "--format", "wav32f", "--quiet" };
                args.addArray (c.args);
                ASSERT_EQ (run (args), 0) << c.name << ": " << err.str();

                const auto key = juce::String (signalName) + " " + juce::String ((int) rate) + " " + c.name;
                const auto hash = hashOf (rendered);
                noteIfChanged (key, hash, mismatches);
                rendered.deleteFile();
            }
        }
    }
    EXPECT_TRUE (mismatches.isEmpty()) << "renders that changed (the lines a new table would hold):\n"
                                       << mismatches.joinIntoString ("\n");
}

// The plug-in's own path: the host's parameters read once per block, blocks of an odd size. "Auto"
// at 96 kHz takes the clipper's residual filter, and at 768 kHz is the one way to the clipper without
// oversampling.
TEST (PlugInRender, IsByteIdenticalToTheKeptHashes)
{
    juce::StringArray mismatches;
    for (const auto& [rate, os] : { std::pair { 48000.0, 0 }, { 48000.0, 1 }, { 48000.0, 2 }, { 48000.0, 3 }, { 96000.0, 0 },
                                    { 768000.0, 0 } })
    {
        const int samples = (int) rate * seconds;
        const Signal input { test::noise (samples, 0.8f, 5u), test::noise (samples, 0.8f, 6u) };
        auto p = makeProcessor (rate, 333);
        for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>> {
                 { ParamID::drive, 6.0f }, { ParamID::glue, 0.5f }, { ParamID::drum, 1.0f }, { ParamID::air, 0.4f },
                 { ParamID::width, 0.6f }, { ParamID::ms, 1.0f }, { ParamID::os, (float) os } })
            setParam (*p, id, value);
        const auto key = "plug-in " + juce::String ((int) rate) + " os " + juce::String (os);
        const auto hash = hashOf (processSignal (*p, input, 333));
        noteIfChanged (key, hash, mismatches);
    }
    EXPECT_TRUE (mismatches.isEmpty()) << "renders that changed (the lines a new table would hold):\n"
                                       << mismatches.joinIntoString ("\n");
}
