#!/usr/bin/env bash
# Soak run: 50 matches in a row on the real game under its own Xvfb, each
# from the menu through the countdown to a lost match (the character stands
# still) and its final sequence, back to the menu; then "Quit".
#
#   scripts/soak.sh [BUILD_DIR]          resident memory sampled at every return
#                                        to the menu (default build/)
#   scripts/soak.sh --lsan [BUILD_DIR]   the same under LeakSanitizer, with an
#                                        AddressSanitizer build (default
#                                        build-asan/); its report at exit is
#                                        read for leaks from the game's own code
#
# The first match loads the meshes, animations and textures into caches that
# live until the end of the process; the growth that counts is what comes
# after it. Fails if the resident memory keeps growing in the second half of
# the run (more than 32 KB per match on its least-squares line, and by more
# than the 512 KB step in which the allocator takes memory: the first steps
# level off, and a short run cannot tell a small leak from one step, so runs
# of fewer than 20 matches are not judged), if a match does not run, or if
# LeakSanitizer reports a leak allocated by the game. The memory is that of
# the game's own process, the launcher's child. Prints the matches played,
# the keys sent and the resident memory after each match; a failed soak keeps
# its screenshots, logs and notes (each key sent, with its time) and names
# the folder.
# About eight seconds per match; MATCHES=n shortens it (the test command runs
# ten, scripts/test.d/40-soak.sh).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mode=rss
if [ "${1:-}" = "--lsan" ]; then
  mode=lsan
  shift
fi
default=$root/build
[ "$mode" = lsan ] && default=$root/build-asan
build=${1:-$default}
if [ ! -x "$build/velmorak-run" ]; then
  if [ "$mode" = lsan ]; then
    "$root/scripts/build.sh" "$build" -DVELMORAK_SANITIZE=ON -DVELMORAK_BENCH=OFF >/dev/null
  else
    "$root/scripts/build.sh" "$build" >/dev/null
  fi
fi
build=$(cd "$build" && pwd)

work=$(mktemp -d /tmp/velmorak-soak.XXXXXX)
# Leaks inside the platform's libraries (Mesa, LLVM, X11, SDL, fonts) are
# not the game's; every leak with a frame of its own is reported.
cat >"$work/lsan.supp" <<'SUPP'
leak:libLLVM
leak:swrast_dri
leak:libgallium
leak:libGLX_mesa
leak:libGLX
leak:libGL.so
leak:libX11
leak:libxcb
leak:libSDL2
leak:libSDL-1.2
leak:libfontconfig
leak:libfreetype
leak:libdbus
SUPP

export VELMORAK_BUILD_DIR=$build VELMORAK_E2E_ARTIFACTS=$work/artifacts PYTHONDONTWRITEBYTECODE=1
export SOAK_MODE=$mode SOAK_MATCHES=${MATCHES:-50}
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
# The exit code stays the game's; the leak report is judged below.
export LSAN_OPTIONS=suppressions=$work/lsan.supp:print_suppressions=0:exitcode=0
export SOAK_SOURCES=$root
# SDL logs each key and window event it takes from the X server on standard
# error: with the harness's notes of every key sent, the artefacts of a
# failed soak show where a key went.
export SDL_EVENT_LOGGING=1
# The session's artefacts are written in every run and removed with the
# scratch folder when the soak passes.
export VELMORAK_E2E_KEEP=1
# Sanitizers slow every frame down; every wait is more patient for them.
[ "$mode" = lsan ] && export VELMORAK_E2E_PATIENCE=4

status=0
/usr/bin/python3 - "$root/tests/e2e" <<'EOF' || status=$?
import os
import re
import sys
import time

sys.path.insert(0, sys.argv[1])
import screens
from game_process import game_pid
from harness import Session

mode = os.environ["SOAK_MODE"]
matches = int(os.environ["SOAK_MATCHES"])


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


