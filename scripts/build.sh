#!/usr/bin/env bash
# scripts/build.sh [BUILD_DIR] [extra cmake arguments...]
# Configures and builds the game, its tools, assets and tests, on as many
# processors as CMAKE_BUILD_PARALLEL_LEVEL says (default: all of them).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
shift || true
# Configure's progress lines stay quiet; its warnings and errors show.
cmake -S "$root" -B "$build" --log-level=NOTICE "$@"
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
