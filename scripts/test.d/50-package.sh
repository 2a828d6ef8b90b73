#!/usr/bin/env bash
# Packaging suite: the game packaged and installed as a distribution ships it.
#
#   1. `cpack --config CPackSourceConfig.cmake`: a tarball velmorak-VERSION/,
#      unpacked, builds its three Debian packages with the package command
#      (scripts/package.sh: Debian's build flags, no tests).
#   2. `cmake --install` of that build into a scratch DESTDIR: the layout,
#      permissions, the launcher, the desktop entry, the AppStream metainfo,
#      the icons, the manual pages, the copyright files and changelogs; a
#      second install under another prefix moves every path.
#   3. The packages: names, versions, architectures, sections, dependencies,
#      the same files as the install, fully stripped; lintian --pedantic finds
#      no error and no warning.
#   4. As root: the game and its data alone installed with apt-get (not the
#      tools) and played (its menu, a player's own texture), then the tools;
#      the installed game played through its launcher
#      under Xvfb (tests/e2e/installed_game.py: its menu, a player's own
#      texture and a character converted by the installed rvconvert in a
#      match, an unreadable player folder) on the system's SDL 1.2 and on
#      Debian's classic SDL 1.2 unpacked privately; `dpkg -V` finds the
#      installed files untouched; the tools run on the installed data; then
#      everything removed, and the machine is left with the packages it had.
#
# Usage: 50-package.sh [REPO_ROOT]; VELMORAK_PACKAGE_BUILD picks the build
# folder whose source package is made (default REPO_ROOT/build), which is
# configured first if needed.
set -euo pipefail
root=$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/../..}" && pwd)
build=${VELMORAK_PACKAGE_BUILD:-$root/build}
export LC_ALL=C.UTF-8

say() { echo "package: $*"; }
fail() { echo "package: FAIL: $*" >&2; exit 1; }
pass() { echo "package: ok: $*"; }

work=$(mktemp -d /tmp/velmorak-package.XXXXXX)
chmod 755 "$work"   # apt's download user must read the .deb
installed_by_us=0
packages_before=
packages="velmorak velmorak-data velmorak-tools"

installed_packages() {
  dpkg-query -W -f='${db:Status-Status} ${Package}\n' | awk '$1 == "installed" { print $2 }' | sort
}

