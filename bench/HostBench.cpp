// LV2 plug-ins side by side through one minimal host, on the same program material: how many times
// faster than real time each one processes it, and its speed against the first one named.
//   orvan_host_bench [--rate R] [--block N] [--seconds S] [--rounds K] PLUGIN[;name=value...]...
// A name is a control input's symbol or, failing that, a parameter the plug-in lists as writable
// (URI + ":" + name), which the host sets with a patch:Set message before the first block.
// Plug-ins are found on LV2_PATH. Each round gives every plug-in, one after the other, the same
// second of the program, so that the speed of a shared machine, which changes from one moment to
// the next, is nearly the same for all of them within a round. The figures are medians over the
// rounds, in thread CPU time: the speed, and the speed against the first plug-in in the same round.
#include "ProgramMaterial.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Run settings with their defaults. parseArguments replaces a value only when the number given
// lies in that option's range, and plugins keeps each PLUGIN argument exactly as typed, overrides
// included.
struct Settings
{
    double rate = 48000.0;
    int block = 512;
    double seconds = 20.0;
    int rounds = 60;
    std::vector<std::string> plugins;
};

/** The host's URID map: one number per URI, from 1. */
class UridMap
{
public:
    // The feature handed to every plug-in points at map, and map's handle is this object, so a
    // UridMap must stay where it was made for as long as a plug-in may call it. main declares one
    // before the plug-ins and clears the plug-ins first.
    UridMap() { feature.data = &map; }

    LV2_URID idOf (const char* uri)
    {
        // emplace leaves an existing entry as it is, so a URI seen again keeps its first number. A
        // new one gets the count before it plus one, so ids run 1, 2, 3 with no gaps and 0 stays
        // free.
        auto [entry, added] = ids.emplace (uri, (LV2_URID) (ids.size() + 1));
        return entry->second;
    }

    LV2_Feature feature { LV2_URID__map, nullptr };
    LV2_URID_Map map { this, mapUri };

private:
    // The C callback that plug-ins call; it recovers the object from the handle that map carries.
    static LV2_URID mapUri (LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridMap*> (handle)->idOf (uri); }
    std::map<std::string, LV2_URID> ids;
};

/** One plug-in instance with its ports connected to buffers of the host's own. */
class Plugin
{
public:
    // spec is the plug-in URI, optionally followed by ";name=value" pairs, and the whole spec is
    // kept as the printed name. Construction goes in order: find the plug-in, build options and
    // features, instantiate, connect every port, activate. Any failure ends the program through
    // fail.
    Plugin (LilvWorld* world, const std::string& spec, const Settings& s, UridMap& urids) : name (spec)
    {
        const auto semicolon = spec.find (';');
        const std::string uri = spec.substr (0, semicolon);
        // Without a semicolon there are no overrides; parseOverrides returns an empty map for
        // empty text.
        const std::map<std::string, float> overrides = parseOverrides (semicolon == std::string::npos ? "" : spec.substr (semicolon + 1));

        LilvNode* uriNode = lilv_new_uri (world, uri.c_str());
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uriNode);
        lilv_node_free (uriNode);
        if (plugin == nullptr)
            fail ("no plug-in " + uri + " on LV2_PATH");

