#!/usr/bin/env bash
# scripts/package.sh [--rev REV] [OUT_DIR]
# Builds the Debian source package and the packages velmorak, velmorak-data
# and velmorak-tools (with their -dbgsym debug packages) as Debian builds
# them, and leaves every output in OUT_DIR/dist/ (default build-deb/dist/):
#
#   velmorak_UPSTREAM.orig.tar.gz      git archive of the sources, as velmorak-UPSTREAM/
#                                      (of debian/ only the changelog and the copyright file)
#   velmorak_VERSION.debian.tar.xz     debian/, the packaging
#   velmorak_VERSION.dsc               the source package
#   *.deb, *.ddeb                      the packages and their debug symbols
#   velmorak_VERSION_ARCH.buildinfo    what they were built with
#   velmorak_VERSION_ARCH.changes      all of the above, for an upload
#   SHA256SUMS
#
# The sources are the files git tracks, nothing else: those of REV (a tag, as
# scripts/release.sh passes), or by default those of HEAD with the working
# tree's changes to them. The tarball is made the same way every time (git
# archive dates each file with the commit's time), and SOURCE_DATE_EPOCH comes
# from debian/changelog, so that two builds give the same bytes.
#
# The build dependencies (debian/control) are installed with apt-get build-dep
# when missing, as root; DEB_BUILD_OPTIONS passes on (e.g. parallel=8).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rev=
while [ $# -gt 0 ]; do
  case $1 in
    --rev) [ $# -ge 2 ] || { echo "package.sh: --rev needs a revision" >&2; exit 2; }; rev=$2; shift 2 ;;
    --rev=*) rev=${1#--rev=}; shift ;;
    -*) echo "package.sh: unknown option $1 (usage: package.sh [--rev REV] [OUT_DIR])" >&2; exit 2 ;;
    *) break ;;
  esac
done
out=$(realpath -m "${1:-$root/build-deb}")
export LC_ALL=C.UTF-8

say() { echo "package.sh: $*"; }
die() { echo "package.sh: $*" >&2; exit 1; }

for tool in git dpkg-buildpackage dpkg-parsechangelog; do
  command -v "$tool" >/dev/null ||
    die "$tool not found: install git and dpkg-dev (scripts/setup.sh does)"
done
git -C "$root" rev-parse --git-dir >/dev/null 2>&1 ||
  die "$root is not a git checkout: the upstream tarball is git archive of it (in an unpacked source package, run dpkg-buildpackage)"

# The commit to export. Without --rev: HEAD, or a commit of the working tree's
# tracked files dated as HEAD, so that the same files give the same tarball.
if [ -n "$rev" ]; then
  commit=$(git -C "$root" rev-parse --verify --quiet "$rev^{commit}") || die "$rev names no commit"
else
  date=$(git -C "$root" log -1 --format=%cD HEAD)
  commit=$(GIT_AUTHOR_DATE=$date GIT_COMMITTER_DATE=$date git -C "$root" stash create)
  if [ -n "$commit" ]; then
    say "packaging HEAD with the working tree's changes to tracked files"
  else
    commit=$(git -C "$root" rev-parse HEAD)
  fi
fi

changelog=$(git -C "$root" show "$commit:debian/changelog") || die "$commit has no debian/changelog"
version=$(printf '%s\n' "$changelog" | dpkg-parsechangelog -l- -SVersion)
case $version in
  *-*) upstream=${version%-*} ;;
  *) die "debian/changelog: version $version has no Debian revision (the source format is 3.0 (quilt))" ;;
esac
arch=$(dpkg --print-architecture)

work=$out/work
dist=$out/dist
rm -rf "$work" "$dist"
mkdir -p "$work" "$dist"
tarball=$work/velmorak_$upstream.orig.tar.gz
git -C "$root" archive --format=tar --prefix="velmorak-$upstream/" "$commit" | gzip -9n >"$tarball"
tree=$work/velmorak-$upstream
tar -xzf "$tarball" -C "$work"
# The tarball leaves out the packaging (.gitattributes); the tree gets all of debian/.
# A tree has no date of its own: its files get the commit's, as the tarball's do.
git -C "$root" archive --format=tar --prefix=debian/ "$commit:debian" | tar -xf - -C "$tree"
find "$tree/debian" -exec touch -h -d "@$(git -C "$root" log -1 --format=%ct "$commit")" {} +
say "velmorak $version from $(git -C "$root" rev-parse --short "$commit"), in $tree"

if ! (cd "$tree" && dpkg-checkbuilddeps) 2>"$work/builddeps.log"; then
  [ "$(id -u)" = 0 ] || die "$(sed 's/^dpkg-checkbuilddeps: error: //' "$work/builddeps.log"): run sudo apt-get build-dep $tree"
  say "installing the build dependencies"
  DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -qq -o DPkg::Lock::Timeout=600 "$tree" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; die "apt-get build-dep $tree failed"; }
fi

say "dpkg-buildpackage -us -uc (log in $work/build.log)"
(cd "$tree" && dpkg-buildpackage -us -uc) >"$work/build.log" 2>&1 ||
  { tail -n 40 "$work/build.log" >&2; die "dpkg-buildpackage failed (log in $work/build.log)"; }

changes=$work/velmorak_${version}_$arch.changes
[ -f "$changes" ] || die "dpkg-buildpackage wrote no $(basename "$changes")"
# Everything the .changes lists, and the .changes itself.
files=$(awk '/^Files:/ { on = 1; next } /^[^ ]/ { on = 0 } on { print $5 }' "$changes")
for f in $files "$(basename "$changes")"; do
  mv "$work/$f" "$dist/"
done
(cd "$dist" && sha256sum -- * >SHA256SUMS)
rm -rf "$tree"
say "built in $dist:"
(cd "$dist" && ls -1 | sed 's/^/  /')
