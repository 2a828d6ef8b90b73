#!/usr/bin/env bash
# The unit tests once more, built with clang under AddressSanitizer +
# UndefinedBehaviorSanitizer: clang reports undefined behaviour that g++'s
# sanitizer lets pass (arithmetic on a null pointer, for one). Needs the X
# server the test command started. Usage: 10-clang-sanitize.sh REPO_ROOT
set -euo pipefail
root=${1:?repository root}
build=$root/build-clang

CC=${CLANG_CC:-clang} CXX=${CLANG_CXX:-clang++} \
  "$root/scripts/build.sh" "$build" -DVELMORAK_SANITIZE=ON -DVELMORAK_BENCH=OFF
ctest --test-dir "$build" -L unit --output-on-failure -j "$(nproc)"
