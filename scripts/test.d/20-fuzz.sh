#!/usr/bin/env bash
# Fuzzes the mesh and animation readers (FUZZ_SECONDS each, default 60) and
# rvconvert's checks of glTF files and images (FUZZ_SECONDS each, default
# 30), each from a seed corpus of valid files; any crash, leak or sanitizer
# report fails the suite. Usage: 20-fuzz.sh REPO_ROOT
set -euo pipefail
root=${1:?repository root}
build=$root/build-fuzz

"$root/scripts/fuzz.sh" "$build"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/fuzz_seeds" "$work/seeds"

status=0
for target in mesh anim gltf image; do
  case $target in
    mesh|anim) seconds=${FUZZ_SECONDS:-60} ;;
    *) seconds=${FUZZ_SECONDS:-30} ;;
  esac
  corpus=$work/corpus-$target
  artifacts=$work/artifacts-$target/
  mkdir -p "$corpus" "$artifacts"
  echo "fuzz_$target: ${seconds}s from $(ls "$work/seeds/$target" | wc -l) seeds"
  if ! "$build/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -max_len=4096 \
      -print_final_stats=1 -artifact_prefix="$artifacts" "$corpus" "$work/seeds/$target" \
      >"$work/fuzz_$target.log" 2>&1; then
    echo "fuzz_$target FAILED:"
    tail -n 60 "$work/fuzz_$target.log"
    for crash in "$artifacts"*; do
      [ -e "$crash" ] || continue
      mkdir -p "$build/findings"
      cp "$crash" "$build/findings/"
      echo "input kept as $build/findings/$(basename "$crash")"
    done
    status=1
  else
    grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$work/fuzz_$target.log" | sed "s/^/  fuzz_$target /"
  fi
done
exit $status
