#!/usr/bin/env bash
# Sets up, builds and starts the game in its asset folder.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
exec "$root/build/velmorak-run" "$@"