cleanup() {
  local rc=$?
  stop_xvfb 2>/dev/null || true
  if [ "$installed_by_us" = 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq -o DPkg::Lock::Timeout=600 $packages >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
  exit "$rc"
}
trap cleanup EXIT

[ -f "$build/CPackSourceConfig.cmake" ] || cmake -S "$root" -B "$build" >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"
arch=$(dpkg --print-architecture)
app_id=org.velmorak.Velmorak
say "version $version, $arch, sources configured in $build"

# ---------------------------------------------------------------- source package
srcdir=$work/source
mkdir -p "$srcdir"
(cd "$srcdir" && cpack --config "$build/CPackSourceConfig.cmake" -B "$srcdir") >"$work/cpack-source.log" 2>&1 ||
  { cat "$work/cpack-source.log" >&2; fail "cpack --config CPackSourceConfig.cmake failed"; }
tarball=$srcdir/velmorak-$version.tar.gz
[ -f "$tarball" ] || { ls "$srcdir" >&2; fail "no velmorak-$version.tar.gz"; }
tar -tzf "$tarball" >"$work/source.list"
outside=$(grep -v "^velmorak-$version/" "$work/source.list" || true)
[ -z "$outside" ] || fail "the source tarball holds entries outside velmorak-$version/: $(echo $outside | head -c 300)"
for f in CMakeLists.txt LICENSE README.md dist/copyright dist/changelog scripts/package.sh scripts/velmorak.in; do
  grep -qxF "velmorak-$version/$f" "$work/source.list" || fail "the source tarball lacks $f"
done
stray=$(grep -E "^velmorak-$version/(.*/)?(\.git(/|$)|build[^/]*/|_CPack_Packages/)|\.deb$" "$work/source.list" | head -5 || true)
[ -z "$stray" ] || fail "the source tarball holds builds or git: $stray"
# Every file git tracks is in it.
if git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
  missing=$(comm -23 <(git -C "$root" ls-files | sort) \
                     <(sed -n "s|^velmorak-$version/||p" "$work/source.list" | sort) | head -5)
  [ -z "$missing" ] || fail "the source tarball lacks tracked files: $missing"
fi
tar -xzf "$tarball" -C "$srcdir"
tree=$srcdir/velmorak-$version
pass "source package velmorak-$version.tar.gz, laid out as velmorak-$version/"

# The package command, as the README gives it, in the unpacked tree.
debbuild=$tree/build-deb
(cd "$tree" && bash scripts/package.sh) >"$work/package.log" 2>&1 ||
  { tail -n 40 "$work/package.log" >&2; fail "scripts/package.sh in the unpacked source failed"; }
! grep -E 'warning:' "$work/package.log" >&2 || fail "the package build warned"
pass "scripts/package.sh builds the packages from the source package"

# ---------------------------------------------------------------- install
dest=$work/dest
DESTDIR=$dest cmake --install "$debbuild" --prefix /usr >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install into DESTDIR failed"; }
grep -q 'CMake Warning' "$work/install.log" && { cat "$work/install.log" >&2; fail "cmake --install warned"; }

data=$dest/usr/share/games/velmorak
required=(
  usr/games/velmorak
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
  usr/share/applications/$app_id.desktop
  usr/share/metainfo/$app_id.metainfo.xml
  usr/share/man/man6/velmorak.6.gz
)
for size in 16 32 48 64 128 256; do
  required+=("usr/share/icons/hicolor/${size}x${size}/apps/velmorak.png")
done
for package in $packages; do
  required+=("usr/share/doc/$package/copyright" "usr/share/doc/$package/changelog.gz")
done
for f in "${required[@]}"; do
  [ -f "$dest/$f" ] && [ -s "$dest/$f" ] || fail "install lacks /$f"
done
pass "install holds the game, the tools, the assets, the desktop files and each package's documents"

# The font is Debian's: a relative link to the file of fonts-cherrybomb.
font=$data/data/WAR2.TTF
[ -L "$font" ] || fail "data/WAR2.TTF is not a link to the system's font"
target=$(readlink "$font")
case $target in /*) fail "data/WAR2.TTF links to $target by an absolute path" ;; esac
resolved=$(realpath -m "/usr/share/games/velmorak/data/$target")
[ "$resolved" = /usr/share/fonts/opentype/cherrybomb/CherryBomb-Regular.otf ] ||
  fail "data/WAR2.TTF leads to $resolved, not to fonts-cherrybomb's font"
[ -f "$resolved" ] || fail "$resolved is not on this machine"
pass "data/WAR2.TTF -> $target"

# The copyright files: machine-readable, the game's code and art under the
# MIT (Expat) licence, the font under the SIL Open Font License.
for package in $packages; do
  copyright=$dest/usr/share/doc/$package/copyright
  head -n1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "$package's copyright file is not machine-readable"
  grep -qx 'License: Expat' "$copyright" && grep -qx 'License: OFL-1.1' "$copyright" ||
    fail "$package's copyright file lacks the Expat or the OFL-1.1 licence"
  cmp -s "$copyright" "$root/dist/copyright" || fail "$package's copyright file differs from dist/copyright"
  changelog=$(zcat "$dest/usr/share/doc/$package/changelog.gz")
  [ "$(printf '%s\n' "$changelog" | head -n1 | sed -n 's/^velmorak (\([^)]*\)).*/\1/p')" = "$version" ] ||
    fail "$package's changelog does not start with version $version"
done
grep -qF "Copyright (c) 2026 The Velmorak developers" "$root/LICENSE" || fail "LICENSE names no copyright holder"
pass "copyright files with Expat and OFL-1.1, changelogs at $version"

# Nothing beyond what a player's system should get: no test programs,
# libraries, headers or build leftovers.
unexpected=$(cd "$dest" && find . -type f -o -type l | sed 's|^\./||' | grep -Ev \
  -e '^usr/bin/rv[a-z]+$' \
  -e '^usr/games/velmorak$' \
  -e '^usr/lib/games/velmorak/velmorak$' \
  -e '^usr/share/games/velmorak/(mesh|images)/[^/]+$' \
  -e '^usr/share/games/velmorak/data/WAR2\.TTF$' \
  -e '^usr/share/doc/velmorak(-data|-tools)?/(copyright|changelog\.gz)$' \
  -e "^usr/share/(applications/$app_id\\.desktop|metainfo/$app_id\\.metainfo\\.xml)\$" \
  -e '^usr/share/icons/hicolor/[0-9]+x[0-9]+/apps/velmorak\.png$' \
  -e '^usr/share/man/man[16]/[a-z]+\.[16]\.gz$' || true)
[ -z "$unexpected" ] || fail "install holds unexpected files: $(echo $unexpected)"
pass "install holds nothing else"

# Readable by every user, writable by none but root.
bad=$(find "$dest" ! -type l \( -perm /022 -o ! -perm -444 \) -printf '%m %P\n')
[ -z "$bad" ] || fail "wrong permissions: $bad"
bad=$(find "$dest" -type d ! -perm 755 -printf '%m %P\n')
[ -z "$bad" ] || fail "folders not 755: $bad"
# Every program but the launcher is a real one.
programs=(usr/lib/games/velmorak/velmorak)
for tool in "$dest"/usr/bin/*; do
  programs+=("usr/bin/$(basename "$tool")")
done
for f in usr/games/velmorak "${programs[@]}"; do
  [ -x "$dest/$f" ] || fail "/$f is not executable"
done
for f in "${programs[@]}"; do
  file -b "$dest/$f" | grep -q '^ELF' || fail "/$f is not an ELF program"
  ! readelf -d "$dest/$f" | grep -Eq 'RPATH|RUNPATH' || fail "/$f keeps a run path into the build"
done
# Debug information may name the sources; text files must not.
leaks=$(grep -rIlF -e "$root" -e "$build" -e "$tree" "$dest" || true)
[ -z "$leaks" ] || fail "installed files name the source or build tree: $leaks"
pass "permissions, programs, no paths into the build"

# The launcher enters the installed data folder and starts the installed game.
launcher=$dest/usr/games/velmorak
sh -n "$launcher" || fail "the launcher is not valid sh"
head -n1 "$launcher" | grep -qx '#!/bin/sh' || fail "the launcher does not start with #!/bin/sh"
grep -qx 'data="/usr/share/games/velmorak"' "$launcher" || fail "the launcher does not use /usr/share/games/velmorak"
grep -qx 'game="/usr/lib/games/velmorak/velmorak"' "$launcher" || fail "the launcher does not start /usr/lib/games/velmorak/velmorak"
! grep -q '@[A-Za-z_]*@' "$launcher" || fail "the launcher keeps template placeholders"
[ "$("$launcher" --version)" = "velmorak $version" ] || fail "velmorak --version says '$("$launcher" --version)'"
"$launcher" --help | grep -q '^Usage: velmorak' || fail "velmorak --help shows no usage"
set +e
err=$("$launcher" --fullscreen 2>&1 >/dev/null); rc=$?
set -e
[ "$rc" = 2 ] && [ "$(printf '%s\n' "$err" | wc -l)" = 1 ] || fail "velmorak --fullscreen: exit $rc, said: $err"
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
licences=$(python3 - "$metainfo" <<'EOF'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
print(root.findtext('project_license'), '/', root.findtext('metadata_license'))
EOF
)
[ "$newest" = "$version" ] || fail "metainfo's newest release is '$newest', the project is $version"
[ "$licences" = "MIT AND OFL-1.1 / CC0-1.0" ] || fail "metainfo licences (project / metadata): $licences"
pass "desktop entry and metainfo validate; newest release is $version; licences $licences"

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
zgrep -qF .local/share/velmorak "$dest/usr/share/man/man6/velmorak.6.gz" ||
  fail "velmorak(6) does not say where a player's own files go"
pass "manual pages: ${pages[*]}"

# A different prefix at install time moves every path it names.
DESTDIR=$work/opt cmake --install "$debbuild" --prefix /opt/velmorak >"$work/install-opt.log" 2>&1 ||
  { cat "$work/install-opt.log" >&2; fail "cmake --install --prefix /opt/velmorak failed"; }
grep -qx 'data="/opt/velmorak/share/games/velmorak"' "$work/opt/opt/velmorak/games/velmorak" &&
  grep -qx 'game="/opt/velmorak/lib/games/velmorak/velmorak"' "$work/opt/opt/velmorak/games/velmorak" ||
  fail "launcher installed under /opt/velmorak names other paths"
zgrep -qF /opt/velmorak/share/games/velmorak "$work/opt/opt/velmorak/share/man/man6/velmorak.6.gz" ||
  fail "velmorak(6) installed under /opt/velmorak names another data folder"
[ -f "$work/opt/opt/velmorak/share/games/velmorak/mesh/Duke.rvm" ] || fail "assets not under /opt/velmorak"
rm -rf "$work/opt"
pass "install-time prefix /opt/velmorak"

# ---------------------------------------------------------------- package
debs=()
declare -A deb_of
for package in $packages; do
  a=$arch
  [ "$package" = velmorak-data ] && a=all
  deb=$debbuild/${package}_${version}_$a.deb
  [ -f "$deb" ] || { ls "$debbuild" >&2; fail "the package command made no $(basename "$deb")"; }
  chmod 644 "$deb"
  debs+=("$deb")
  deb_of[$package]=$deb
done
extra=$(ls "$debbuild"/*.deb | grep -vxF -f <(printf '%s\n' "${debs[@]}") || true)
[ -z "$extra" ] || fail "the package command made other packages too: $extra"
field() { dpkg-deb -f "${deb_of[$1]}" "$2"; }
depends_names() { field "$1" Depends | tr ',|' '\n\n' | awk '{ print $1 }'; }
for package in $packages; do
  [ "$(field "$package" Package)" = "$package" ] || fail "$package: package name $(field "$package" Package)"
  [ "$(field "$package" Version)" = "$version" ] || fail "$package: version $(field "$package" Version), project $version"
  [ -n "$(field "$package" Maintainer)" ] && [ -n "$(field "$package" Description)" ] ||
    fail "$package lacks Maintainer or Description"
done
archs=$(field velmorak Architecture)/$(field velmorak-data Architecture)/$(field velmorak-tools Architecture)
[ "$archs" = "$arch/all/$arch" ] || fail "architectures of the game, data and tools: $archs"
sections=$(field velmorak Section)/$(field velmorak-data Section)/$(field velmorak-tools Section)
[ "$sections" = games/games/graphics ] || fail "sections of the game, data and tools: $sections"
# The game's library dependencies found by dpkg-shlibdeps, not written by
# hand; its data at the very same version; no assimp, which only rvconvert uses.
game_depends=$(field velmorak Depends)
for lib in libc6 libstdc++6 libsdl1.2debian libsdl-image1.2 libsdl-ttf2.0-0 libgl1 libglu1-mesa velmorak-data; do
  depends_names velmorak | grep -qxF "$lib" || fail "velmorak's Depends lacks $lib: $game_depends"
done
printf '%s' "$game_depends" | grep -qF "velmorak-data (= $version)" ||
  fail "velmorak depends on another version of its data: $game_depends"
! depends_names velmorak | grep -q '^libassimp' || fail "velmorak depends on assimp: $game_depends"
[ "$(field velmorak-data Depends)" = fonts-cherrybomb ] || fail "velmorak-data's Depends: $(field velmorak-data Depends)"
depends_names velmorak-tools | grep -q '^libassimp' ||
  fail "velmorak-tools' Depends lacks assimp: $(field velmorak-tools Depends)"
pass "packages ${debs[*]##*/}; velmorak Depends: $game_depends"

