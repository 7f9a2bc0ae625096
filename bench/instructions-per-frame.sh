#!/usr/bin/env bash
# Instructions per stereo frame of the mastering chain inside a render, counted by callgrind: the
# chain's cost over 10 s of program minus its cost over the first 1 s, over the 9 s between, so
# that start-up and preparation drop out. Repeatable on a shared machine, unlike time.
#   bench/instructions-per-frame.sh PROGRAM [BUILD_DIR]
# PROGRAM: any recording of at least 10 s (sox resamples it to 48 kHz stereo). Needs valgrind and sox.
set -euo pipefail

program=${1:?usage: $0 PROGRAM [BUILD_DIR]}
build=${2:-build}
render="$build/tools/orvan-render"
for tool in valgrind sox callgrind_annotate; do
    command -v "$tool" >/dev/null || { echo "$0: $tool is needed" >&2; exit 2; }
done
[ -x "$render" ] || { echo "$0: no $render (build first)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox "$program" -r 48000 -c 2 -b 24 "$work/10.wav" trim 0 10
sox "$work/10.wav" "$work/1.wav" trim 0 1

# Inclusive instructions of MasteringChain::process in one render.
chainCost()
{
    local seconds=$1; shift
    valgrind --tool=callgrind --callgrind-out-file="$work/cg" "$render" "$work/$seconds.wav" "$work/out.wav" \
        --quiet "$@" >/dev/null 2>"$work/valgrind.log"
    # awk reads to the end: leaving early would break the pipe, which pipefail counts as a failure
    callgrind_annotate --inclusive=yes "$work/cg" | awk '/MasteringChain::process\(/ && ! found { gsub (",", "", $1); print $1; found = 1 }'
}

perFrame()
{
    local name=$1; shift
    local long short
    long=$(chainCost 10 "$@")
    short=$(chainCost 1 "$@")
    printf '%-40s %6d instructions per stereo frame\n' "$name" $(( (long - short) / (9 * 48000) ))
}

perFrame "default (Master Limpio, 4x)"
perFrame "everything on at 8x" --preset "Reggaeton - Master Fuerte" --set ms=on --set match=on \
    --set lowg=2 --set highg=-1.5 --set os=3
