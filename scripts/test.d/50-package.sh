#!/usr/bin/env bash
# Packaging suite: the game installed and packaged as a distribution ships it.
#
#   1. `cmake --install` into a scratch DESTDIR: the layout, permissions, the
#      launcher, the desktop entry, the AppStream metainfo, the icons and the
#      manual pages; a second install under another prefix moves every path.
#   2. `cpack -G DEB`: name, version, control fields, computed library
#      dependencies, the same files as the install, stripped binaries.
#   3. As root: `apt-get install ./velmorak_*.deb`, the installed `velmorak`
#      started from /tmp under Xvfb until its menu shows, quit with Down and
#      Return (exit code 0), then `apt-get remove`, and the machine is left
#      with the packages it had.
#
# Usage: 50-package.sh [REPO_ROOT]; VELMORAK_PACKAGE_BUILD picks the build
# folder (default REPO_ROOT/build), which is built first if needed.
set -euo pipefail
root=$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/../..}" && pwd)
build=${VELMORAK_PACKAGE_BUILD:-$root/build}
export LC_ALL=C.UTF-8

say() { echo "package: $*"; }
fail() { echo "package: FAIL: $*" >&2; exit 1; }
pass() { echo "package: ok: $*"; }

work=$(mktemp -d /tmp/velmorak-package.XXXXXX)
chmod 755 "$work"   # apt's download user must read the .deb
game_pid=
installed_by_us=0
packages_before=

installed_packages() {
  dpkg-query -W -f='${db:Status-Status} ${Package}\n' | awk '$1 == "installed" { print $2 }' | sort
}

