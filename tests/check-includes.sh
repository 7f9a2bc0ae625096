#!/usr/bin/env bash
# The source tree's floors: a file includes only from its own floor and the ones beneath it.
#   engine, state          (each on its own)
#   plugin                 engine, state
#   ui                     engine, state, plugin; and inside ui, by layer:
#       widgets < RegionContext < regions < ShownValues < Content < editor
#   standalone             anything
# Usage: check-includes.sh SOURCE_DIR
set -euo pipefail
src="$1/source"
failures=0

ui_layer() {
    case "$1" in
        RegionContext) echo 1 ;;
        Regions | Header | Footer | CurveCard | DrumsPanel | MasterPanel | OutputCard | Tiles | TonePanel | WaveformDisplay) echo 2 ;;
        ShownValues) echo 3 ;;
        Content) echo 4 ;;
        OrvanEditor | CreateEditor | PluginEntry) echo 5 ;;
        *) echo 0 ;;
    esac
}

allowed_folders() {
    case "$1" in
        engine) echo "engine" ;;
        state) echo "state" ;;
        plugin) echo "engine state plugin" ;;
        ui) echo "engine state plugin ui" ;;
        *) echo "engine state plugin ui standalone" ;;
    esac
}

for file in "$src"/*/*.h "$src"/*/*.cpp; do
    folder="$(basename "$(dirname "$file")")"
    name="$(basename "${file%.*}")"
    while IFS= read -r included; do
        [[ "$included" == */* ]] || continue # generated headers such as BinaryData.h
        target_folder="${included%%/*}"
        target="$(basename "${included%.*}")"
        if [[ " $(allowed_folders "$folder") " != *" $target_folder "* ]]; then
            echo "$folder/$name includes $included: $folder takes only from $(allowed_folders "$folder")"
            failures=$((failures + 1))
        elif [[ "$folder" == ui && "$target_folder" == ui && "$target" != "$name" ]] \
             && (($(ui_layer "$target") > $(ui_layer "$name"))); then
            echo "ui/$name includes $included, which sits above it"
            failures=$((failures + 1))
        fi
    done < <(sed -n 's/^#include "\(.*\)"/\1/p' "$file")
done

((failures == 0)) || exit 1
echo "every include runs down or across"
