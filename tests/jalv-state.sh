#!/usr/bin/env bash
# The LV2 plug-in in a second host, jalv, on a private JACK server (dummy driver): loaded by its URI
# from a state folder, it processes program material exactly as the processor does offline with
# that state; and a state that jalv itself saves (File > Save, through its dialog) after loading
# one with every parameter moved restores every parameter.
# Usage: jalv-state.sh LV2_FOLDER path/to/orvan_lv2_state_check path/to/orvan_jack_check
# Exit 77 (skipped) only when jalv or jackd is missing or cannot start.
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }
uri="http://cavre.audio/plugins/orvan"

if [[ "${1:-}" != --under-display ]]; then
    for tool in jalv.gtk3 jackd xvfb-run xdotool; do
        command -v "$tool" >/dev/null || skip "$tool is not installed"
    done
    exec xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" "$0" --under-display "$@"
fi
shift
export LV2_PATH="$1"
state_check="$2"
jack_check="$3"

work="$(mktemp -d)"
export HOME="$work" # jalv and GTK keep their own settings here, not in the user's
export JACK_DEFAULT_SERVER="orvan-jalv-$$"
server_pid=""
jalv_pid=""
cleanup() {
    [[ -n "$jalv_pid" ]] && kill -9 "$jalv_pid" 2>/dev/null || true
    [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 1024 >"$work/jackd.log" 2>&1 &
server_pid=$!
for _ in $(seq 300); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
jack_lsp >/dev/null 2>&1 || skip "jackd cannot start here: $(tail -3 "$work/jackd.log" | tr '\n' ' ')"

# Starts jalv with a state folder; waits for its window.
start_jalv() {
    jalv.gtk3 --generic-ui --load="$1" "$uri" >"$work/jalv.log" 2>&1 &
    jalv_pid=$!
    for _ in $(seq 120); do
        xdotool search --onlyvisible --pid "$jalv_pid" >/dev/null 2>&1 && return 0
        kill -0 "$jalv_pid" 2>/dev/null || break
        sleep 0.5
    done
    cat "$work/jalv.log" >&2
    fail "jalv did not show its window"
}
stop_jalv() {
    kill -9 "$jalv_pid" 2>/dev/null || true
    wait "$jalv_pid" 2>/dev/null || true
    jalv_pid=""
}

# Loaded by URI with the heaviest state, it processes audio as the processor does offline.
"$state_check" write "$work/heaviest" heaviest || fail "cannot write a state folder"
start_jalv "$work/heaviest"
"$jack_check" run 10 "$work/recorded.wav" ORVAN:audio_in_ ORVAN:audio_out_ || fail "the audio through jalv"
stop_jalv

# Every parameter moved, loaded, and saved again by jalv through its own dialog.
"$state_check" write "$work/moved" every || fail "cannot write a state folder"
start_jalv "$work/moved"
# No window manager runs here: the window is given the keyboard by hand; its dialog takes it.
window="$(xdotool search --onlyvisible --pid "$jalv_pid" | head -1)"
xdotool windowfocus "$window"
xdotool key --window "$window" ctrl+s
dialog=""
for _ in $(seq 40); do
    dialog="$(xdotool search --onlyvisible --pid "$jalv_pid" | grep -vx "$window" | head -1 || true)"
    [[ -n "$dialog" ]] && break
    sleep 0.25
done
[[ -n "$dialog" ]] || fail "jalv's save dialog did not open"
sleep 1
xdotool type --delay 20 "$work/saved"
# The first Return may only close the name's completion list.
for _ in 1 2 3; do
    sleep 0.5
    xdotool key Return
    for _ in $(seq 8); do [[ -s "$work/saved/state.ttl" ]] && break 2; sleep 0.25; done
done
[[ -s "$work/saved/state.ttl" ]] || { [[ -n "${ORVAN_DEBUG_SHOT:-}" ]] && import -window root "$ORVAN_DEBUG_SHOT"; fail "jalv saved no state"; }
stop_jalv
"$state_check" verify "$work/saved" || fail "the state jalv saved"
echo "jalv: loaded by URI, processed audio, and its saved state restores every parameter"
