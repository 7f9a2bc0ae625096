#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite through CTest.
#   ./test.sh              Release build, every test
#   ./test.sh --unit       only the quick tests: none that starts a server, a virtual display, a
#                          package build or an installation (CTest's label "system")
#   ./test.sh --asan       also an AddressSanitizer + UndefinedBehaviorSanitizer build and its tests
#   ./test.sh --tsan       also a ThreadSanitizer build and the tests where threads meet
#   ./test.sh --sanitizers both
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

asan=0
tsan=0
only=()
for arg in "$@"; do
    case "$arg" in
        --unit) only=(-LE system) ;;
        --asan) asan=1 ;;
        --tsan) tsan=1 ;;
        --sanitizers) asan=1; tsan=1 ;;
        *) echo "usage: ./test.sh [--unit] [--asan] [--tsan] [--sanitizers]" >&2; exit 2 ;;
    esac
done

run_tests()
{
    local dir="$1"
    shift
    (cd "$dir" && ctest --output-on-failure -j "$(nproc)" "${only[@]}" "$@")
}

"$root/scripts/setup.sh" "$root/build"
run_tests "$root/build"

# The long checks below run one path at length (signal processing, loudness, a single file's render,
# painting into an image); shorter tests take the same paths, so the sanitizer builds leave them to
# the release build, where they would otherwise add minutes.
long_checks='^(SafetyLimiter\.TruePeaksOfALoudProgramStayUnderTheCeiling|Loudness\.AgreesWithLibebur128'\
'|Repaint\.ARegionRepaintedAloneLooksAsInAFullPaint|Repaint\.AnyRectangleRepaintedAloneLooksAsInAFullPaint'\
'|OutputStage\.MixAtHalfKeepsTheWetResponseAtEveryFrequency|Tone\.AirExciterKeepsTheLevelOfItsHarmonics'\
'|Render\.ReferenceRendersAreByteIdenticalToTheKeptHashes|Render\.TargetLoudnessLandsOnTheTargetUnderTheCeiling'\
'|Render\.TheFiguresAgreeWithAReferenceMeter|EveryRate\.EachFactoryPresetMastersAlikeAtEveryRate)$'
if [[ $asan -eq 1 ]]; then
    "$root/scripts/setup.sh" "$root/build-asan" $("$root/scripts/sanitizer-args.sh" address)
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_tests "$root/build-asan" -E "$long_checks"
fi
# ThreadSanitizer finds races, so it runs the tests where more than one thread works: the audio
# thread beside the message thread, settings writers side by side, the renderer's parallel files,
# the song player beside its loader and the audio thread.
threaded_tests='^((State|SettingsFiles|DocumentsFolder|Frame|FileBrowser|AB|Undo|Player|PlayerWindow)\.'\
'|Render\.(AFolderOfFilesInParallel|AnAlbumShares|AFolderAmongTheInputs|OutputsThatWouldCollide))'
if [[ $tsan -eq 1 ]]; then
    "$root/scripts/setup.sh" "$root/build-tsan" $("$root/scripts/sanitizer-args.sh" thread)
    TSAN_OPTIONS="suppressions=$root/tests/tsan.supp halt_on_error=1" \
        run_tests "$root/build-tsan" -R "$threaded_tests"
fi
