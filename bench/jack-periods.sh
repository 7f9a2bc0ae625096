#!/usr/bin/env bash
# The smallest JACK period that holds in real time, with ORVAN and without it. For each period a
# private real-time server with the dummy driver runs at 48 kHz; a player plays SECONDS of program
# material into itself (the machine's own jitter), then through the standalone at its heaviest load
# (every stage on at 8x); the server's xruns during each run are counted. A period "holds" with no
# xrun. This measures the machine as much as ORVAN: run it on a quiet machine.
#   bench/jack-periods.sh [SECONDS] [BUILD_DIR]          (default 30 s, build/)
set -euo pipefail
seconds="${1:-30}"
build="${2:-build}"
app="$build/ORVAN_artefacts/Release/Standalone/ORVAN"
check="$build/tests/orvan_jack_check"
for tool in jackd jack_lsp xvfb-run; do
    command -v "$tool" >/dev/null || { echo "$0: $tool is needed" >&2; exit 2; }
done
[[ -x "$app" && -x "$check" ]] || { echo "$0: build first (no $app or $check)" >&2; exit 2; }

work="$(mktemp -d)"
export JACK_DEFAULT_SERVER="orvan-bench-$$"
server_pid=""
app_pid=""
stop_all() {
    [[ -n "$app_pid" ]] && kill -- -"$app_pid" 2>/dev/null || true
    [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    app_pid=""
    server_pid=""
}
trap 'stop_all; rm -rf "$work"' EXIT

start_server() {
    jackd -n "$JACK_DEFAULT_SERVER" -R -P 70 -d dummy -r 48000 -p "$1" >"$work/jackd.log" 2>&1 &
    server_pid=$!
    for _ in $(seq 100); do
        jack_lsp >/dev/null 2>&1 && return 0
        kill -0 "$server_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "$0: jackd cannot start: $(tail -3 "$work/jackd.log" | tr '\n' ' ')" >&2
    exit 1
}

mkdir -p "$work/.config"
"$check" settings "$work/.config/ORVAN.settings"

printf '%-8s %-16s %-16s\n' period "xruns alone" "xruns with ORVAN"
smallest_alone="" smallest_orvan=""
for period in 64 128 256 512 1024 2048; do
    start_server "$period"
    alone="$("$check" xruns "$seconds" --loopback)"
    HOME="$work" setsid xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" "$app" >"$work/app.log" 2>&1 &
    app_pid=$!
    with="$("$check" xruns "$seconds")"
    stop_all
    printf '%-8s %-16s %-16s\n' "$period" "$alone" "$with"
    [[ -z "$smallest_alone" && "$alone" == 0 ]] && smallest_alone="$period"
    [[ -z "$smallest_orvan" && "$with" == 0 ]] && smallest_orvan="$period"
done
echo "smallest period without an xrun in $seconds s: alone ${smallest_alone:-none}, with ORVAN ${smallest_orvan:-none}"
