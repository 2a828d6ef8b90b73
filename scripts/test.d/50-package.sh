#!/usr/bin/env bash
# Packaging suite: the game packaged and installed as a distribution ships it.
#
#   1. scripts/release.sh in a scratch clone: the changelog entry, the
#      metainfo's release and the annotated tag it makes, and what it refuses.
#   2. The package command (scripts/package.sh) twice, from two clones at
#      different paths (and time zones and umasks), one with untracked files
#      lying about: the same
#      tarball, source package and .debs byte for byte; the outputs in
#      dist/ with their SHA256SUMS.
#   3. The packages: names, versions, architectures, sections, dependencies,
#      debug symbols; what they hold (the launcher, the desktop entry, the
#      metainfo, the manual pages, the font link, the copyright files), the
#      same files as `cmake --install` of the build, and under another prefix
#      every path moves; lintian --pedantic on the .changes (source and
#      binaries) finds no error and no warning.
#   4. As root: the game and its data alone installed with apt-get (not the
#      tools) and played (its menu, a player's own texture); the autopkgtest
#      (debian/tests) with the null server, which installs the tools and
#      plays every case of tests/e2e/installed_game.py on the system's
#      SDL 1.2; the same cases on Debian's classic SDL 1.2 unpacked
#      privately; `dpkg -V` finds the installed files untouched; the tools
#      run on the installed data; then everything purged, and the machine is
#      left with the packages it had.
#
# Usage: 50-package.sh [REPO_ROOT]; VELMORAK_PACKAGE_BUILD names the build
# folder whose `cmake --install` is compared with the packages (default
# REPO_ROOT/build, built first if needed). DEB_BUILD_OPTIONS passes on to
# the package builds (default parallel= the number of processors, at most 8).
set -euo pipefail
root=$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/../..}" && pwd)
build=${VELMORAK_PACKAGE_BUILD:-$root/build}
export LC_ALL=C.UTF-8
jobs=$(nproc); [ "$jobs" -le 8 ] || jobs=8
export DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS:-parallel=$jobs}

say() { echo "package: $*"; }
fail() { echo "package: FAIL: $*" >&2; exit 1; }
pass() { echo "package: ok: $*"; }

work=$(mktemp -d /tmp/velmorak-package.XXXXXX)
chmod 755 "$work"   # apt's download user must read the .deb
installed_by_us=0
packages_before=
packages="velmorak velmorak-data velmorak-tools"

installed_packages() {
  dpkg-query -W -f='${db:Status-Status} ${Package}\n' | awk '$1 != "not-installed" { print $2 }' | sort
}
velmorak_packages() {  # every velmorak package dpkg knows of, the -dbgsym ones too
  dpkg-query -W -f='${db:Status-Status} ${Package}\n' 2>/dev/null |
    awk '$1 != "not-installed" && $2 ~ /^velmorak(-data|-tools)?(-dbgsym)?$/ { print $2 }'
}

