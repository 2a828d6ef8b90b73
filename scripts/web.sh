#!/usr/bin/env bash
# scripts/web.sh [--build-only] [PORT]
# Builds the game for web browsers into build-web/ (Emscripten, with the
# assets of the native build in build/) and serves it on 127.0.0.1 (port
# 8000, or a free one when 8000 is busy, unless given). build-web/site/ holds
# static files any web host serves; build-web/velmorak-web-VERSION.zip the
# same for hosts that take a zip.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
serve=1
port=()
for arg in "$@"; do
  case "$arg" in
    --build-only) serve=0 ;;
    [0-9]*) port=("$arg") ;;
    *) echo "usage: scripts/web.sh [--build-only] [PORT]" >&2; exit 2 ;;
  esac
done

"$root/scripts/setup.sh" "$root/scripts/packages.txt" "$root/scripts/packages-web.txt"

# The assets come from the native asset generator.
# A first native build only for them: no tests, benchmarks or model tools.
[ -f "$root/build/CMakeCache.txt" ] ||
  cmake -S "$root" -B "$root/build" -DVELMORAK_TESTS=OFF -DVELMORAK_BENCH=OFF -DVELMORAK_TOOLS=OFF >/dev/null
cmake --build "$root/build" --target velmorak_assets -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >/dev/null

emcmake cmake -S "$root" -B "$root/build-web" -DCMAKE_BUILD_TYPE=Release \
  -DVELMORAK_NATIVE_BUILD="$root/build" >/dev/null
cmake --build "$root/build-web" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

[ "$serve" -eq 1 ] || exit 0
exec /usr/bin/python3 "$root/web/serve.py" "$root/build-web/site" "${port[@]}"