# Together the packages carry what the install does, each file once and in
# its own package, with their programs fully stripped and hardened.
deb_files() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }'; }
for deb in "${debs[@]}"; do deb_files "$deb"; done | sort >"$work/deb.list"
(cd "$dest" && find . ! -type d | sed 's|^\./||' | sort) >"$work/dest.list"
diff -u "$work/dest.list" "$work/deb.list" >&2 || fail "the packages and the install hold different files"
declare -A files_of=(
  [velmorak]='^usr/(games/velmorak|lib/games/velmorak/|share/(applications|metainfo|icons|man/man6)/)'
  [velmorak-data]='^usr/share/games/velmorak/'
  [velmorak-tools]='^usr/(bin/rv|share/man/man1/rv)')
for package in $packages; do
  wrong=$(deb_files "${deb_of[$package]}" | grep -v "^usr/share/doc/$package/" | grep -Ev "${files_of[$package]}" || true)
  [ -z "$wrong" ] || fail "$package holds files of another package: $wrong"
done
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$work/unpacked"; done
for f in "${programs[@]}"; do
  file -b "$work/unpacked/$f" | grep -q ', stripped' || fail "/$f is not stripped in the package"
  ! readelf -SW "$work/unpacked/$f" | grep -qE ' \.(comment|note) ' || fail "/$f keeps .comment or .note"
  readelf -d "$work/unpacked/$f" | grep -q 'BIND_NOW' || fail "/$f is not linked with -z now"
  readelf -lW "$work/unpacked/$f" | grep -q 'GNU_RELRO' || fail "/$f has no RELRO"
