#!/usr/bin/env bash
# scripts/fuzz.sh [BUILD_DIR]
# Configures and builds the libFuzzer targets of the model library's readers
# with clang, in a build of their own (default: build-fuzz).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build-fuzz}
cxx=${FUZZ_CXX:-clang++}
command -v "$cxx" >/dev/null || { echo "fuzz.sh: $cxx not found: install clang (scripts/setup.sh does)" >&2; exit 1; }
CXX=$cxx cmake -S "$root/fuzz" -B "$build" --log-level=NOTICE -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
