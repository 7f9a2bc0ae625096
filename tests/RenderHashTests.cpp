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
        { "plug-in 48000 os 1", "66855437cec86f9f" },
        { "plug-in 48000 os 2", "0ac33625bc373bdb" },
        { "plug-in 48000 os 3", "76381646611d2849" },
        { "plug-in 192000 os 0", "27441a89946fec56" },
        { "program 44100 preset Init (transparente)", "ed627858675cf512" },
        { "program 44100 preset Master Presencia", "93126b696d3edcab" },
        { "program 44100 preset Master Suave", "d73b37ccd16a02fa" },
        { "program 44100 preset Master Fuerte", "0476bb1f1ec148af" },
        { "program 44100 preset Master Brillante", "ed71b1f63beb80f7" },
        { "program 44100 preset Master Club (muy fuerte)", "ee87ef00b5005898" },
        { "program 44100 preset Reggaeton - Master Fuerte", "11e9a66b834ae708" },
        { "program 44100 preset Trap - Master 808", "bb7e567946da20a2" },
        { "program 44100 preset Pop Brillante", "6d9ba0abe882d290" },
        { "program 44100 preset Trap - 808 Gordo", "16cd6b708d67f0c0" },
        { "program 44100 preset Drill - Duro", "69427944d1f1bf9f" },
        { "program 44100 preset Drums - Punch", "45b5d57673b8f6be" },
        { "program 44100 preset Drums - Snap Trap", "f26eada0c8fa7ae0" },
        { "program 44100 preset Bus de Drums - Cinta", "51b4ff8aaaa70cb4" },
        { "program 44100 preset Voz - Control de Picos", "38e56f280a356a66" },
        { "program 44100 preset Loudness Maximo", "4588259cd812e5f9" },
        { "program 44100 everything on, os 0", "7c965a3336257b2c" },
        { "program 44100 everything on, os 1", "d47a6fca5f49bc69" },
        { "program 44100 everything on, os 2", "7c965a3336257b2c" },
        { "program 44100 everything on, os 3", "aeb620f320b30e33" },
        { "program 44100 mix 40", "50ab6624680c2945" },
        { "program 44100 delta", "3d18d7e739ac8440" },
        { "program 44100 delta, mix 40, clipper", "63654d222b52f1ac" },
        { "noise 44100 preset Init (transparente)", "56bc94b6eec206bb" },
        { "noise 44100 preset Master Presencia", "6c6fb2ae5c058506" },
        { "noise 44100 preset Master Suave", "e7dd4f646fed197f" },
        { "noise 44100 preset Master Fuerte", "0337ba394c25737b" },
        { "noise 44100 preset Master Brillante", "027de18bb5cbfa6a" },
        { "noise 44100 preset Master Club (muy fuerte)", "6eeb4a4f4eb9cc63" },
        { "noise 44100 preset Reggaeton - Master Fuerte", "ab80476dd6e77df3" },
        { "noise 44100 preset Trap - Master 808", "768f2533b5733dd1" },
        { "noise 44100 preset Pop Brillante", "385f56f68e20e4f7" },
        { "noise 44100 preset Trap - 808 Gordo", "6504cacd8326d242" },
        { "noise 44100 preset Drill - Duro", "8f26becfedf2d4a4" },
        { "noise 44100 preset Drums - Punch", "27f1ba95f1cb57f3" },
        { "noise 44100 preset Drums - Snap Trap", "f7a2c5981c2daff8" },
        { "noise 44100 preset Bus de Drums - Cinta", "ec99815d9af28c2c" },
        { "noise 44100 preset Voz - Control de Picos", "c6a14f8df289364d" },
        { "noise 44100 preset Loudness Maximo", "d308783c8284d610" },
        { "noise 44100 everything on, os 0", "c65906bd8c8e7f10" },
        { "noise 44100 everything on, os 1", "a255f682ccaef205" },
        { "noise 44100 everything on, os 2", "c65906bd8c8e7f10" },
        { "noise 44100 everything on, os 3", "59bfeb5a43d447a9" },
        { "noise 44100 mix 40", "8c09c053b4cd092b" },
        { "noise 44100 delta", "c9bf249bb23cbe74" },
        { "noise 44100 delta, mix 40, clipper", "734182df9d30e5f3" },
        { "program 48000 preset Init (transparente)", "e8e7af120944b9e3" },
        { "program 48000 preset Master Presencia", "589bac181080ac29" },
        { "program 48000 preset Master Suave", "e637e271fdd64f52" },
        { "program 48000 preset Master Fuerte", "ee62be708804f026" },
        { "program 48000 preset Master Brillante", "c16026f85cdce932" },
        { "program 48000 preset Master Club (muy fuerte)", "540b693c5c0542ff" },
        { "program 48000 preset Reggaeton - Master Fuerte", "56a2a9f24ac5afb3" },
        { "program 48000 preset Trap - Master 808", "7a733af012da909e" },
        { "program 48000 preset Pop Brillante", "c11bf76196931628" },
        { "program 48000 preset Trap - 808 Gordo", "5fd42f299b2984e4" },
        { "program 48000 preset Drill - Duro", "6d3a185cac5577bf" },
        { "program 48000 preset Drums - Punch", "ddca6e27438288f7" },
        { "program 48000 preset Drums - Snap Trap", "f4162c76134109dc" },
        { "program 48000 preset Bus de Drums - Cinta", "4f97adf9df658d53" },
        { "program 48000 preset Voz - Control de Picos", "ba2138ecb02b35cc" },
        { "program 48000 preset Loudness Maximo", "5c78254e69b68222" },
        { "program 48000 everything on, os 0", "e04fad89de269d79" },
        { "program 48000 everything on, os 1", "1f61c1fa8edff9fd" },
        { "program 48000 everything on, os 2", "e04fad89de269d79" },
        { "program 48000 everything on, os 3", "e0ff8df0ce08514b" },
        { "program 48000 mix 40", "d7f9f8d80341b9db" },
        { "program 48000 delta", "866c45d1adc65954" },
        { "program 48000 delta, mix 40, clipper", "807acf02d7197fdd" },
        { "noise 48000 preset Init (transparente)", "ad6d4b4dc3c32148" },
        { "noise 48000 preset Master Presencia", "252a2dcbf85381bf" },
        { "noise 48000 preset Master Suave", "b5c32e607053a064" },
        { "noise 48000 preset Master Fuerte", "41291515028e2f8d" },
        { "noise 48000 preset Master Brillante", "f4c190da1ea611e9" },
        { "noise 48000 preset Master Club (muy fuerte)", "0ae5e4d9cbd68476" },
        { "noise 48000 preset Reggaeton - Master Fuerte", "6835f887cd3b4641" },
        { "noise 48000 preset Trap - Master 808", "6b4450b30088b2f6" },
        { "noise 48000 preset Pop Brillante", "8f915f3429af85f8" },
        { "noise 48000 preset Trap - 808 Gordo", "e5fabba8d3a0a154" },
        { "noise 48000 preset Drill - Duro", "3792db89a8832307" },
        { "noise 48000 preset Drums - Punch", "c65394a855940feb" },
        { "noise 48000 preset Drums - Snap Trap", "e9c5f95278a0a0bc" },
        { "noise 48000 preset Bus de Drums - Cinta", "bbf9e8625e342c1e" },
        { "noise 48000 preset Voz - Control de Picos", "557fadc0585aca16" },
        { "noise 48000 preset Loudness Maximo", "c34fa38390f577e5" },
        { "noise 48000 everything on, os 0", "aae23b57a55a1e05" },
        { "noise 48000 everything on, os 1", "b452ec6777808c23" },
        { "noise 48000 everything on, os 2", "aae23b57a55a1e05" },
        { "noise 48000 everything on, os 3", "decaa5c26f608a2d" },
        { "noise 48000 mix 40", "ca86a43083569d7d" },
        { "noise 48000 delta", "4cb45393a551936d" },
        { "noise 48000 delta, mix 40, clipper", "c7328229d895fd42" },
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
// at 192 kHz is the one way to the clipper without oversampling.
TEST (PlugInRender, IsByteIdenticalToTheKeptHashes)
{
    juce::StringArray mismatches;
    for (const auto& [rate, os] : { std::pair { 48000.0, 1 }, { 48000.0, 2 }, { 48000.0, 3 }, { 192000.0, 0 } })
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
