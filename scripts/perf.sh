#!/usr/bin/env bash
# Prints the game's figures on this machine, measured on the real binary
# under its own Xvfb with Mesa's llvmpipe limited to LP_NUM_THREADS=2:
#   - time from start to the first menu frame on screen (several starts);
#   - frames per second in the menu and in a match at 1024 × 768, from the
#     game's own "fps: " reports;
#   - the peak resident memory of the game process (VmHWM).
# A measurement, not a test: it prints figures and fails only if the game
# does not run. Goals: >= 100 fps in a match, < 1 s to the menu, < 100 MB.
#
# Usage: scripts/perf.sh [BUILD_DIR]   (default build/, built first if needed)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" 2>/dev/null && pwd || echo "${1:-$root/build}")
[ -x "$build/velmorak-run" ] || "$root/scripts/build.sh" "$build" >/dev/null
export VELMORAK_BUILD_DIR=$build LP_NUM_THREADS=2 PYTHONDONTWRITEBYTECODE=1
export VELMORAK_E2E_ARTIFACTS=${VELMORAK_E2E_ARTIFACTS:-$(mktemp -d /tmp/velmorak-perf.XXXXXX)}

exec python3 - "$root/tests/e2e" <<'EOF'
import statistics
import sys
import time

sys.path.insert(0, sys.argv[1])
import harness
import screens
from harness import Session

STARTS = 5
MENU_SECONDS = 10
MATCHES = 8


def vm(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def fps_between(s, t0, t1):
    return [int(l.split()[1]) for t, l in s.lines(since=t0) if l.startswith("fps: ") and t <= t1]


def spread(values, unit):
    if not values:
        return "n/a"
    return (f"median {statistics.median(values):.{0 if unit == 'fps' else 3}f} {unit} "
            f"(min {min(values):.{0 if unit == 'fps' else 3}f}, max {max(values):.{0 if unit == 'fps' else 3}f}, "
            f"{len(values)} samples)")


# Start-up: from the launcher's start to the first screenshot that shows the menu.
starts = []
for i in range(STARTS):
    with Session(f"perf-start-{i}") as s:
        img = s.wait_picture(screens.is_menu, "the menu", interval=0.005)
        starts.append(img.taken - s.started)
        s.key("Down", "Return")
        s.wait_exit()

with Session("perf-play") as s:
    s.wait_picture(screens.is_menu, "the menu")
    # The menu: every report after the first whole second.
    t0 = time.monotonic() + 1.5
    time.sleep(1.5 + MENU_SECONDS)
    menu_fps = fps_between(s, t0, time.monotonic())
    # Matches: reports that fall wholly inside a match. The first report of a
    # match still counts menu frames, the one after the outcome final frames.
    match_fps = []
    for m in range(MATCHES):
        s.wait_picture(screens.is_menu, "the menu")
        pressed = time.monotonic()
        s.key("Return")
        # No reports during the 3.5-s countdown; the first frame of the match
        # writes the first one after it.
        t_first, _ = s.wait_line(r"^fps: ", since=pressed + 3.4)
        t_out, _ = s.wait_line(r"^(SpaceShips win|player 1 wins)$", timeout=60, since=t_first)
        match_fps += fps_between(s, t_first + 0.001, t_out)
    s.wait_picture(screens.is_menu, "the menu")
    peak = vm(s.proc.pid, "VmHWM")
    now = vm(s.proc.pid, "VmRSS")
    anon = vm(s.proc.pid, "RssAnon")
    files = vm(s.proc.pid, "RssFile")
    s.key("Down", "Return")
    s.wait_exit()

print("Velmorak figures (1024 x 768, Mesa llvmpipe, LP_NUM_THREADS=2)")
print(f"  start to first menu frame: {spread(starts, 's')}")
print(f"  menu:  {spread(menu_fps, 'fps')}")
print(f"  match: {spread(match_fps, 'fps')}")
print(f"  resident memory: peak {peak:.1f} MB, {now:.1f} MB after {MATCHES} matches "
      f"({anon:.1f} MB the process's own, {files:.1f} MB mapped from files such as the GL driver)")
EOF
