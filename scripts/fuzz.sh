#!/usr/bin/env bash
# Builds the libFuzzer targets (in build-asan) and runs each for a bounded time.
#   scripts/fuzz.sh [SECONDS_PER_TARGET]   (default 60)
# Inputs that crash land in build-asan/fuzz-findings/; turn each into a regression test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"

"$root/scripts/setup.sh" "$root/build-asan" $("$root/scripts/sanitizer-args.sh" address)

findings="$root/build-asan/fuzz-findings"
mkdir -p "$findings"
status=0
for target in state preset typedvalue settings xml audiofile; do
    corpus="$root/build-asan/fuzz-corpus/$target"
    mkdir -p "$corpus"
    echo "== fuzz_$target for ${seconds}s"
    # The seed corpus stays read-only; new inputs go to the build tree.
    if ! ASAN_OPTIONS=detect_leaks=0 "$root/build-asan/tests/fuzz/fuzz_$target" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$findings/$target-" "$corpus" "$root/tests/fuzz/corpus/$target" 2>&1 | tail -n 12; then
        status=1
    fi
done
exit $status