        blockLength = s.block;
        sampleRate = (float) s.rate;
        const LV2_URID intType = urids.idOf (LV2_ATOM__Int), floatType = urids.idOf (LV2_ATOM__Float);
        // Minimum, maximum and nominal block length all point at the same value, since run always
        // feeds exactly s.block frames. The list ends in a zeroed terminating entry. These entries
        // point into this object's own members, so a Plugin must not move after construction; main
        // holds each one through a unique_ptr.
        options = { { LV2_OPTIONS_INSTANCE, 0, urids.idOf (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &blockLength },
                    { LV2_OPTIONS_INSTANCE, 0, urids.idOf (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &blockLength },
                    { LV2_OPTIONS_INSTANCE, 0, urids.idOf (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), intType, &blockLength },
                    { LV2_OPTIONS_INSTANCE, 0, urids.idOf (LV2_PARAMETERS__sampleRate), sizeof (float), floatType, &sampleRate },
                    { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        optionsFeature.data = options.data();
        // boundedBlocks promises the plug-in that no block exceeds the maximum. The array ends in
        // nullptr, as LV2 feature lists do.
        const LV2_Feature* features[] = { &urids.feature, &optionsFeature, &boundedBlocks, nullptr };

        instance = lilv_plugin_instantiate (plugin, s.rate, features);
        if (instance == nullptr)
            fail ("could not instantiate " + uri);
        // Every port is connected, and any parameter messages are forged, before activation and
        // the first run.
        connectPorts (world, overrides, urids);
        lilv_instance_activate (instance);
    }

    ~Plugin()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    /** Blocks [firstBlock, firstBlock + blocks) of the program; returns the thread CPU time it took in seconds. */
    double run (const juce::AudioBuffer<float>& program, int firstBlock, int blocks)
    {
        // Thread CPU time, so time this thread spends descheduled on a busy machine is not charged
        // to the plug-in.
        const double start = cpuSeconds();
        for (int b = firstBlock; b < firstBlock + blocks; ++b)
        {
            const int position = b * blockLength;
            // The first audio input reads channel 0 and every later input reads channel 1. A mono
            // plug-in therefore gets the left channel and a stereo one gets both. For example,
            // block 93 at 512 frames starts at sample 47616.
            for (size_t i = 0; i < audioInputs.size(); ++i)
                std::copy_n (program.getReadPointer ((int) std::min<size_t> (i, 1)) + position, blockLength, audioInputs[i].data());
            // Input sequences are emptied before every block, so an event is delivered only once.
            for (auto& sequence : atomInputs)
                clearSequence (sequence);
            if (! parameterMessages.empty())
            {
                // Overwrites the first input's empty sequence, header and all, with the forged
                // patch:Set messages. Clearing the pending bytes means only the first block ever
                // run, the warm-up's, carries them.
                std::copy (parameterMessages.begin(), parameterMessages.end(), atomInputs.front().begin());
                parameterMessages.clear();
            }
            // Each output atom port gets a Chunk header whose size covers all the room after it,
            // the LV2 way of telling a plug-in how much it may write. Resetting it every block
            // undoes what the plug-in wrote last time.
            for (auto& sequence : atomOutputs)
                makeRoomInSequence (sequence);
            lilv_instance_run (instance, (uint32_t) blockLength);
        }
        return cpuSeconds() - start;
    }

    const std::string name;

private:
    // Bytes per atom buffer, header included, for every atom port and for the forged parameter
    // messages.
    static constexpr size_t atomCapacity = 8192;

    // Every setup error ends the whole program with status 1, so no Plugin is used half-built.
    [[noreturn]] static void fail (const std::string& message)
    {
        std::fprintf (stderr, "orvan_host_bench: %s\n", message.c_str());
        std::exit (1);
    }

    static std::map<std::string, float> parseOverrides (const std::string& text)
    {
        std::map<std::string, float> values;
        size_t start = 0;
        // Each ';'-separated item must be name=number, and the number must parse in full and be
        // finite. "gain=-3;mix=0.5" gives {gain: -3, mix: 0.5}. "gain", "gain=1x" or "gain=inf"
        // each end the program. A name given twice keeps its last value, and a trailing ';' adds
        // nothing.
        while (start < text.size())
        {
            const size_t end = std::min (text.find (';', start), text.size());
            const std::string item = text.substr (start, end - start);
            const size_t equals = item.find ('=');
            char* rest = nullptr;
            const float value = equals == std::string::npos ? 0.0f : std::strtof (item.c_str() + equals + 1, &rest);
            if (equals == std::string::npos || rest == item.c_str() + equals + 1 || *rest != '\0' || ! std::isfinite (value))
                fail ("not symbol=number: " + item);
            values[item.substr (0, equals)] = value;
            start = end + 1;
        }
        return values;
    }

    static double cpuSeconds()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
    }

    // An empty sequence: its size covers only the body header (unit and pad), with no events after
    // it.
    void clearSequence (std::vector<uint8_t>& bytes) const
    {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (bytes.data());
        sequence->atom.size = sizeof (LV2_Atom_Sequence_Body);
        sequence->atom.type = sequenceType;
        sequence->body.unit = 0;
        sequence->body.pad = 0;
    }

    void makeRoomInSequence (std::vector<uint8_t>& bytes) const
    {
        auto* atom = reinterpret_cast<LV2_Atom*> (bytes.data());
        atom->size = (uint32_t) (bytes.size() - sizeof (LV2_Atom));
        atom->type = chunkType;
    }

    // overrides is a copy, and each entry a control input takes is erased. Whatever is left
    // becomes patch:Set messages: names that matched no control input, or that matched an output.
    void connectPorts (LilvWorld* world, std::map<std::string, float> overrides, UridMap& urids)
    {
        LilvNode* audio = lilv_new_uri (world, LV2_CORE__AudioPort);
        LilvNode* control = lilv_new_uri (world, LV2_CORE__ControlPort);
        LilvNode* atom = lilv_new_uri (world, LV2_ATOM__AtomPort);
        LilvNode* input = lilv_new_uri (world, LV2_CORE__InputPort);
        sequenceType = urids.idOf (LV2_ATOM__Sequence);
        chunkType = urids.idOf (LV2_ATOM__Chunk);

        const uint32_t count = lilv_plugin_get_num_ports (plugin);
        std::vector<float> defaults (count);
        // Only the defaults are wanted, so null is passed for minimum and maximum. A port without
        // a default gets NaN, which the control branch turns into 0.
        lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
        // One float per port index, control port or not, so controls[p] is the buffer of port p.
        // The vector is sized once and never grows, so those addresses stay fixed.
        controls.assign (count, 0.0f);
        // Reserved first, so that the buffers the ports point at never move.
        audioInputs.reserve (count);
        audioOutputs.reserve (count);
        atomInputs.reserve (count);
        atomOutputs.reserve (count);
        for (uint32_t p = 0; p < count; ++p)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, p);
            const bool isInput = lilv_port_is_a (plugin, port, input);
            const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
            // A port of any other kind stays connected to nullptr.
            void* buffer = nullptr;
            if (lilv_port_is_a (plugin, port, audio))
                buffer = (isInput ? audioInputs : audioOutputs).emplace_back ((size_t) blockLength, 0.0f).data();
            else if (lilv_port_is_a (plugin, port, control))
            {
                controls[p] = std::isnan (defaults[p]) ? 0.0f : defaults[p];
                if (auto o = overrides.find (symbol); o != overrides.end() && isInput)
                {
                    controls[p] = o->second;
                    overrides.erase (o);
                }
                buffer = &controls[p];
            }
            else if (lilv_port_is_a (plugin, port, atom))
            {
                // Each atom port gets atomCapacity zeroed bytes; run writes its headers before
                // every block.
                auto& bytes = (isInput ? atomInputs : atomOutputs).emplace_back (atomCapacity, uint8_t {});
                buffer = bytes.data();
            }
            lilv_instance_connect_port (instance, p, buffer);
        }
        for (auto* node : { audio, control, atom, input })
            lilv_node_free (node);
        if (! overrides.empty())
            forgeParameterMessages (lilv_node_as_uri (lilv_plugin_get_uri (plugin)), overrides, urids);
    }

