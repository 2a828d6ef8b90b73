#!/usr/bin/env bash
# scripts/package.sh [BUILD_DIR]
# Builds the game, its data and its model tools as Debian builds a package
# (the compiler and linker flags that dpkg-buildflags gives, with every
# hardening feature; no tests, no benchmarks) in BUILD_DIR (default
# build-deb/), and packs them there as three Debian packages: velmorak,
# velmorak-data and velmorak-tools.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build-deb}
cd "$root"
export DEB_BUILD_MAINT_OPTIONS=${DEB_BUILD_MAINT_OPTIONS:-hardening=+all}
flag() { dpkg-buildflags --get "$1"; }
# CMake has no preprocessor flags of its own: they go with the compiler's.
"$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=None -DVELMORAK_TESTS=OFF -DVELMORAK_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$(flag CXXFLAGS) $(flag CPPFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flag LDFLAGS)" -DCMAKE_SHARED_LINKER_FLAGS="$(flag LDFLAGS)"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/*.deb
