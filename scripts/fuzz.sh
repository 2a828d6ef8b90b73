#!/usr/bin/env bash
# scripts/fuzz.sh [BUILD_DIR]
# Configures and builds the libFuzzer targets of the model library's readers
# with clang, in a build of their own (default: build-fuzz).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build-fuzz}
CXX=${FUZZ_CXX:-clang++} cmake -S "$root/fuzz" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
