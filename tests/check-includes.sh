#!/usr/bin/env bash
# The tree's floors: a file includes only from its own floor and the ones beneath it.
#   source/engine, source/state   (each on its own)
#   source/plugin                 engine, state
#   source/ui                     engine, state, plugin; and inside ui, by layer:
#       widgets < RegionContext < regions < ShownValues < Content < editor
#   source/standalone             any of source, tools/common, tools/render (its export is the renderer's)
#   tools/common                  engine, state, plugin
#   tools/render                  engine, state, plugin, tools/common
#   tools/snapshot                engine, state, plugin, ui, tools/common
#   tools/lv2presets              engine, state, plugin
#   bench                         source but standalone, tools
#   tests                         source, tools, tests
# An include without a folder is looked up beside the file, then by its name in tools/ and tests/;
# one found nowhere is generated (BinaryData.h) and not checked. One pass of awk over every file.
# Usage: check-includes.sh ROOT_DIR
set -euo pipefail
cd "$1"
mapfile -t files < <(find source tools bench tests -name '*.h' -o -name '*.cpp' | sort)
awk '
function floorOf(path,    parts) {
    split(path, parts, "/")
    if (parts[1] == "source" || parts[1] == "tools") return parts[1] == "source" ? parts[2] : "tools/" parts[2]
    return parts[1]
}
function nameOf(path) { sub(/.*\//, "", path); sub(/\.[^.]*$/, "", path); return path }
function folderOf(path) { sub(/\/[^\/]*$/, "", path); return path }
function uiLayer(name) {
    if (name == "RegionContext") return 1
    if (name ~ /^(Regions|Header|Footer|CurveCard|DrumsPanel|MasterPanel|OutputCard|Tiles|TonePanel|WaveformDisplay)$/) return 2
    if (name == "ShownValues") return 3
    if (name == "Content") return 4
    if (name ~ /^(OrvanEditor|CreateEditor|PluginEntry)$/) return 5
    return 0
}
BEGIN {
    allowed["engine"] = "engine"
    allowed["state"] = "state"
    allowed["plugin"] = "engine state plugin"
    allowed["ui"] = "engine state plugin ui"
    allowed["standalone"] = "engine state plugin ui standalone tools/common tools/render"
    allowed["tools/common"] = "engine state plugin tools/common"
    allowed["tools/render"] = "engine state plugin tools/common tools/render"
    allowed["tools/lv2presets"] = "engine state plugin tools/lv2presets"
    allowed["tools/snapshot"] = "engine state plugin ui tools/common tools/snapshot"
    allowed["bench"] = "engine state plugin ui tools/common tools/render tools/snapshot bench"
    allowed["tests"] = "engine state plugin ui standalone tools/common tools/render tools/snapshot tests"
    for (i = 1; i < ARGC; ++i) {
        known[ARGV[i]] = 1
        if (ARGV[i] !~ /^source\//) byName[ARGV[i]] = ARGV[i]
    }
    for (path in byName) { base = path; sub(/.*\//, "", base); located[base] = path }
}
/^#include "/ {
    included = $0
    sub(/^#include "/, "", included); sub(/".*/, "", included)
    if (included ~ /\//) target = "source/" included
    else if (known[folderOf(FILENAME) "/" included]) target = folderOf(FILENAME) "/" included
    else if (included in located) target = located[included]
    else next
    from = floorOf(FILENAME); to = floorOf(target)
    if (index(" " allowed[from] " ", " " to " ") == 0) {
        print FILENAME " includes " included ": " from " takes only from " allowed[from]; ++failures
    } else if (from == "ui" && to == "ui" && nameOf(target) != nameOf(FILENAME) && uiLayer(nameOf(target)) > uiLayer(nameOf(FILENAME))) {
        print FILENAME " includes " included ", which sits above it"; ++failures
    }
    ++checked
}
END {
    if (failures > 0) exit 1
    print "every include runs down or across (" checked " checked)"
}' "${files[@]}"