    /** patch:Set for each named parameter, waiting in the first atom input for the first block. */
    void forgeParameterMessages (const std::string& uri, const std::map<std::string, float>& values, UridMap& urids)
    {
        // values is never empty here, so its first name can be quoted in the error.
        if (atomInputs.empty())
            fail ("no control input " + values.begin()->first + " on " + name + ", and no atom input for parameters");
        parameterMessages.assign (atomCapacity, 0);
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &urids.map);
        lv2_atom_forge_set_buffer (&forge, parameterMessages.data(), parameterMessages.size());
        LV2_Atom_Forge_Frame sequence, object;
        // One sequence holding a patch:Set object per parameter, all at frame 0. The property is
        // the URID of the plug-in URI, ':' and the name, so "mix" on plug-in U becomes "U:mix".
        // The finished bytes wait in parameterMessages until run copies them in.
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        for (const auto& [parameter, value] : values)
        {
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &object, 0, urids.idOf (LV2_PATCH__Set));
            lv2_atom_forge_key (&forge, urids.idOf (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, urids.idOf ((uri + ":" + parameter).c_str()));
            lv2_atom_forge_key (&forge, urids.idOf (LV2_PATCH__value));
            lv2_atom_forge_float (&forge, value);
            lv2_atom_forge_pop (&forge, &object);
        }
        lv2_atom_forge_pop (&forge, &sequence);
    }

    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    int32_t blockLength = 512;
    float sampleRate = 48000.0f;
    std::vector<LV2_Options_Option> options;
    LV2_Feature optionsFeature { LV2_OPTIONS__options, nullptr };
    LV2_Feature boundedBlocks { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    std::vector<std::vector<float>> audioInputs, audioOutputs;
    std::vector<std::vector<uint8_t>> atomInputs, atomOutputs;
    std::vector<uint8_t> parameterMessages; // sent with the first block, then cleared
    std::vector<float> controls;
    LV2_URID sequenceType = 0, chunkType = 0;
};

