#!/usr/bin/env bash
# The browser build: built with Emscripten into build-web/ by scripts/web.sh
# (which installs Emscripten, the font tool and Chromium), with the assets of
# the native build in build/, then played in headless Chromium and compared
# with the native game, each under its own display. Usage: 30-web.sh REPO_ROOT
set -euo pipefail
root=${1:?repository root}

"$root/scripts/web.sh" --build-only
cd "$root/tests/web"
VELMORAK_BUILD_DIR=$root/build VELMORAK_WEB_SITE=$root/build-web/site PYTHONDONTWRITEBYTECODE=1 \
  /usr/bin/python3 -m unittest -v test_site test_web test_gamepad
