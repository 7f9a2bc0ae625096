#!/usr/bin/env bash
# CMake arguments of a sanitizer build: engine, state, tests (and, for 'address', the fuzz targets).
# No plug-in, no benchmarks. The address build uses clang so that libFuzzer shares its tree.
case "${1:-}" in
    address) echo "-DORVAN_SANITIZER=address -DORVAN_FUZZ=ON -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14" ;;
    thread) echo "-DORVAN_SANITIZER=thread" ;;
    *) echo "usage: sanitizer-args.sh address|thread" >&2; exit 2 ;;
esac
echo "-DORVAN_BUILD_PLUGIN=OFF -DORVAN_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo"
