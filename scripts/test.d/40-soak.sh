#!/usr/bin/env bash
# A short soak: ten matches in a row on the plain build, each started by one
# Return at the menu, so that a key the game drops between matches fails the
# run. The full soak (scripts/soak.sh, 50 matches and the memory check) is run
# on demand. Usage: 40-soak.sh REPO_ROOT
set -euo pipefail
root=${1:?repository root}
MATCHES=${SOAK_MATCHES:-10} bash "$root/scripts/soak.sh" "$root/build"