done
pass "the packages hold the installed files between them, each in its place, programs stripped and hardened"

# lintian, pedantic: no error and no warning; what else it says is shown.
lintian --pedantic --info --tag-display-limit 0 "${debs[@]}" >"$work/lintian.log" 2>&1 || true
grep -v '^running with root privileges' "$work/lintian.log" | sed 's/^/package:   lintian: /' || true
! grep -Eq '^[EW]: ' "$work/lintian.log" || fail "lintian reports errors or warnings"
pass "lintian --pedantic: no error, no warning"

# ---------------------------------------------------------------- apt
if [ "$(id -u)" != 0 ]; then
  say "not root: apt-get install of the packages and the installed game not tried"
  exit 0
fi
for package in $packages; do
  if dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -qx installed; then
    fail "$package is installed already; remove it before this suite replaces it"
  fi
done
packages_before=$(installed_packages)
export DEBIAN_FRONTEND=noninteractive
installed_by_us=1
apt_install() {
  apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=600 "$@" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; fail "apt-get install $*"; }
}
# The game alone: its data comes with it, the tools do not.
apt_install "${deb_of[velmorak]}" "${deb_of[velmorak-data]}"
! dpkg-query -W -f='${db:Status-Status}' velmorak-tools 2>/dev/null | grep -qx installed ||
  fail "installing the game installed the tools"
