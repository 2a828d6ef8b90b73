#!/usr/bin/env bash
# scripts/setup.sh [play]
# Installs the Debian packages that are missing: with `play` those of
# scripts/packages.txt (to build and play), otherwise those and the ones of
# scripts/packages-test.txt (to test and package too).
# Idempotent: with everything present it changes nothing and asks no network.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
lists=("$here/packages.txt")
case ${1:-all} in
  play) ;;
  all) lists+=("$here/packages-test.txt") ;;
  *) echo "setup: unknown set '$1' (play, or nothing for everything)" >&2; exit 2 ;;
esac

mapfile -t wanted < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "${lists[@]}" | grep -v '^$')
missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi
