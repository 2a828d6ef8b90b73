#!/usr/bin/env bash
# The unit tests once more, built with clang under AddressSanitizer +
# UndefinedBehaviorSanitizer: clang reports undefined behaviour that g++'s
# sanitizer lets pass (arithmetic on a null pointer, for one). Needs the X
# server the test command started. Usage: 10-clang-sanitize.sh REPO_ROOT
set -euo pipefail
root=${1:?repository root}
build=$root/build-clang

cc=${CLANG_CC:-clang}
cxx=${CLANG_CXX:-clang++}
for compiler in "$cc" "$cxx"; do
  command -v "$compiler" >/dev/null ||
    { echo "10-clang-sanitize: $compiler not found: install clang (scripts/setup.sh does)" >&2; exit 1; }
done
CC=$cc CXX=$cxx "$root/scripts/build.sh" "$build" -DVELMORAK_SANITIZE=ON -DVELMORAK_BENCH=OFF
ctest --test-dir "$build" -L unit --no-tests=error --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