player_path=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games
[ "$(PATH=$player_path command -v velmorak)" = /usr/games/velmorak ] ||
  fail "velmorak on a player's PATH is '$(PATH=$player_path command -v velmorak)'"
dpkg -L velmorak | grep -qx /usr/share/applications/$app_id.desktop || fail "dpkg does not list the desktop entry"
pass "apt-get install the game and its data, without the tools"

# The installed game, played through its launcher from /tmp under Xvfb as a
# player would, once on the system's SDL 1.2 and once on Debian's classic
# SDL 1.2 (libsdl1.2debian, which the Depends also allows), unpacked into a
# scratch folder so that the system keeps its own.
play_installed() {  # WHAT [SDL_DIR [-k CASE]...]
  local log=$work/play.log
  (cd "$root/tests/e2e" && env PATH="$player_path" VELMORAK_GAME=velmorak VELMORAK_SDL_DIR="${2:-}" \
      VELMORAK_BUILD_DIR="$build" VELMORAK_E2E_ARTIFACTS="$build/package" PYTHONDONTWRITEBYTECODE=1 \
      /usr/bin/python3 -m unittest -v "${@:3}" installed_game) >"$log" 2>&1 ||
    { cat "$log" >&2; fail "the installed game on $1 (artefacts in $build/package/)"; }
  grep -ho '[a-z-]*: SDL 1.2 from .*' "$log" | sort -u | sed 's/^/package:   /' || true
}
# The game alone plays: its menu from any folder, a player's own texture.
play_installed "the system's SDL 1.2, without the tools" "" -k menu_from_any_folder -k a_players_character_shows
pass "installed game without the tools: menu from /tmp, a player's texture"

# The tools next: the game cases convert a character with them.
apt_install "${deb_of[velmorak-tools]}"
[ "$(PATH=$player_path command -v rvconvert)" = /usr/bin/rvconvert ] ||
  fail "rvconvert on a player's PATH is '$(PATH=$player_path command -v rvconvert)'"
pass "apt-get install velmorak-tools"

sdl=$(dpkg-query -W -f='${Package} ${Version}' libsdl1.2-compat-shim 2>/dev/null ||
      dpkg-query -W -f='${Package} ${Version}' libsdl1.2debian)
