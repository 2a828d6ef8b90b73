#!/usr/bin/env bash
# Sets up what building and playing need, builds the game and starts it in
# its asset folder. A first build leaves out the tests, the benchmarks and
# the model tools (scripts/test.sh adds them to the same build folder).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" "$root/scripts/packages.txt"
options=()
[ -f "$root/build/CMakeCache.txt" ] ||
  options=(-DVELMORAK_TESTS=OFF -DVELMORAK_BENCH=OFF -DVELMORAK_TOOLS=OFF)
"$root/scripts/build.sh" "$root/build" "${options[@]}"
exec "$root/build/velmorak-run" "$@"