cleanup() {
  local rc=$?
  if [ -n "$game_pid" ] && kill -0 "$game_pid" 2>/dev/null; then
    # SIGTERM ends the game in order; SIGKILL if it has not gone in 15 s.
    kill -TERM "$game_pid" 2>/dev/null || true
    local waited=0
    while kill -0 "$game_pid" 2>/dev/null && [ "$waited" -lt 150 ]; do
      sleep 0.1
      waited=$((waited + 1))
    done
    kill -KILL "$game_pid" 2>/dev/null || true
    wait "$game_pid" 2>/dev/null || true
  fi
  stop_xvfb 2>/dev/null || true
  if [ "$installed_by_us" = 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq velmorak >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
  exit "$rc"
}
trap cleanup EXIT

"$root/scripts/build.sh" "$build" >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"
arch=$(dpkg --print-architecture)
app_id=org.velmorak.Velmorak
say "version $version, $arch, build $build"

# ---------------------------------------------------------------- install
dest=$work/dest
DESTDIR=$dest cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install into DESTDIR failed"; }
grep -q 'CMake Warning' "$work/install.log" && { cat "$work/install.log" >&2; fail "cmake --install warned"; }

data=$dest/usr/share/games/velmorak
required=(
  usr/bin/velmorak
  usr/bin/rvinfo
  usr/bin/rvview
  usr/bin/rvconvert
  usr/lib/games/velmorak/velmorak
  usr/share/games/velmorak/mesh/IceCreamWorld.rvm
  usr/share/games/velmorak/mesh/Duke.rvm
  usr/share/games/velmorak/mesh/Duke_Still.rva
  usr/share/games/velmorak/mesh/Duke_Walk.rva
  usr/share/games/velmorak/mesh/Duke_Dance.rva
  usr/share/games/velmorak/mesh/Duke_Cry.rva
  usr/share/games/velmorak/mesh/SpaceShip.rvm
  usr/share/games/velmorak/images/Space.png
  usr/share/games/velmorak/images/Beam.tga
  usr/share/games/velmorak/images/MainMenuBackground.png
  usr/share/games/velmorak/data/WAR2.TTF
  usr/share/applications/$app_id.desktop
  usr/share/metainfo/$app_id.metainfo.xml
  usr/share/man/man6/velmorak.6.gz
)
for size in 16 32 48 64 128 256; do
  required+=("usr/share/icons/hicolor/${size}x${size}/apps/velmorak.png")
done
for f in "${required[@]}"; do
  [ -f "$dest/$f" ] && [ -s "$dest/$f" ] || fail "install lacks /$f"
done
pass "install holds the game, the tools, the assets and the desktop files"

# Nothing beyond what a player's system should get: no test programs,
# libraries, headers or build leftovers.
unexpected=$(cd "$dest" && find . -type f -o -type l | sed 's|^\./||' | grep -Ev \
  -e '^usr/bin/[a-z]+$' \
  -e '^usr/lib/games/velmorak/velmorak$' \
  -e '^usr/share/games/velmorak/(mesh|images|data)/[^/]+$' \
  -e "^usr/share/(applications/$app_id\\.desktop|metainfo/$app_id\\.metainfo\\.xml)\$" \
  -e '^usr/share/icons/hicolor/[0-9]+x[0-9]+/apps/velmorak\.png$' \
  -e '^usr/share/man/man[16]/[a-z]+\.[16]\.gz$' || true)
[ -z "$unexpected" ] || fail "install holds unexpected files: $(echo $unexpected)"
ls "$data/data" | grep -Eiq 'licen[cs]e|copying|copyright' || fail "the font's licence is not beside data/WAR2.TTF"
pass "install holds nothing else, and the font's licence"

# Readable by every user, writable by none but root.
bad=$(find "$dest" \( -perm /022 -o ! -perm -444 \) -printf '%m %P\n')
[ -z "$bad" ] || fail "wrong permissions: $bad"
bad=$(find "$dest" -type d ! -perm 755 -printf '%m %P\n')
[ -z "$bad" ] || fail "folders not 755: $bad"
# Every program but the launcher is a real one.
programs=(usr/lib/games/velmorak/velmorak)
for tool in "$dest"/usr/bin/*; do
  [ "$(basename "$tool")" = velmorak ] || programs+=("usr/bin/$(basename "$tool")")
done
for f in usr/bin/velmorak "${programs[@]}"; do
  [ -x "$dest/$f" ] || fail "/$f is not executable"
done
for f in "${programs[@]}"; do
  file -b "$dest/$f" | grep -q '^ELF' || fail "/$f is not an ELF program"
  ! readelf -d "$dest/$f" | grep -Eq 'RPATH|RUNPATH' || fail "/$f keeps a run path into the build"
done
# Debug information may name the sources; text files must not.
leaks=$(grep -rIlF -e "$root" -e "$build" "$dest" || true)
[ -z "$leaks" ] || fail "installed files name the source or build tree: $leaks"
pass "permissions, programs, no paths into the build"

# The launcher enters the installed data folder and starts the installed game.
launcher=$dest/usr/bin/velmorak
sh -n "$launcher" || fail "the launcher is not valid sh"
head -n1 "$launcher" | grep -qx '#!/bin/sh' || fail "the launcher does not start with #!/bin/sh"
grep -qF 'cd "/usr/share/games/velmorak"' "$launcher" || fail "the launcher does not enter /usr/share/games/velmorak"
grep -qF 'exec "/usr/lib/games/velmorak/velmorak"' "$launcher" || fail "the launcher does not start /usr/lib/games/velmorak/velmorak"
! grep -q '@[A-Za-z_]*@' "$launcher" || fail "the launcher keeps template placeholders"
if [ ! -e /usr/share/games/velmorak ]; then
  # Installed into a DESTDIR only, its data folder is not there yet.
  set +e
  err=$("$launcher" 2>&1 >/dev/null); rc=$?
  set -e
  [ "$rc" = 1 ] || fail "launcher without its data folder exited $rc, not 1"
  [ "$(printf '%s\n' "$err" | wc -l)" = 1 ] && printf '%s' "$err" | grep -qF /usr/share/games/velmorak ||
    fail "launcher without its data folder said: $err"
  pass "launcher: paths, and one line and exit 1 without its data folder"
fi

# Icons: PNG, at the size their folder says.
for size in 16 32 48 64 128 256; do
  got=$(identify -format '%m %w %h' "$dest/usr/share/icons/hicolor/${size}x${size}/apps/velmorak.png")
  [ "$got" = "PNG $size $size" ] || fail "icon ${size}x${size} is $got"
done
pass "icons at 16 to 256 pixels"

# Desktop entry and AppStream metadata.
desktop=$dest/usr/share/applications/$app_id.desktop
metainfo=$dest/usr/share/metainfo/$app_id.metainfo.xml
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Exec)" = velmorak ] || fail "desktop entry runs '$(entry Exec)', not the launcher"
[ "$(entry Icon)" = velmorak ] || fail "desktop entry names icon '$(entry Icon)'"
[ "$(entry Categories)" = 'Game;ArcadeGame;' ] || fail "desktop entry categories: $(entry Categories)"
[ -n "$(entry Comment)" ] || fail "desktop entry has no Comment"
appstreamcli validate --no-net --explain "$metainfo" >"$work/as.log" 2>&1 ||
  { cat "$work/as.log" >&2; fail "appstreamcli validate"; }
appstreamcli validate-tree --no-net --explain "$dest" >"$work/as.log" 2>&1 ||
  { cat "$work/as.log" >&2; fail "appstreamcli validate-tree"; }
newest=$(python3 - "$metainfo" <<'EOF'
import sys, xml.etree.ElementTree as ET
rel = ET.parse(sys.argv[1]).getroot().findall('./releases/release')
print(rel[0].get('version') if rel else '')
EOF
)
[ "$newest" = "$version" ] || fail "metainfo's newest release is '$newest', the project is $version"
pass "desktop entry and metainfo validate; newest release is $version"

# Manual pages: one for the game and one for every tool on the PATH, free of
# groff warnings and of unfilled placeholders.
pages=(usr/share/man/man6/velmorak.6.gz)
for tool in "$dest"/usr/bin/*; do
  name=$(basename "$tool")
  [ "$name" = velmorak ] && continue
  [ -f "$dest/usr/share/man/man1/$name.1.gz" ] || fail "no manual page for /usr/bin/$name"
  pages+=("usr/share/man/man1/$name.1.gz")
done
for page in "${pages[@]}"; do
  gzip -t "$dest/$page" || fail "$page is not gzip"
  warn=$(MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$dest/$page" 2>&1 >/dev/null)
  [ -z "$warn" ] || fail "$page: $warn"
  ! zgrep -q '@[A-Z_]*@' "$dest/$page" || fail "$page keeps template placeholders"
  zgrep -qF "Velmorak $version" "$dest/$page" || fail "$page does not carry version $version"
done
zgrep -qF /usr/share/games/velmorak "$dest/usr/share/man/man6/velmorak.6.gz" ||
  fail "velmorak(6) does not name the installed data folder"
pass "manual pages: ${pages[*]}"

# A different prefix at install time moves every path it names.
DESTDIR=$work/opt cmake --install "$build" --prefix /opt/velmorak >"$work/install-opt.log" 2>&1 ||
  { cat "$work/install-opt.log" >&2; fail "cmake --install --prefix /opt/velmorak failed"; }
grep -qF 'cd "/opt/velmorak/share/games/velmorak"' "$work/opt/opt/velmorak/bin/velmorak" &&
  grep -qF 'exec "/opt/velmorak/lib/games/velmorak/velmorak"' "$work/opt/opt/velmorak/bin/velmorak" ||
  fail "launcher installed under /opt/velmorak names other paths"
zgrep -qF /opt/velmorak/share/games/velmorak "$work/opt/opt/velmorak/share/man/man6/velmorak.6.gz" ||
  fail "velmorak(6) installed under /opt/velmorak names another data folder"
[ -f "$work/opt/opt/velmorak/share/games/velmorak/mesh/Duke.rvm" ] || fail "assets not under /opt/velmorak"
rm -rf "$work/opt"
pass "install-time prefix /opt/velmorak"

# ---------------------------------------------------------------- package
pkgdir=$work/deb
mkdir -p "$pkgdir"
(cd "$pkgdir" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$pkgdir") >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
deb=$pkgdir/velmorak_${version}_${arch}.deb
[ -f "$deb" ] || { ls "$pkgdir" >&2; fail "cpack made no velmorak_${version}_${arch}.deb"; }
chmod 644 "$deb"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = velmorak ] || fail "package name $(field Package)"
[ "$(field Version)" = "$version" ] || fail "package version $(field Version), project $version"
[ "$(field Architecture)" = "$arch" ] || fail "package architecture $(field Architecture)"
[ "$(field Section)" = games ] || fail "package section $(field Section)"
[ -n "$(field Maintainer)" ] && [ -n "$(field Description)" ] || fail "package lacks Maintainer or Description"
depends=$(field Depends)
# Found by dpkg-shlibdeps from the programs' libraries, not written by hand.
names=$(printf '%s' "$depends" | tr ',|' '\n\n' | awk '{ print $1 }')
for lib in libc6 libstdc++6 libsdl1.2debian libsdl-image1.2 libsdl-ttf2.0-0 libgl1 libglu1-mesa; do
  printf '%s\n' "$names" | grep -qxF "$lib" || fail "Depends lacks $lib: $depends"
done
if [ -e "$dest/usr/bin/rvconvert" ]; then
  printf '%s\n' "$names" | grep -q '^libassimp' || fail "Depends lacks assimp for rvconvert: $depends"
fi
pass "velmorak_${version}_${arch}.deb: control fields, Depends: $depends"

# The package carries what the install does, with its programs stripped.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort >"$work/deb.list"
(cd "$dest" && find . ! -type d | sed 's|^\./||' | sort) >"$work/dest.list"
diff -u "$work/dest.list" "$work/deb.list" >&2 || fail "the package and the install hold different files"
dpkg-deb -x "$deb" "$work/unpacked"
for f in "${programs[@]}"; do
  file -b "$work/unpacked/$f" | grep -q ', stripped' || fail "/$f is not stripped in the package"
done
pass "package holds the installed files, programs stripped"

# ---------------------------------------------------------------- apt
if [ "$(id -u)" != 0 ]; then
  say "not root: apt-get install of the package and the installed game not tried"
  exit 0
fi
if dpkg-query -W -f='${db:Status-Status}' velmorak 2>/dev/null | grep -qx installed; then
  fail "a velmorak package is installed already; remove it before this suite replaces it"
fi
packages_before=$(installed_packages)
export DEBIAN_FRONTEND=noninteractive
installed_by_us=1
apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=300 "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get install $deb"; }
[ "$(command -v velmorak)" = /usr/bin/velmorak ] || fail "velmorak on the PATH is '$(command -v velmorak)'"
dpkg -L velmorak | grep -qx /usr/share/applications/$app_id.desktop || fail "dpkg does not list the desktop entry"
pass "apt-get install ./$(basename "$deb")"

# The installed game, started from /tmp as a player would from a shell.
source "$root/scripts/xvfb.sh"
start_xvfb >/dev/null
shots=$build/package
mkdir -p "$shots"
# The installed tools work on the installed data, from any folder.
installed=/usr/share/games/velmorak
(cd /tmp && rvview --game-view --size 320x240 --snapshot "$work/saucer.png" "$installed/mesh/SpaceShip.rvm") \
  >/dev/null 2>"$work/rvview.err" || { cat "$work/rvview.err" >&2; fail "installed rvview could not draw the saucer"; }
[ ! -s "$work/rvview.err" ] || { cat "$work/rvview.err" >&2; fail "installed rvview reported problems"; }
[ "$(identify -format '%m %w %h' "$work/saucer.png")" = "PNG 320 240" ] || fail "rvview's snapshot is not a 320x240 PNG"
colours=$(identify -format '%k' "$work/saucer.png")
[ "$colours" -gt 16 ] || fail "rvview's snapshot has $colours colours: no saucer drawn"
(cd "$installed/mesh" && rvinfo --quiet Duke.rvm Duke_Still.rva Duke_Walk.rva Duke_Dance.rva Duke_Cry.rva &&
  rvinfo --quiet SpaceShip.rvm IceCreamWorld.rvm) >"$work/rvinfo.out" 2>&1 ||
  { cat "$work/rvinfo.out" >&2; fail "installed rvinfo finds problems in the installed meshes"; }
[ "$(rvconvert --version)" = "rvconvert $version" ] || fail "rvconvert --version says '$(rvconvert --version)'"
pass "installed tools: rvview draws the saucer, rvinfo finds no problem, rvconvert $version"

(cd /tmp && exec velmorak) >"$work/game.out" 2>"$work/game.err" &
game_pid=$!

# Waits for the game's window, then until the window is no longer black: the
# menu's picture is up.
wid=
menu_shown=0
lit=0
for _ in $(seq 1 180); do
  kill -0 "$game_pid" 2>/dev/null ||
    { cat "$work/game.err" >&2; fail "the installed game ended before its menu showed"; }
  [ -n "$wid" ] || wid=$(xdotool search --name '^Velmorak$' 2>/dev/null | head -n1 || true)
  if [ -n "$wid" ] && geometry=$(xdotool getwindowgeometry --shell "$wid" 2>/dev/null) &&
     import -window root "$work/shot.png" 2>/dev/null; then
    eval "$geometry"   # X, Y, WIDTH, HEIGHT
    lit=$(convert "$work/shot.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage \
      -colorspace Gray -threshold 1% -format '%[fx:mean]' info:)
    if awk -v l="$lit" 'BEGIN { exit !(l > 0.5) }'; then
      menu_shown=1
      break
    fi
  fi
  sleep 1
done
[ -n "$wid" ] || fail "no window named Velmorak after 180 s"
[ "$menu_shown" = 1 ] || fail "the window stayed black for 180 s (lit share $lit)"
[ "$WIDTH" = 1024 ] && [ "$HEIGHT" = 768 ] || fail "the window is ${WIDTH}x${HEIGHT}, not 1024x768"
cp "$work/shot.png" "$shots/menu.png"
pass "installed game shows its menu from /tmp (screenshot $shots/menu.png)"

xdotool windowfocus "$wid" 2>/dev/null || true
xdotool key Down Return
rc=
for _ in $(seq 1 120); do
  if ! kill -0 "$game_pid" 2>/dev/null; then
    set +e; wait "$game_pid"; rc=$?; set -e
    game_pid=
    break
  fi
  sleep 0.5
done
[ -n "$rc" ] || fail "the game did not end within 60 s of Down and Return"
[ "$rc" = 0 ] || { cat "$work/game.err" >&2; fail "the game exited $rc after Quit"; }
[ ! -s "$work/game.err" ] || { cat "$work/game.err" >&2; fail "the installed game reported problems"; }
grep -q '^multi texturing' "$work/game.out" || fail "the game's start-up lines are missing from its output"
stop_xvfb
pass "Down and Return quit the installed game with exit code 0, nothing on standard error"

# ---------------------------------------------------------------- remove
apt-get remove -y -qq -o DPkg::Lock::Timeout=300 velmorak >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get remove velmorak"; }
installed_by_us=0
! dpkg-query -W -f='${db:Status-Status}' velmorak 2>/dev/null | grep -qx installed || fail "velmorak still installed"
for f in /usr/bin/velmorak /usr/lib/games/velmorak /usr/share/games/velmorak /usr/share/applications/$app_id.desktop; do
  [ ! -e "$f" ] || fail "$f is left after removal"
done
# Dependencies that apt brought in for the package go too.
extra=$(comm -13 <(printf '%s\n' "$packages_before") <(installed_packages))
if [ -n "$extra" ]; then
  apt-get remove -y -qq $extra >/dev/null 2>&1 || fail "could not remove $extra"
fi
pass "apt-get remove leaves the machine with the packages it had"
say "all packaging checks passed"