play_installed "the system's SDL 1.2"
pass "installed game on the system's SDL 1.2 ($sdl): menu from /tmp, a player's texture, a converted character, an unreadable player folder"

classic=$work/classic-sdl
mkdir -p "$classic"
(cd "$classic" && apt-get download -qq libsdl1.2debian) >"$work/download.log" 2>&1 ||
  { cat "$work/download.log" >&2; fail "apt-get download libsdl1.2debian"; }
classic_deb=$(ls "$classic"/libsdl1.2debian_*.deb)
dpkg-deb -x "$classic_deb" "$classic/root"
classic_lib=$(dirname "$(find "$classic/root" -name 'libSDL-1.2.so.0' | head -n1)")
[ -e "$classic_lib/libSDL-1.2.so.0" ] || fail "no libSDL-1.2.so.0 in $(basename "$classic_deb")"
! LD_LIBRARY_PATH=$classic_lib ldd /usr/lib/games/velmorak/velmorak | grep 'not found' ||
  fail "the classic SDL 1.2 misses libraries (scripts/packages-test.txt installs them)"
play_installed "the classic SDL 1.2" "$classic_lib"
pass "installed game on the classic SDL 1.2 ($(basename "$classic_deb" .deb)): the same cases"

# Playing with the player's own files leaves the installed files as they were.
out=$(dpkg -V $packages 2>&1) || fail "dpkg -V: $out"
[ -z "$out" ] || fail "dpkg -V finds installed files changed: $out"
pass "dpkg -V $packages: nothing changed"

# The tools working on the installed data from any folder.
source "$root/scripts/xvfb.sh"
start_xvfb >/dev/null
installed=/usr/share/games/velmorak
(cd /tmp && rvview --game-view --size 320x240 --snapshot "$work/saucer.png" "$installed/mesh/SpaceShip.rvm") \
  >/dev/null 2>"$work/rvview.err" || { cat "$work/rvview.err" >&2; fail "installed rvview could not draw the saucer"; }
stop_xvfb
[ ! -s "$work/rvview.err" ] || { cat "$work/rvview.err" >&2; fail "installed rvview reported problems"; }
[ "$(identify -format '%m %w %h' "$work/saucer.png")" = "PNG 320 240" ] || fail "rvview's snapshot is not a 320x240 PNG"
colours=$(identify -format '%k' "$work/saucer.png")
[ "$colours" -gt 16 ] || fail "rvview's snapshot has $colours colours: no saucer drawn"
(cd "$installed/mesh" && rvinfo --quiet Duke.rvm Duke_Still.rva Duke_Walk.rva Duke_Dance.rva Duke_Cry.rva &&
  rvinfo --quiet SpaceShip.rvm IceCreamWorld.rvm) >"$work/rvinfo.out" 2>&1 ||
  { cat "$work/rvinfo.out" >&2; fail "installed rvinfo finds problems in the installed meshes"; }
[ "$(rvconvert --version)" = "rvconvert $version" ] || fail "rvconvert --version says '$(rvconvert --version)'"
out=$(dpkg -V $packages 2>&1) || fail "dpkg -V: $out"
[ -z "$out" ] || fail "dpkg -V finds installed files changed: $out"
pass "installed tools: rvview draws the saucer, rvinfo finds no problem, rvconvert $version"

# ---------------------------------------------------------------- remove
apt-get remove -y -qq -o DPkg::Lock::Timeout=600 $packages >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get remove $packages"; }
installed_by_us=0
for package in $packages; do
  ! dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -qx installed || fail "$package still installed"
done
for f in /usr/games/velmorak /usr/bin/rvinfo /usr/lib/games/velmorak /usr/share/games/velmorak \
         /usr/share/applications/$app_id.desktop /usr/share/doc/velmorak; do
  [ ! -e "$f" ] || fail "$f is left after removal"
done
# Dependencies that apt brought in for the packages go too.
extra=$(comm -13 <(printf '%s\n' "$packages_before") <(installed_packages))
if [ -n "$extra" ]; then
  apt-get remove -y -qq -o DPkg::Lock::Timeout=600 $extra >/dev/null 2>&1 || fail "could not remove $extra"
fi
pass "apt-get remove leaves the machine with the packages it had"
say "all packaging checks passed"
