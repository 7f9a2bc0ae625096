#!/usr/bin/env bash
# The standalone on a JACK server: a private server with the dummy driver (no sound card) at 48 kHz,
# the app at its heaviest load, program material played through its ports with the server
# freewheeling, and its output compared with an offline render at the same block size. Freewheeling
# has no deadlines, so how busy the machine is cannot change the result; how small a period holds
# in real time is measured by bench/jack-periods.sh.
# Usage: jack-standalone.sh path/to/ORVAN path/to/orvan_jack_check SECONDS [PERIOD]
# Exit 77 (skipped) only when jackd is missing or cannot start.
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }

app="$1"
check="$2"
seconds="$3"
period="${4:-64}"
command -v jackd >/dev/null || skip "jackd is not installed"

work="$(mktemp -d)"
export JACK_DEFAULT_SERVER="orvan-test-$$" # never a server of the user's
server_pid=""
app_pid=""
cleanup() {
    [[ -n "$app_pid" ]] && kill -- -"$app_pid" 2>/dev/null || true
    [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/.config"
"$check" settings "$work/.config/ORVAN.settings" || fail "cannot write the settings"

jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p "$period" >"$work/jackd.log" 2>&1 &
server_pid=$!
for _ in $(seq 300); do
    jack_lsp >/dev/null 2>&1 && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
done
jack_lsp >/dev/null 2>&1 || skip "jackd cannot start here: $(tail -3 "$work/jackd.log" | tr '\n' ' ')"

# In a session of its own, so that the app goes with the virtual display around it.
HOME="$work" setsid xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" "$app" >"$work/app.log" 2>&1 &
app_pid=$!

rc=0
"$check" run "$seconds" "$work/recorded.wav" || rc=$?
if [[ $rc -ne 0 ]]; then
    cat "$work/app.log" >&2
    [[ $rc -eq 2 ]] && fail "the check could not run"
    fail "the standalone's output on JACK differs from the offline render"
fi
echo "jack: the standalone with every stage on at 8x, at a $period-frame period, gave the offline render"
