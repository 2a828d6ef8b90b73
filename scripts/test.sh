#!/usr/bin/env bash
# Sets up, builds and runs every test:
#   1. the unit tests, plain and under AddressSanitizer + UBSan (g++ here,
#      clang in test.d), and the OpenGL tests under both as well;
#   2. the OpenGL and end-to-end tests under an Xvfb started here (Mesa llvmpipe);
#   3. the extra suites in scripts/test.d/ (fuzzing, packaging, ...), in name order.
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL, when set, say how many
# builds and tests run at once (default: one per processor).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${CTEST_PARALLEL_LEVEL:-$(nproc)}

"$root/scripts/setup.sh"

echo "== build (plain)"
"$root/scripts/build.sh" "$root/build" -DVELMORAK_TESTS=ON -DVELMORAK_BENCH=ON -DVELMORAK_TOOLS=ON
echo "== build (ASan + UBSan)"
"$root/scripts/build.sh" "$root/build-asan" -DVELMORAK_SANITIZE=ON -DVELMORAK_BENCH=OFF

# One X server for every test that needs a display; software OpenGL only.
source "$root/scripts/xvfb.sh"
start_xvfb
trap stop_xvfb EXIT

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

echo "== unit tests under ASan + UBSan"
ctest --test-dir "$root/build-asan" -L unit --no-tests=error --output-on-failure -j "$jobs"

# The OpenGL tests too, with every sanitizer check but the leak check: Mesa,
# LLVM and the X libraries leave allocations at exit, some from modules
# already unloaded, whose stacks no suppression can name. The game's own
# leaks are looked for by scripts/soak.sh --lsan.
echo "== OpenGL tests under ASan + UBSan"
ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0 \
  ctest --test-dir "$root/build-asan" -L gl --no-tests=error --output-on-failure -j "$jobs"

echo "== unit, OpenGL and end-to-end tests"
ctest --test-dir "$root/build" --no-tests=error --output-on-failure -j "$jobs"

for suite in "$root"/scripts/test.d/*.sh; do
  [ -e "$suite" ] || continue
  echo "== $(basename "$suite")"
  bash "$suite" "$root"
done
echo "== all tests passed"