// Each option takes the next argument as a number that must parse in full and lie in its range:
// --rate 8000 to 384000, --block 16 to 8192, --seconds 1 to 3600, --rounds 1 to 10000. A bad or
// out-of-range value, or any other '-' argument, prints usage and exits with 2. Every other
// argument names a plug-in. --block and --rounds truncate, so 300.7 gives 300.
Settings parseArguments (int argc, char** argv)
{
    Settings s;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Called only after arg matched its flag, through && short-circuiting, so i skips a value
        // only for a real option. A missing value gives NaN, which fails every range test.
        auto number = [&] {
            if (i + 1 >= argc)
                return std::nan ("");
            char* rest = nullptr;
            const double v = std::strtod (argv[++i], &rest);
            return *rest == '\0' ? v : std::nan ("");
        };
        double value = 0.0;
        if (arg == "--rate" && (value = number()) >= 8000.0 && value <= 384000.0)
            s.rate = value;
        else if (arg == "--block" && (value = number()) >= 16.0 && value <= 8192.0)
            s.block = (int) value;
        else if (arg == "--seconds" && (value = number()) >= 1.0 && value <= 3600.0)
            s.seconds = value;
        else if (arg == "--rounds" && (value = number()) >= 1.0 && value <= 10000.0)
            s.rounds = (int) value;
        else if (! arg.empty() && arg[0] != '-')
            s.plugins.push_back (arg);
        else
        {
            std::fprintf (stderr, "usage: orvan_host_bench [--rate R] [--block N] [--seconds S] [--rounds K] "
                                  "PLUGIN[;symbol=value...]...\n");
            std::exit (2);
        }
    }
    if (s.plugins.empty())
    {
        std::fprintf (stderr, "orvan_host_bench: name at least one plug-in URI\n");
        std::exit (2);
    }
    return s;
}
} // namespace

int main (int argc, char** argv)
{
    const Settings s = parseArguments (argc, argv);
    const auto program = orvan::makeProgramMaterial (s.rate, s.seconds);

    LilvWorld* world = lilv_world_new();
    lilv_world_load_all (world);
    UridMap urids;
    std::vector<std::unique_ptr<Plugin>> plugins;
    for (const auto& spec : s.plugins)
        plugins.push_back (std::make_unique<Plugin> (world, spec, s, urids));

    // A round is one second of the program, taken in turn.
    const int blocksPerRound = std::max (1, (int) (s.rate / s.block));
    // At 48000 Hz with block 512 this gives 93 blocks, 47616 frames and 0.992 s per round. Twenty
    // seconds (960000 frames) then holds 20 whole rounds, and the leftover frames are never
    // played.
    const int roundsInProgram = std::max (1, program.getNumSamples() / (blocksPerRound * s.block));
    // Each plug-in plays every whole round once before anything is measured.
    for (auto& p : plugins) // warm up: caches, first allocations, the program's opening
        p->run (program, 0, roundsInProgram * blocksPerRound);

    std::vector<std::vector<double>> speeds (plugins.size()), againstFirst (plugins.size());
    const double roundSeconds = blocksPerRound * s.block / s.rate;
    for (int round = 0; round < s.rounds; ++round)
    {
        // Rounds wrap around the program: 60 rounds over 20 stretches plays each stretch three
        // times.
        const int firstBlock = (round % roundsInProgram) * blocksPerRound;
        std::vector<double> times;
        for (auto& p : plugins)
            times.push_back (p->run (program, firstBlock, blocksPerRound));
        for (size_t p = 0; p < plugins.size(); ++p)
        {
            // Speed is seconds of audio per second of CPU time. Above 1 against the first means
            // faster than the first plug-in in that same round, and the first always scores
            // exactly 1.
            speeds[p].push_back (roundSeconds / times[p]);
            againstFirst[p].push_back (times[0] / times[p]);
        }
    }

    // v is a copy, so sorting leaves each series as it was. An even count picks the upper of the
    // two middle values. There is always at least one round, so v is never empty.
    auto median = [] (std::vector<double> v) {
        std::sort (v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf ("%.0f Hz, block %d, %d rounds of %.2f s of program (medians, thread CPU time)\n", s.rate, s.block,
                 s.rounds, roundSeconds);
    for (size_t p = 0; p < plugins.size(); ++p)
        std::printf ("%8.1fx realtime  %5.2fx the first  %s\n", median (speeds[p]), median (againstFirst[p]),
                     plugins[p]->name.c_str());
    // Instances are freed before the world that owns their plug-in descriptions.
    plugins.clear();
    lilv_world_free (world);
    return 0;
}
