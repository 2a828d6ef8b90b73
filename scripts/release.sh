#!/usr/bin/env bash
# scripts/release.sh [--no-build] [--no-web] VERSION
# Releases Velmorak VERSION (X.Y.Z) from a clean working tree:
#
#   1. debian/changelog: a new entry VERSION-1 for unstable, listing the
#      commits since the last release tag (or the newest entry); or, when the newest entry is
#      VERSION already (written beforehand), that entry dated now.
#   2. The metainfo (dist/org.velmorak.Velmorak.metainfo.xml): a <release>
#      of VERSION dated today, or the date of the one already there.
#   3. Those changes committed ("Release VERSION"), and the annotated tag
#      vVERSION on that commit.
#   4. Unless --no-build: scripts/package.sh --rev vVERSION, whose outputs
#      land in build-deb/dist/; and, unless --no-web, the browser build
#      (scripts/web.sh --build-only) whose build-web/velmorak-web-VERSION.zip
#      joins them, with SHA256SUMS written again.
#
# It pushes nothing: `git push origin vVERSION` (and the branch) publishes.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=1
web=1
version=
for arg in "$@"; do
  case $arg in
    --no-build) build=0 ;;
    --no-web) web=0 ;;
    -*) echo "release.sh: unknown option $arg (usage: release.sh [--no-build] [--no-web] VERSION)" >&2; exit 2 ;;
    *) [ -z "$version" ] || { echo "release.sh: one VERSION only (usage: release.sh [--no-build] [--no-web] VERSION)" >&2; exit 2; }
       version=$arg ;;
  esac
done
[ -n "$version" ] || { echo "usage: release.sh [--no-build] [--no-web] VERSION" >&2; exit 2; }
export LC_ALL=C.UTF-8
cd "$root"

say() { echo "release.sh: $*"; }
die() { echo "release.sh: $*" >&2; exit 1; }

changelog=debian/changelog
metainfo=dist/org.velmorak.Velmorak.metainfo.xml

[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || die "$version is not a version X.Y.Z"
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
  die "the working tree has uncommitted changes: commit or stash them first"
! git rev-parse --verify --quiet "refs/tags/v$version" >/dev/null || die "tag v$version exists already"
newest=$(dpkg-parsechangelog -l "$changelog" -SVersion)
newest_upstream=${newest%-*}
if dpkg --compare-versions "$version" lt "$newest_upstream"; then
  die "$version is older than $newest_upstream, the newest version in $changelog"
fi

now=$(date -R)
today=$(date -u +%Y-%m-%d)
maintainer=$(dpkg-parsechangelog -l "$changelog" -SMaintainer)

if [ "$version" = "$newest_upstream" ]; then
  # The entry written beforehand: released as it stands, dated now.
  say "$changelog: the entry of $newest, dated $now"
  awk -v stamp=" -- $maintainer  $now" -v dist="unstable" '
    !head && /^velmorak / { sub(/\) [^;]*;/, ") " dist ";"); head = 1 }
    !signed && /^ -- / { print stamp; signed = 1; next }
    { print }' "$changelog" >"$changelog.new"
else
  # The commits since the last release, one item each.
  # The commits since the last release tag, or without one since the newest
  # entry's date.
  last=$(git describe --tags --abbrev=0 --match 'v[0-9]*' 2>/dev/null || true)
  if [ -n "$last" ]; then
    range=("$last..HEAD"); since=$last
  else
    since=$(dpkg-parsechangelog -l "$changelog" -SDate)
    range=(--since="$since" HEAD)
  fi
  [ "$(git rev-list --no-merges --count "${range[@]}")" -gt 0 ] || die "no commits since $since to release"
  say "$changelog: a new entry $version-1 with the commits since $since"
  {
    echo "velmorak ($version-1) unstable; urgency=medium"
    echo
    git log --no-merges --reverse --format=%s "${range[@]}" | while IFS= read -r subject; do
      printf '%s\n' "$subject" | fold -s -w 72 | sed -e 's/ *$//' -e '1s/^/  * /' -e '1!s/^/    /'
    done
    echo
    echo " -- $maintainer  $now"
    echo
    cat "$changelog"
  } >"$changelog.new"
fi
mv "$changelog.new" "$changelog"
[ "$(dpkg-parsechangelog -l "$changelog" -SVersion)" = "$version-1" ] || die "$changelog: could not write the entry of $version"

# The metainfo's releases, newest first.
python3 - "$metainfo" "$version" "$today" <<'EOF'
import re, sys
path, version, today = sys.argv[1:]
text = open(path, encoding="utf-8").read()
mine = re.compile(r'<release version="%s" date="[^"]*"' % re.escape(version))
if mine.search(text):
    text = mine.sub('<release version="%s" date="%s"' % (version, today), text, count=1)
else:
    entry = ('    <release version="%s" date="%s">\n'
             '      <description>\n'
             '        <p>Velmorak %s: see the changelog in /usr/share/doc/velmorak.</p>\n'
             '      </description>\n'
             '    </release>\n') % (version, today, version)
    if "  <releases>\n" not in text:
        sys.exit("release.sh: %s has no <releases>" % path)
    text = text.replace("  <releases>\n", "  <releases>\n" + entry, 1)
open(path, "w", encoding="utf-8").write(text)
EOF

git add "$changelog" "$metainfo"
git diff --cached --quiet || git commit -q -m "Release $version"
git tag -a "v$version" -m "Velmorak $version"
say "tagged v$version on $(git rev-parse --short HEAD)"

[ "$build" = 1 ] || exit 0
bash "$root/scripts/package.sh" --rev "v$version"
dist=$root/build-deb/dist
if [ "$web" = 1 ] && [ -f "$root/scripts/web.sh" ]; then
  zip=$root/build-web/velmorak-web-$version.zip
  rm -f "$zip"
  bash "$root/scripts/web.sh" --build-only
  if [ -f "$zip" ]; then
    cp "$zip" "$dist/"
    (cd "$dist" && rm -f SHA256SUMS && sha256sum -- * >SHA256SUMS)
    say "with $(basename "$zip")"
  else
    say "the browser build wrote no $(basename "$zip"); dist/ has none"
  fi
fi
say "release $version in $dist"
