#!/usr/bin/env bash
# The standalone application: --help and --version without a display, a clear refusal without one,
# and a start with its defaults whatever its own settings file holds (nested without end, a pipe, a
# device, too large), the bad file set aside so that the next start is clean too.
# Usage: standalone-starts.sh path/to/ORVAN
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }

if [[ "${1:-}" != --under-display ]]; then
    app="$1"
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT

    env -u DISPLAY HOME="$work" "$app" --help | grep -q "orvan-render" || fail "--help"
    env -u DISPLAY HOME="$work" "$app" --version | grep -qx "orvan [0-9.]*" || fail "--version"
    rc=0
    env -u DISPLAY HOME="$work" "$app" >"$work/out" 2>"$work/err" || rc=$?
    [[ $rc -eq 1 ]] || fail "without a display: exit $rc"
    grep -q "graphical session" "$work/err" || fail "without a display: $(cat "$work/err")"

    # The rest under one virtual display. -noreset: the server would otherwise start over each time
    # its last client leaves, and a start that came in meanwhile would find no display.
    xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" "$0" --under-display "$app" "$work"
    exit $?
fi
app="$2"
work="$3"

# Starts the app with this home; passes when its window shows and it is still running (a crash or a
# hang before the window would not), then closes it.
starts_with_home() {
    HOME="$1" "$app" >"$1/app.log" 2>&1 &
    local pid=$! shown=0
    for _ in $(seq 120); do # up to a minute on a loaded machine
        if xdotool search --onlyvisible --pid $pid >/dev/null 2>&1; then
            shown=1
            break
        fi
        kill -0 $pid 2>/dev/null || break
        sleep 0.5
    done
    sleep 0.3
    if [[ $shown -eq 0 ]] || ! kill -0 $pid 2>/dev/null; then
        kill -0 $pid 2>/dev/null && echo "no window after a minute" >&2 || echo "the application ended" >&2
        cat "$1/app.log" >&2
        kill -9 $pid 2>/dev/null || true
        return 1
    fi
    kill $pid
    wait $pid 2>/dev/null || true
}

for kind in nested pipe device oversized; do
    home="$work/$kind"
    mkdir -p "$home/.config"
    settings="$home/.config/ORVAN.settings"
    case "$kind" in
        nested) { printf '<?xml version="1.0"?><PROPERTIES>'; printf '<a>%.0s' $(seq 30000); printf '</a>%.0s' $(seq 30000); printf '</PROPERTIES>'; } >"$settings" ;;
        pipe) mkfifo "$settings" ;;
        device) ln -s /dev/zero "$settings" ;;
        oversized) { printf '<?xml version="1.0"?><PROPERTIES><VALUE name="x" val="'; head -c 3000000 /dev/zero | tr '\0' 'x'; printf '"/></PROPERTIES>'; } >"$settings" ;;
    esac
    starts_with_home "$home" || fail "$kind: the application did not keep running"
    [[ -e "$settings.damaged" || -L "$settings.damaged" ]] || fail "$kind: the bad file was not set aside"
    starts_with_home "$home" || fail "$kind: the second start did not keep running"
done
echo "standalone: 4 settings cases and the display checks passed"