cleanup() {
  local rc=$?
  stop_xvfb 2>/dev/null || true
  if [ "$installed_by_us" = 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq -o DPkg::Lock::Timeout=600 $(velmorak_packages) >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
  exit "$rc"
}
trap cleanup EXIT

git -C "$root" rev-parse --git-dir >/dev/null 2>&1 || fail "$root is not a git checkout: the packages are made from git"
changelog_version() { dpkg-parsechangelog -l "$1/debian/changelog" -SVersion; }
version=$(changelog_version "$root")
upstream=${version%-*}
arch=$(dpkg --print-architecture)
app_id=org.velmorak.Velmorak
# What is packaged: HEAD with the working tree's changes to tracked files,
# as scripts/package.sh takes it by default.
commit=$(GIT_AUTHOR_DATE=$(git -C "$root" log -1 --format=%cD) GIT_COMMITTER_DATE=$(git -C "$root" log -1 --format=%cD) \
  git -C "$root" stash create)
commit=${commit:-$(git -C "$root" rev-parse HEAD)}
say "version $version (upstream $upstream), $arch, from $(git -C "$root" rev-parse --short "$commit")"

# ---------------------------------------------------------------- release.sh
# In a scratch clone with an identity of its own: the release command's
# changes are made there and nowhere else.
rel=$work/release
git clone -q --shared "$root" "$rel"
git -C "$rel" checkout -q -B release "$commit"
git -C "$rel" config user.name "Release Test"
git -C "$rel" config user.email release@velmorak.invalid
git -C "$rel" tag -a v9.8.6 -m "An earlier release"
echo "a change" >"$rel/a-change.txt"
git -C "$rel" add a-change.txt
git -C "$rel" commit -q -m "A change to release, whose subject is long enough to be wrapped onto a second line of the entry"
(cd "$rel" && bash scripts/release.sh --no-build 9.8.7) >"$work/release.log" 2>&1 ||
  { cat "$work/release.log" >&2; fail "scripts/release.sh --no-build 9.8.7 failed"; }
[ "$(changelog_version "$rel")" = 9.8.7-1 ] || fail "release.sh 9.8.7 left the changelog at $(changelog_version "$rel")"
[ "$(dpkg-parsechangelog -l "$rel/debian/changelog" -SDistribution)" = unstable ] ||
  fail "release.sh 9.8.7 wrote a changelog entry for $(dpkg-parsechangelog -l "$rel/debian/changelog" -SDistribution)"
[ "$(dpkg-parsechangelog -l "$rel/debian/changelog" -SChanges | sed -n '/^ *\*/,$p')" = \
  "$(printf '  * A change to release, whose subject is long enough to be wrapped onto a\n    second line of the entry')" ] ||
  fail "release.sh 9.8.7 did not list the commit since the last entry: $(dpkg-parsechangelog -l "$rel/debian/changelog" -SChanges)"
dpkg-parsechangelog -l "$rel/debian/changelog" -o1 -c1 -SVersion | grep -qxF "$version" ||
  fail "release.sh 9.8.7 did not keep the entry of $version below its own"
[ "$(git -C "$rel" cat-file -t v9.8.7)" = tag ] || fail "release.sh 9.8.7 made no annotated tag v9.8.7"
[ "$(git -C "$rel" rev-parse 'v9.8.7^{commit}')" = "$(git -C "$rel" rev-parse HEAD)" ] ||
  fail "v9.8.7 does not tag the commit release.sh made"
[ -z "$(git -C "$rel" status --porcelain)" ] || fail "release.sh 9.8.7 left changes uncommitted: $(git -C "$rel" status --porcelain)"
grep -q '<release version="9.8.7" date="[0-9-]*"' "$rel/dist/$app_id.metainfo.xml" ||
  fail "release.sh 9.8.7 added no release 9.8.7 to the metainfo"
[ "$(grep -c '<release version=' "$rel/dist/$app_id.metainfo.xml")" = \
  "$(( $(grep -c '<release version=' "$root/dist/$app_id.metainfo.xml") + 1 ))" ] ||
  fail "release.sh 9.8.7 did not keep the metainfo's earlier releases"
appstreamcli validate --no-net "$rel/dist/$app_id.metainfo.xml" >"$work/as.log" 2>&1 ||
  { cat "$work/as.log" >&2; fail "the metainfo release.sh wrote does not validate"; }
# A version prepared in the changelog is released as it stands, with the
# date of the release; what cannot be released is refused in one line.
git -C "$rel" tag -d v9.8.7 >/dev/null
(cd "$rel" && bash scripts/release.sh --no-build 9.8.7) >"$work/release.log" 2>&1 ||
  { cat "$work/release.log" >&2; fail "release.sh of the version at the top of the changelog failed"; }
[ "$(grep -c '^velmorak (9.8.7-1)' "$rel/debian/changelog")" = 1 ] || fail "release.sh 9.8.7 twice wrote two entries"
[ "$(grep -c '<release version="9.8.7"' "$rel/dist/$app_id.metainfo.xml")" = 1 ] || fail "release.sh 9.8.7 twice wrote two releases"
echo stray >"$rel/README.md"
refusals=(
  "9.8.8|the working tree has uncommitted changes"
  "9.8|not a version X.Y.Z"
  "1.0.0|older than"
)
for case in "${refusals[@]}"; do
  arg=${case%%|*}; want=${case#*|}
  [ "$arg" = 9.8.8 ] || git -C "$rel" checkout -q README.md
  set +e
  err=$(cd "$rel" && bash scripts/release.sh --no-build "$arg" 2>&1 >/dev/null); rc=$?
  set -e
  [ "$rc" = 1 ] && [ "$(printf '%s\n' "$err" | wc -l)" = 1 ] && printf '%s' "$err" | grep -qF "$want" ||
    fail "release.sh $arg: exit $rc, said: $err (wanted one line with '$want')"
done
set +e
err=$(cd "$rel" && bash scripts/release.sh --no-build 9.8.7 2>&1 >/dev/null); rc=$?
set -e
[ "$rc" = 1 ] && printf '%s' "$err" | grep -qF "v9.8.7 exists" || fail "release.sh of a tagged version: exit $rc, said: $err"
pass "release.sh: changelog entry, metainfo release, annotated tag; refuses a dirty tree, a bad, old or tagged version"

# ---------------------------------------------------------------- two builds
# The same commit from two clones at different paths; the second has files
# git does not track lying in its tree, which must stay out.
for side in a b/elsewhere/deeper; do
  git clone -q --shared --no-checkout "$root" "$work/$side/velmorak"
  git -C "$work/$side/velmorak" checkout -q --detach "$commit"
done
clone_b=$work/b/elsewhere/deeper/velmorak
echo "notes" >"$clone_b/my-notes.txt"
mkdir -p "$clone_b/tmpwork" && echo "object" >"$clone_b/tmpwork/scratch.o"
start=$SECONDS
(cd "$work/a/velmorak" && bash scripts/package.sh --rev "$commit") >"$work/package-a.log" 2>&1 ||
  { tail -n 40 "$work/package-a.log" >&2; fail "scripts/package.sh failed"; }
say "scripts/package.sh took $((SECONDS - start)) s ($DEB_BUILD_OPTIONS)"
# The second build also in another time zone and with another umask.
(cd "$clone_b" && umask 0077 && TZ=Etc/GMT-14 bash scripts/package.sh --rev "$commit" "$work/b/out") >"$work/package-b.log" 2>&1 ||
  { tail -n 40 "$work/package-b.log" >&2; fail "scripts/package.sh in the second clone failed"; }
dist=$work/a/velmorak/build-deb/dist
dist_b=$work/b/out/dist

expected=(
  "velmorak_$upstream.orig.tar.gz" "velmorak_$version.debian.tar.xz" "velmorak_$version.dsc"
  "velmorak_${version}_$arch.deb" "velmorak-data_${version}_all.deb" "velmorak-tools_${version}_$arch.deb"
  "velmorak-dbgsym_${version}_$arch.deb" "velmorak-tools-dbgsym_${version}_$arch.deb"
  "velmorak_${version}_$arch.buildinfo" "velmorak_${version}_$arch.changes" SHA256SUMS)
diff -u <(printf '%s\n' "${expected[@]}" | sort) <(ls "$dist" | sort) >&2 || fail "dist/ does not hold the release's files"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match dist/"
[ "$(wc -l <"$dist/SHA256SUMS")" = $(( ${#expected[@]} - 1 )) ] || fail "SHA256SUMS does not list every other file of dist/"
# The .changes is of the source and of every package.
for f in "${expected[@]}"; do
  case $f in *.changes|SHA256SUMS) continue ;; esac
  grep -qE " $f\$" "$dist/velmorak_${version}_$arch.changes" || fail "the .changes does not list $f"
done
pass "dist/: ${expected[*]}"

# The tarball: git archive, the tracked files only, the packaging left out.
tar -tzf "$dist/velmorak_$upstream.orig.tar.gz" | grep -v '/$' | sed "s|^velmorak-$upstream/||" | sort >"$work/tarball.list"
git -C "$root" ls-tree -r --name-only "$commit" | grep -v '^debian/' | cat - <(printf 'debian/changelog\ndebian/copyright\n') |
  sort >"$work/tracked.list"
diff -u "$work/tracked.list" "$work/tarball.list" >&2 || fail "the tarball holds other files than those git tracks"
pass "the tarball holds the tracked files, and of debian/ only the changelog and the copyright file"

# Reproducible: the same bytes from both clones (the .buildinfo and .changes
# name the build's environment and may differ).
for f in "${expected[@]}"; do
  case $f in *.buildinfo|*.changes|SHA256SUMS) continue ;; esac
  cmp -s "$dist/$f" "$dist_b/$f" || fail "$f differs between the builds in $work/a and $work/b/elsewhere/deeper"
done
grep -qx " SOURCE_DATE_EPOCH=\"$(date -d "$(dpkg-parsechangelog -l "$root/debian/changelog" -SDate)" +%s)\"" \
  "$dist/velmorak_${version}_$arch.buildinfo" ||
  fail "the build's SOURCE_DATE_EPOCH is not the date of debian/changelog"
pass "two clones at different paths build the same tarball, source package and .debs, byte for byte"

# ---------------------------------------------------------------- the packages
debs=()
declare -A deb_of
for package in $packages; do
  a=$arch
  [ "$package" = velmorak-data ] && a=all
  deb_of[$package]=$dist/${package}_${version}_$a.deb
  debs+=("${deb_of[$package]}")
done
field() { dpkg-deb -f "${deb_of[$1]}" "$2"; }
depends_names() { field "$1" Depends | tr ',|' '\n\n' | awk '{ print $1 }'; }
for package in $packages; do
  [ "$(field "$package" Version)" = "$version" ] || fail "$package: version $(field "$package" Version), changelog $version"
done
got=$(for p in $packages; do m=$(field "$p" Multi-Arch); echo "$(field "$p" Architecture)/$(field "$p" Section)/${m:-no}"; done |
  tr '\n' ' ')
[ "$got" = "$arch/games/no all/games/foreign $arch/graphics/no " ] ||
  fail "architectures/sections/multi-arch of the game, data and tools: $got"
# The game's library dependencies found by dpkg-shlibdeps; SDL 1.2 by
# sdl12-compat first; its data at the very same version;
# no assimp, which only rvconvert uses; the tools suggested.
game_depends=$(field velmorak Depends)
for lib in libc6 libstdc++6 libsdl-image1.2 libsdl-ttf2.0-0 libpng16-16 libgl1 libglu1-mesa velmorak-data; do
  depends_names velmorak | grep -qxF "$lib" || fail "velmorak's Depends lacks $lib: $game_depends"
done
printf '%s' "$game_depends" | grep -qF "velmorak-data (= $version)" ||
  fail "velmorak depends on another version of its data: $game_depends"
# sdl12-compat before any library that depends on SDL 1.2, or apt picks the
# classic one for that library first.
for package in velmorak velmorak-tools; do
  first_sdl=$(field "$package" Depends | tr ',' '\n' | sed 's/^ *//' | grep -n 'sdl' | head -n1)
  [ "${first_sdl#*:}" = "libsdl1.2-compat-shim | libsdl1.2debian (>= 1.2.15)" ] ||
    fail "$package does not prefer sdl12-compat before the other SDL libraries: $(field "$package" Depends)"
done
! depends_names velmorak | grep -q '^libassimp' || fail "velmorak depends on assimp: $game_depends"
[ "$(field velmorak Suggests)" = velmorak-tools ] || fail "velmorak suggests '$(field velmorak Suggests)'"
[ "$(field velmorak-data Depends)" = fonts-cherrybomb ] || fail "velmorak-data's Depends: $(field velmorak-data Depends)"
depends_names velmorak-tools | grep -q '^libassimp' ||
  fail "velmorak-tools' Depends lacks assimp: $(field velmorak-tools Depends)"
for package in velmorak velmorak-tools; do
  dbg=$dist/${package}-dbgsym_${version}_$arch.deb
  dpkg-deb -c "$dbg" >"$work/dbgsym.list"
  grep -q '/usr/lib/debug/.build-id/.*\.debug$' "$work/dbgsym.list" || fail "$(basename "$dbg") holds no debug symbols"
done
pass "packages; velmorak Depends: $game_depends"

# What the packages hold between them, each file in its own package.
unpacked=$work/unpacked
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$unpacked"; done
deb_files() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }'; }
declare -A files_of=(
  [velmorak]='^usr/(games/velmorak|lib/games/velmorak/velmorak|share/(applications/[^/]+\.desktop|metainfo/[^/]+\.xml|icons/hicolor/[0-9]+x[0-9]+/apps/velmorak\.png|man/man6/velmorak\.6\.gz))$'
  [velmorak-data]='^usr/share/games/velmorak/((mesh|images)/[^/]+|data/WAR2\.TTF)$'
  [velmorak-tools]='^usr/(bin/rv(info|view|convert)|share/man/man1/rv(info|view|convert)\.1\.gz)$')
for package in $packages; do
  wrong=$(deb_files "${deb_of[$package]}" | grep -Ev "^usr/share/doc/$package/(copyright|changelog\.Debian\.gz)\$" |
    grep -Ev "${files_of[$package]}" || true)
  [ -z "$wrong" ] || fail "$package holds files it should not: $wrong"
done
required=(
  usr/games/velmorak usr/lib/games/velmorak/velmorak usr/bin/rvinfo usr/bin/rvview usr/bin/rvconvert
  usr/share/applications/$app_id.desktop usr/share/metainfo/$app_id.metainfo.xml
  usr/share/man/man6/velmorak.6.gz usr/share/man/man1/{rvinfo,rvview,rvconvert}.1.gz
  usr/share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/velmorak.png)
# The game's meshes and pictures, from the one list of its asset files (the
# font is checked on its own).
assets=$(bash "$root/scripts/asset-files.sh")
for f in $assets; do
  case $f in mesh/* | images/*) required+=("usr/share/games/velmorak/$f") ;; esac
done
for f in "${required[@]}"; do
  [ -f "$unpacked/$f" ] && [ -s "$unpacked/$f" ] || fail "the packages lack /$f"
done
leaks=$(grep -rIlF -e "$work" -e "$root" "$unpacked" || true)
[ -z "$leaks" ] || fail "packaged files name the source or build tree: $leaks"
pass "the packages hold the game, the tools, the assets and the desktop files, each in its place"

# The font is Debian's: a relative link to the file of fonts-cherrybomb.
target=$(readlink "$unpacked/usr/share/games/velmorak/data/WAR2.TTF") || fail "data/WAR2.TTF is not a link"
[ "$(realpath -m "/usr/share/games/velmorak/data/$target")" = /usr/share/fonts/opentype/cherrybomb/CherryBomb-Regular.otf ] &&
  [ "${target#/}" = "$target" ] || fail "data/WAR2.TTF -> $target, not a relative link to fonts-cherrybomb's font"
# Each package's copyright file is debian/copyright: the code and art under
# Expat, the metainfo under CC0, the font's licence named.
for package in $packages; do
  copyright=$unpacked/usr/share/doc/$package/copyright
  cmp -s "$copyright" "$root/debian/copyright" || fail "$package's copyright file is not debian/copyright"
done
grep -qx 'License: Expat' "$root/debian/copyright" && grep -qx 'License: CC0-1.0' "$root/debian/copyright" &&
  grep -qx 'License: OFL-1.1' "$root/debian/copyright" || fail "debian/copyright lacks the Expat, CC0-1.0 or OFL-1.1 licence"
pass "data/WAR2.TTF -> $target; copyright files"

# The launcher enters the installed data folder and starts the installed game.
launcher=$unpacked/usr/games/velmorak
grep -qx 'data="/usr/share/games/velmorak"' "$launcher" || fail "the launcher does not use /usr/share/games/velmorak"
grep -qx 'game="/usr/lib/games/velmorak/velmorak"' "$launcher" || fail "the launcher does not start /usr/lib/games/velmorak/velmorak"
! grep -q '@[A-Za-z_]*@' "$launcher" || fail "the launcher keeps template placeholders"
grep -q '^character_files="mesh/[^ "]*[.]rvm mesh/[^ "]*[.]rva' "$launcher" ||
  fail "the launcher names no character mesh and clips"
[ "$("$launcher" --version)" = "velmorak $upstream" ] || fail "velmorak --version says '$("$launcher" --version)'"
"$launcher" --help | grep -q '^Usage: velmorak' || fail "velmorak --help shows no usage"
set +e
err=$("$launcher" --fullscreen 2>&1 >/dev/null); rc=$?
set -e
[ "$rc" = 2 ] && [ "$(printf '%s\n' "$err" | wc -l)" = 1 ] || fail "velmorak --fullscreen: exit $rc, said: $err"
if [ ! -e /usr/share/games/velmorak ]; then
  # Unpacked only, its data folder is not there yet.
  set +e
  err=$("$launcher" 2>&1 >/dev/null); rc=$?
  set -e
  [ "$rc" = 1 ] && [ "$(printf '%s\n' "$err" | wc -l)" = 1 ] && printf '%s' "$err" | grep -qF /usr/share/games/velmorak ||
    fail "launcher without its data folder: exit $rc, said: $err"
fi
pass "launcher: paths, --version, --help, a usage error, one line without its data folder"

# Desktop entry and AppStream metadata.
desktop=$unpacked/usr/share/applications/$app_id.desktop
metainfo=$unpacked/usr/share/metainfo/$app_id.metainfo.xml
out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ] || fail "desktop-file-validate: $out"
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Exec)/$(entry Icon)/$(entry Categories)" = 'velmorak/velmorak/Game;ArcadeGame;' ] ||
  fail "desktop entry Exec/Icon/Categories: $(entry Exec)/$(entry Icon)/$(entry Categories)"
appstreamcli validate-tree --no-net --explain "$unpacked" >"$work/as.log" 2>&1 ||
  { cat "$work/as.log" >&2; fail "appstreamcli validate-tree"; }
newest=$(python3 -c 'import sys, xml.etree.ElementTree as ET
rel = ET.parse(sys.argv[1]).getroot().findall("./releases/release")
print(rel[0].get("version") if rel else "")' "$metainfo")
[ "$newest" = "$upstream" ] || fail "metainfo's newest release is '$newest', the changelog's $upstream"
pass "desktop entry and metainfo validate; newest release is $upstream"

# Manual pages: filled in, at the version, naming the installed folders.
for page in usr/share/man/man6/velmorak.6.gz usr/share/man/man1/{rvinfo,rvview,rvconvert}.1.gz; do
  ! zgrep -q '@[A-Z_]*@' "$unpacked/$page" || fail "$page keeps template placeholders"
  zgrep -qF "Velmorak $upstream" "$unpacked/$page" || fail "$page does not carry version $upstream"
done
zgrep -qF /usr/share/games/velmorak "$unpacked/usr/share/man/man6/velmorak.6.gz" &&
  zgrep -qF .local/share/velmorak "$unpacked/usr/share/man/man6/velmorak.6.gz" ||
  fail "velmorak(6) does not name the installed data folder and a player's folder"
pass "manual pages"

# `cmake --install` of the build installs the packages' files; another prefix
# at install time moves every path it names.
[ -x "$build/velmorak" ] || "$root/scripts/build.sh" "$build" >"$work/build.log" 2>&1 ||
  { tail -n 30 "$work/build.log" >&2; fail "could not build $build"; }
DESTDIR=$work/dest cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install into DESTDIR failed"; }
(cd "$work/dest" && find . ! -type d | sed 's|^\./||' | grep -v '^usr/share/doc/' | sort) >"$work/dest.list"
for deb in "${debs[@]}"; do deb_files "$deb"; done | grep -v '^usr/share/doc/' | sort >"$work/deb.list"
diff -u "$work/dest.list" "$work/deb.list" >&2 || fail "cmake --install and the packages hold different files"
for package in $packages; do
  [ -f "$work/dest/usr/share/doc/$package/copyright" ] && [ -f "$work/dest/usr/share/doc/$package/changelog.gz" ] ||
    fail "cmake --install gives $package no copyright file or changelog"
done
DESTDIR=$work/opt cmake --install "$build" --prefix /opt/velmorak >"$work/install-opt.log" 2>&1 ||
  { cat "$work/install-opt.log" >&2; fail "cmake --install --prefix /opt/velmorak failed"; }
grep -qx 'data="/opt/velmorak/share/games/velmorak"' "$work/opt/opt/velmorak/games/velmorak" &&
  grep -qx 'game="/opt/velmorak/lib/games/velmorak/velmorak"' "$work/opt/opt/velmorak/games/velmorak" &&
  zgrep -qF /opt/velmorak/share/games/velmorak "$work/opt/opt/velmorak/share/man/man6/velmorak.6.gz" ||
  fail "the launcher or velmorak(6) installed under /opt/velmorak names other paths"
rm -rf "$work/dest" "$work/opt"
pass "cmake --install holds the packages' files; an install-time prefix moves every path"

# lintian, pedantic, on the source and every package: no error and no
# warning; what else it says is shown.
lintian --pedantic --tag-display-limit 0 "$dist/velmorak_${version}_$arch.changes" >"$work/lintian.log" 2>&1 || true
grep -v '^running with root privileges' "$work/lintian.log" | sed 's/^/package:   lintian: /' || true
! grep -Eq '^[EW]: ' "$work/lintian.log" || fail "lintian reports errors or warnings"
pass "lintian --pedantic on the .changes: no error, no warning"

# ---------------------------------------------------------------- apt
if [ "$(id -u)" != 0 ]; then
  say "not root: apt-get install of the packages and the installed game not tried"
  exit 0
fi
[ -z "$(velmorak_packages)" ] || fail "$(velmorak_packages | tr '\n' ' ')installed already; remove them before this suite replaces them"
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
pass "apt-get install the game and its data, without the tools"

# The installed game, played through its launcher from /tmp under Xvfb as a
# player would.
play_installed() {  # WHAT [SDL_DIR [-k CASE]...]
  local log=$work/play.log
  (cd "$root/tests/e2e" && env PATH="$player_path" VELMORAK_GAME=velmorak VELMORAK_SDL_DIR="${2:-}" \
      VELMORAK_BUILD_DIR="$build" VELMORAK_E2E_ARTIFACTS="$build/package" PYTHONDONTWRITEBYTECODE=1 \
      /usr/bin/python3 -m unittest -v "${@:3}" installed_game) >"$log" 2>&1 ||
    { cat "$log" >&2; fail "the installed game on $1 (artefacts in $build/package/)"; }
  grep -ho '[a-z-]*: SDL 1.2 from .*' "$log" | sort -u | sed 's/^/package:   /' || true
}
play_installed "the system's SDL 1.2, without the tools" "" -k menu_from_any_folder -k a_players_character_shows
pass "installed game without the tools: menu from /tmp, a player's texture"

# The autopkgtest, on this machine: it installs the packages of the .changes
# and the tests' dependencies (the tools among them) and plays every case.
autopkgtest --no-built-binaries "$dist/velmorak_${version}_$arch.changes" --output-dir "$work/autopkgtest" -- null \
  >"$work/autopkgtest.log" 2>&1 || { tail -n 60 "$work/autopkgtest.log" >&2; fail "autopkgtest failed"; }
sed -n 's/^installed-game *\(PASS\|FAIL\|SKIP\).*/&/p' "$work/autopkgtest/summary" | sed 's/^/package:   autopkgtest: /'
grep -qE '^installed-game +PASS' "$work/autopkgtest/summary" || fail "autopkgtest: $(cat "$work/autopkgtest/summary")"
grep -ho '[a-z-]*: SDL 1.2 from .*' "$work/autopkgtest/installed-game-stdout" | sort -u | sed 's/^/package:   /' || true
sdl=$(dpkg-query -W -f='${Package} ${Version}' libsdl1.2-compat-shim 2>/dev/null ||
      dpkg-query -W -f='${Package} ${Version}' libsdl1.2debian)
pass "autopkgtest (null): installed-game PASS on the system's SDL 1.2 ($sdl)"

# Debian's classic SDL 1.2 (libsdl1.2debian, which the Depends also allows),
# unpacked into a scratch folder so that the system keeps its own.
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
pass "installed game on the classic SDL 1.2 ($(basename "$classic_deb" .deb)): every case"

# Playing with the player's own files leaves the installed files as they were.
out=$(dpkg -V $packages 2>&1) && [ -z "$out" ] || fail "dpkg -V finds installed files changed: $out"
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
[ "$(rvconvert --version)" = "rvconvert $upstream" ] || fail "rvconvert --version says '$(rvconvert --version)'"
out=$(dpkg -V $packages 2>&1) && [ -z "$out" ] || fail "dpkg -V finds installed files changed: $out"
pass "installed tools: rvview draws the saucer, rvinfo finds no problem, rvconvert $upstream"

# ---------------------------------------------------------------- purge
ours=$(velmorak_packages)
apt-get purge -y -qq -o DPkg::Lock::Timeout=600 $ours >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get purge $ours"; }
installed_by_us=0
[ -z "$(velmorak_packages)" ] || fail "$(velmorak_packages | tr '\n' ' ')still known to dpkg after the purge"
for f in /usr/games/velmorak /usr/bin/rvinfo /usr/lib/games/velmorak /usr/share/games/velmorak \
         /usr/share/applications/$app_id.desktop /usr/share/doc/velmorak; do
  [ ! -e "$f" ] || fail "$f is left after the purge"
done
# Dependencies that apt brought in for the packages and their tests go too.
extra=$(comm -13 <(printf '%s\n' "$packages_before") <(installed_packages))
if [ -n "$extra" ]; then
  apt-get purge -y -qq -o DPkg::Lock::Timeout=600 $extra >/dev/null 2>&1 || fail "could not purge $extra"
fi
[ -z "$(comm -13 <(printf '%s\n' "$packages_before") <(installed_packages))" ] || fail "packages left behind: $extra"
pass "apt-get purge leaves the machine with the packages it had ($(echo $ours))"
say "all packaging checks passed"
