#!/usr/bin/env bash
# Prints the game's asset files, one a line, by their paths in the asset
# folder, from their one list, app/AssetFiles.h (its lines
# `static constexpr char kName[] = "folder/file";`).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
list=$root/app/AssetFiles.h
files=$(sed -n 's/^ *static constexpr char k[A-Za-z]*\[\] = "\([^"]*\)";.*$/\1/p' "$list")
[ -n "$files" ] || { echo "asset-files.sh: $list: no asset file found in the list" >&2; exit 1; }
printf '%s\n' "$files"