samples = []  # (match, resident KB) at each return to the menu
keys = 0
unseen = 0  # countdowns the harness did not see
began = time.monotonic()
with Session(f"soak-{mode}") as s:
    def press(*names):
        global keys
        keys += len(names)
        s.key(*names)

    s.wait_picture(screens.is_menu, "the menu")
    game = game_pid(s)
    start_kb = rss_kb(game)
    for m in range(1, matches + 1):
        sent = time.monotonic()
        press("Return")
        # The countdown shows for 3.5 s; a harness held up that long misses
        # it while the match is played all the same. Its outcome line, kept
        # however late it is read, tells that apart from a key the game did
        # not take.
        def started(img):
            return screens.is_countdown(img) or any(l == "SpaceShips win" for _, l in s.lines(since=sent))

        shown = s.wait_picture(started, f"the countdown of match {m} or its outcome", timeout=60)
        if not screens.is_countdown(shown):
            unseen += 1
            s.note(f"match {m}: its countdown was not seen, its outcome came")
        t_out, _ = s.wait_line(r"^SpaceShips win$", timeout=120, since=sent)
        s.wait_picture(screens.is_menu, f"the menu after match {m}", timeout=60)
        samples.append((m, rss_kb(game)))
        print(f"match {m:3d}: resident {samples[-1][1] / 1024.0:7.1f} MB", flush=True)
    outcomes = [l for _, l in s.lines() if l == "SpaceShips win"]
    press("Down", "Return")
    rc = s.wait_exit(timeout=120)
    err = [l for _, l in s.lines("err")]

failed = []
if len(outcomes) != matches:
    failed.append(f"{len(outcomes)} outcome lines for {matches} matches")
if rc != 0:
    failed.append(f"exit code {rc}")

print(f"{len(outcomes)} matches played of {matches} in {time.monotonic() - began:.0f} s, {keys} keys sent, "
      f"{matches - unseen} countdowns seen")
print(f"resident memory: {start_kb / 1024.0:.1f} MB in the first menu, "
      f"{samples[0][1] / 1024.0:.1f} MB after match 1 (caches filled), "
      f"{samples[-1][1] / 1024.0:.1f} MB after match {matches}")
later = samples[1:]
if len(later) >= 2:
    n = len(later)
    mx = sum(m for m, _ in later) / n
    my = sum(k for _, k in later) / n
    slope = sum((m - mx) * (k - my) for m, k in later) / sum((m - mx) ** 2 for m, _ in later)
    print(f"growth after match 1: {(later[-1][1] - samples[0][1]):+d} KB in total, "
          f"{slope:+.1f} KB per match (least squares, matches 2 to {matches})")
    half = samples[len(samples) // 2:]
    if len(half) < 10:
        print("too few matches to judge the growth (20 or more are needed)")
    else:
        hx = sum(m for m, _ in half) / len(half)
        hy = sum(k for _, k in half) / len(half)
        late = sum((m - hx) * (k - hy) for m, k in half) / sum((m - hx) ** 2 for m, _ in half)
        grown = half[-1][1] - half[0][1]
        print(f"second half (matches {half[0][0]} to {matches}): {grown:+d} KB, {late:+.1f} KB per match")
        # Under AddressSanitizer the allocator's quarantine makes the resident
        # memory wander; there the leak report is what counts.
        if late > 32 and grown > 512 and mode == "rss":
            failed.append(f"resident memory grows by {late:.1f} KB per match in the second half")

if mode == "lsan":
    summary = [l for l in err if "SUMMARY: AddressSanitizer" in l or "SUMMARY: LeakSanitizer" in l]
    print("LeakSanitizer: " + (summary[0] if summary else "no leaks reported"))
    # One block per leak: its headline, then its stack. A leak is the game's
    # if a frame lies in its sources or its binary; the rest come from
    # libraries (some already unloaded at exit, so their frames are unknown).
    blocks, block = [], None
    for line in err:
        if line.startswith(("Direct leak", "Indirect leak")):
            block = [line]
            blocks.append(block)
        elif block is not None and line.startswith("    #"):
            block.append(line)
        else:
            block = None
    sources = os.environ["SOAK_SOURCES"] + "/"
    own = [b for b in blocks if any(sources in f or "/velmorak+0x" in f for f in b[1:])]
    print(f"leaks: {len(own)} from the game's code, {len(blocks) - len(own)} from libraries")
    for b in own:
        print("\n".join(b))
    if own:
        failed.append(f"LeakSanitizer reported {len(own)} leaks from the game's code")

if failed:
    print("soak: FAIL: " + "; ".join(failed))
    sys.exit(1)
print("soak: ok")
EOF
if [ "$status" -eq 0 ]; then
  rm -rf "$work"
else
  echo "soak: screenshots, logs and notes kept in $work/artifacts" >&2
fi
exit "$status"
