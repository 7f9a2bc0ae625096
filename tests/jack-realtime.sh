#!/usr/bin/env bash
# The standalone on a real JACK server in real time: a private server with the dummy driver (no
# sound card) at 48 kHz, the app at its heaviest load, program material played into it and its
# output compared with an offline render, with no xrun reported while it plays; at 64 frames, or
# the smallest period that holds on this machine.
# Usage: jack-realtime.sh path/to/ORVAN path/to/orvan_jack_check SECONDS
# Exit 77 (skipped) only when jackd is missing or cannot start.
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }

app="$1"
check="$2"
seconds="$3"
command -v jackd >/dev/null || skip "jackd is not installed"

work="$(mktemp -d)"
export JACK_DEFAULT_SERVER="orvan-test-$$" # never a server of the user's
server_pid=""
app_pid=""
cleanup() {
    stop_all
    rm -rf "$work"
}
trap cleanup EXIT

# Starts the server at a period; true when it runs.
start_server() {
    jackd -n "$JACK_DEFAULT_SERVER" -R -P 70 -d dummy -r 48000 -p "$1" >"$work/jackd-$1.log" 2>&1 &
    server_pid=$!
    for _ in $(seq 50); do
        jack_lsp >/dev/null 2>&1 && return 0
        kill -0 "$server_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
start_app() {
    # In a session of its own, so that the app goes with the virtual display around it.
    HOME="$work" setsid xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" "$app" >"$work/app.log" 2>&1 &
    app_pid=$!
}
stop_all() {
    [[ -n "$app_pid" ]] && kill -- -"$app_pid" 2>/dev/null || true
    [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    app_pid=""
    server_pid=""
}

mkdir -p "$work/.config"
"$check" settings "$work/.config/ORVAN.settings" || fail "cannot write the settings"

# From 64 frames up: a short run first, then the full one at the first period that holds. A shared
# machine can wake the processes of the graph too late at the smallest periods, whatever they do.
for period in 64 128 256 512 1024 2048; do
    start_server "$period" || skip "jackd cannot start here: $(tail -3 "$work/jackd-$period.log" | tr '\n' ' ')"
    start_app
    rc=0
    out="$("$check" run 5 "$work/short.wav" 2>&1)" || rc=$?
    echo "$out"
    if [[ $rc -eq 0 ]]; then
        rc=0
        "$check" run "$seconds" "$work/recorded.wav" || rc=$?
        if [[ $rc -eq 0 ]]; then
            echo "jack: ORVAN ran in real time with every stage on at 8x, at a $period-frame period"
            exit 0
        fi
    fi
    [[ $rc -eq 2 ]] && { cat "$work/app.log" >&2; fail "the check could not run"; }
    echo "a $period-frame period does not hold here"
    stop_all
done
cat "$work/app.log" >&2
fail "no period up to 2048 frames held"
