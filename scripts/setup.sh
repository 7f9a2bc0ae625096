#!/usr/bin/env bash
# Shared by run.sh and test.sh: install what is missing, fetch the fonts, configure and build.
# Usage: scripts/setup.sh [build-dir] [--target NAME]... [extra cmake args...]
#   Without --target everything is built. The tree is configured again whenever the CMake
#   arguments differ from those it was last configured with.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$root/build}"
shift || true

targets=()
extra_cmake_args=()
while [[ $# -gt 0 ]]; do
    case "$1" in
        --target)
            [[ $# -ge 2 ]] || { echo "setup.sh: --target needs a name" >&2; exit 2; }
            targets+=(--target "$2")
            shift 2
            ;;
        *)
            extra_cmake_args+=("$1")
            shift
            ;;
    esac
done

apt_packages=(
    build-essential cmake ninja-build ccache pkg-config
    juce-modules-source
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
    libflac-dev libexpat1-dev libsndfile1-dev libsoxr-dev lv2-dev lilv-utils liblilv-dev
    libgtest-dev libgmock-dev libbenchmark-dev libebur128-dev locales
    xvfb xdotool nodejs npm clang-14 libclang-rt-14-dev desktop-file-utils
    jackd2 jalv lintian valgrind
)

install_missing_packages()
{
    local missing=()
    for p in "${apt_packages[@]}"; do
        # node and npm may come from elsewhere (nvm, a distro image); only ask apt when absent
        if [[ "$p" == nodejs || "$p" == npm ]] && command -v "${p/nodejs/node}" >/dev/null 2>&1; then
            continue
        fi
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [[ ${#missing[@]} -eq 0 ]] && return 0

    echo "Installing: ${missing[*]}"
    local sudo=""
    [[ $(id -u) -ne 0 ]] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Poppins, pinned by package version and by the hash of each file we use.
font_package="@expo-google-fonts/poppins@0.4.1"
declare -A font_sha256=(
    [400Regular/Poppins_400Regular.ttf]=707fdc5c8bab57a90061c6a8ed7b70d5ffb82fc810e994e79f90bace890c255a
    [500Medium/Poppins_500Medium.ttf]=8d909883de81344e0fbcfef30e931872e92d9aeecdf85b6dcf6e0b28c078e98e
    [700Bold/Poppins_700Bold.ttf]=7219547ee25334cbac0fe4b3acf0bf631e48ebb622c71af038edaaa652c60875
)

fonts_ok()
{
    local dir="$1"
    for f in "${!font_sha256[@]}"; do
        local file="$dir/$(basename "$f")"
        [[ -f "$file" ]] || return 1
        echo "${font_sha256[$f]}  $file" | sha256sum --check --status || return 1
    done
}

fetch_fonts()
{
    local dir="$1"
    fonts_ok "$dir" && return 0
    echo "Fetching $font_package"
    local tmp
    tmp="$(mktemp -d)"
    (cd "$tmp" && npm pack --silent "$font_package" >/dev/null && tar xzf ./*.tgz)
    mkdir -p "$dir"
    for f in "${!font_sha256[@]}"; do
        local src="$tmp/package/$f"
        if ! echo "${font_sha256[$f]}  $src" | sha256sum --check --status; then
            echo "error: $f from $font_package does not match its pinned sha256" >&2
            rm -rf "$tmp"
            exit 1
        fi
        cp "$src" "$dir/"
    done
    rm -rf "$tmp"
}

install_missing_packages
fetch_fonts "$build_dir/fonts"

export CCACHE_BASEDIR="$root" # lets clones of the repository share the cache
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

configure_args=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DORVAN_FONT_DIR="$build_dir/fonts" "${launcher[@]}"
    "${extra_cmake_args[@]}")
stamp="$build_dir/.orvan-configure-args"
wanted="$(printf '%s\n' "${configure_args[@]}")"
if [[ ! -f "$build_dir/build.ninja" || "$(cat "$stamp" 2>/dev/null)" != "$wanted" ]]; then
    fresh=()
    if [[ -f "$build_dir/build.ninja" ]]; then
        # A fresh cache, so that options given before and left out now do not linger.
        echo "CMake arguments changed: configuring $build_dir again"
        fresh=(--fresh)
    fi
    cmake "${fresh[@]}" -S "$root" -B "$build_dir" "${configure_args[@]}"
    printf '%s' "$wanted" >"$stamp"
fi
cmake --build "$build_dir" "${targets[@]}"
