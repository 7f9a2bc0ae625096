// The LV2 bundle's factory presets as a host finds and loads them, through lilv: every preset is
// listed under its name, and restored into a running instance it becomes that instance's state
// (saved again, the instance gives back the same state, which a refused one would not).
//   orvan_lv2_preset_check PLUGIN_URI   (LV2_PATH names the folder holding the bundle)
#include "state/PresetManager.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <iostream>
#include <map>
#include <set>
#include <string>

namespace
{
// URI-to-URID table shared by both callbacks. Ids start at 1 and follow the table's size, so 0
// never names a URI.
std::map<std::string, LV2_URID> urids;

LV2_URID mapUri (LV2_URID_Map_Handle, const char* uri)
{
    // emplace leaves an existing entry alone, so a repeated URI keeps its first id: the first URI
    // gets 1, the second 2, and the first again still 1.
    const auto [at, added] = urids.emplace (uri, (LV2_URID) urids.size() + 1);
    (void) added;
    return at->second;
}

const char* unmapUri (LV2_URID_Unmap_Handle, LV2_URID urid)
{
    // The table is keyed by URI, so finding a URI by its id is a linear search; an id never handed
    // out gives null.
    for (const auto& [uri, id] : urids)
        if (id == urid)
            return uri.c_str();
    return nullptr;
}

// Reports every port as having no value, so the state saved from the instance holds only what the
// plug-in stores itself.
const void* noPortValue (const char*, void*, uint32_t* size, uint32_t* type)
{
    *size = *type = 0;
    return nullptr;
}
} // namespace

int main (int argc, char* argv[])
{
    // Exit codes: 2 for wrong usage, 1 for a missing plug-in or any failed preset, 0 when all
    // pass.
    if (argc != 2)
    {
        std::cerr << "usage: orvan_lv2_preset_check PLUGIN_URI\n";
        return 2;
    }
    LV2_URID_Map map { nullptr, mapUri };
    LV2_URID_Unmap unmap { nullptr, unmapUri };
    // One block length serves as both the maximum and the minimum block-length option.
    const int32_t blockLength = 512;
    // The all-zero entry ends the options list.
    const LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, mapUri (nullptr, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), mapUri (nullptr, LV2_ATOM__Int), &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, mapUri (nullptr, LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), mapUri (nullptr, LV2_ATOM__Int), &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature mapFeature { LV2_URID__map, &map }, unmapFeature { LV2_URID__unmap, &unmap },
        optionsFeature { LV2_OPTIONS__options, (void*) options }, boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    // Null-terminated feature list, used both to instantiate and to restore and save state.
    const LV2_Feature* features[] = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    LilvWorld* world = lilv_world_new();
    // Loads every bundle lilv finds, which includes those on LV2_PATH.
    lilv_world_load_all (world);
    LilvNode* uri = lilv_new_uri (world, argv[1]);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
    if (plugin == nullptr)
    {
        std::cerr << "no plug-in " << argv[1] << " on LV2_PATH\n";
        return 1;
    }
    LilvNode* presetClass = lilv_new_uri (world, "http://lv2plug.in/ns/ext/presets#Preset");
    LilvNode* labelNode = lilv_new_uri (world, LILV_NS_RDFS "label");

    std::set<std::string> wanted, checked;
    // Only presets whose label matches a factory preset name are checked; others in the bundle are
    // skipped.
    for (const auto& preset : orvan::factoryPresets())
        wanted.insert (preset.name);
    int failures = 0;
    LilvNodes* presets = lilv_plugin_get_related (plugin, presetClass);
    LILV_FOREACH (nodes, i, presets)
    {
        const LilvNode* preset = lilv_nodes_get (presets, i);
        // Loads the preset's own data into the world, so its label and state can be read.
        lilv_world_load_resource (world, preset);
        LilvNodes* labels = lilv_world_find_nodes (world, preset, labelNode, nullptr);
        // Takes the first rdfs:label, or an empty string when the preset has none.
        const std::string label = labels != nullptr && lilv_nodes_size (labels) > 0 ? lilv_node_as_string (lilv_nodes_get_first (labels)) : "";
        lilv_nodes_free (labels);
        if (wanted.count (label) == 0)
            continue;
        LilvState* state = lilv_state_new_from_world (world, &map, preset);
        // A fresh instance at 48 kHz for each preset, so one preset's state cannot carry over into
        // the next check.
        LilvInstance* instance = lilv_plugin_instantiate (plugin, 48000.0, features);
        if (state == nullptr || instance == nullptr)
        {
            std::cerr << "'" << label << "': " << (state == nullptr ? "no state" : "no instance") << "\n";
            ++failures;
            continue;
        }
        lilv_state_restore (state, instance, nullptr, nullptr, 0, features);
        LilvState* saved = lilv_state_new_from_instance (plugin, instance, &map, nullptr, nullptr, nullptr, nullptr, noPortValue, nullptr, 0, features);
        // Gives the saved state the preset's label, so the comparison turns on the state's
        // contents.
        lilv_state_set_label (saved, label.c_str());
        if (! lilv_state_equals (state, saved))
        {
            std::cerr << "'" << label << "': the instance does not hold the preset's state after restoring it\n";
            ++failures;
        }
        else
            checked.insert (label);
        lilv_state_free (saved);
        lilv_state_free (state);
        lilv_instance_free (instance);
    }
    lilv_nodes_free (presets);
    // A name is reported missing only when nothing failed before, so a preset that already failed
    // is not reported a second time.
    for (const auto& name : wanted)
        if (checked.count (name) == 0 && failures == 0)
        {
            std::cerr << "'" << name << "' is not among the plug-in's presets\n";
            ++failures;
        }
    lilv_node_free (labelNode);
    lilv_node_free (presetClass);
    lilv_node_free (uri);
    lilv_world_free (world);
    if (failures == 0)
        std::cout << checked.size() << " factory presets listed and restored\n";
    return failures == 0 ? 0 : 1;
}
