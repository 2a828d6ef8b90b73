#!/usr/bin/env bash
# Prints the game's figures on this machine, measured on the real binary
# under its own Xvfb with Mesa's llvmpipe limited to LP_NUM_THREADS=2, at
# 1024 x 768:
#   - time from start to the first menu frame on screen (several starts, the
#     real clock);
#   - the time of a menu frame, a match frame and a final-sequence frame,
#     with the frame clock (bench/FrameClock.cpp) preloaded: every run plays
#     the same frames (the menu, Return, the countdown, a match lost by a
#     player who stands still, its final sequence, the menu, Quit), however
#     fast they are drawn. Each figure is the median frame of its phase, the
#     fastest of RUNS runs (default 3): on a machine shared with other work
#     that is the steadiest. Set against the empty frame (a program that only
#     clears and swaps a window of the same size) and, with --baseline REV,
#     against the game built from revision REV;
#   - the same frames drawn without the still-scene copy
#     (VELMORAK_NO_STILL_SCENE=1);
#   - with --baseline, whether 20 frames across menu, countdown, match, beam
#     and final sequence show the same pixels in both builds, and in this
#     build with and without the still-scene copy;
#   - the peak resident memory of each run.
# A measurement, not a test: it prints figures and fails only if a program
# does not run. Goals: a match frame at most 0.4 times that of the build
# before the drawing was reworked, >= 100 frames per second in a match,
# < 1 s to the menu, < 100 MB.
#
# With --sdl DIR every program runs on the SDL 1.2 library in DIR
# (LD_LIBRARY_PATH) instead of the system's; --sdl classic downloads
# Debian's classic SDL 1.2 (libsdl1.2debian) into BUILD_DIR/perf-sdl/ once
# and runs on it.
#
# Usage: scripts/perf.sh [BUILD_DIR] [--baseline REV] [--sdl DIR|classic]   (default build/, built first if needed)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=""
baseline_rev=""
sdl_dir=""
while [ $# -gt 0 ]; do
  case "$1" in
    --baseline) baseline_rev=$2; shift 2 ;;
    --sdl) sdl_dir=$2; shift 2 ;;
    *) build=$1; shift ;;
  esac
done
build=${build:-$root/build}
mkdir -p "$build"
build=$(cd "$build" && pwd)
"$root/scripts/build.sh" "$build" -DVELMORAK_BENCH=ON >/dev/null
[ -e "$build/bench/libvelmorak_frame_clock.so" ] || { echo "perf: no frame clock in $build/bench" >&2; exit 1; }

if [ "$sdl_dir" = classic ]; then
  sdl_dir=$build/perf-sdl
  if [ ! -e "$sdl_dir/libSDL-1.2.so.0" ]; then
    echo "downloading Debian's classic SDL 1.2 into $sdl_dir (once)" >&2
    rm -rf "$sdl_dir/unpacked" && mkdir -p "$sdl_dir/unpacked"
    (cd "$sdl_dir" && rm -f libsdl1.2debian_*.deb && apt-get download -qq libsdl1.2debian 2>/dev/null)
    dpkg-deb -x "$sdl_dir"/libsdl1.2debian_*.deb "$sdl_dir/unpacked"
    lib=$(find "$sdl_dir/unpacked" -name 'libSDL-1.2.so.0' | head -n1)
    [ -n "$lib" ] || { echo "perf: no libSDL-1.2.so.0 in libsdl1.2debian" >&2; exit 1; }
    cp -L "$lib" "$sdl_dir/libSDL-1.2.so.0"
  fi
fi
if [ -n "$sdl_dir" ]; then
  [ -e "$sdl_dir/libSDL-1.2.so.0" ] || { echo "perf: no libSDL-1.2.so.0 in $sdl_dir" >&2; exit 1; }
  sdl_dir=$(cd "$sdl_dir" && pwd)
fi

baseline_run=""
if [ -n "$baseline_rev" ]; then
  commit=$(git -C "$root" rev-parse --verify "$baseline_rev^{commit}")
  base="$build/perf-baseline/${commit:0:12}"
  if [ ! -x "$base/build/velmorak-run" ]; then
    echo "building the baseline ${commit:0:12} in $base (once)" >&2
    rm -rf "$base/src"
    mkdir -p "$base/src"
    git -C "$root" archive "$commit" | tar -x -C "$base/src"
    cmake -S "$base/src" -B "$base/build" -DVELMORAK_TESTS=OFF -DVELMORAK_BENCH=OFF >/dev/null
    cmake --build "$base/build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >/dev/null
  fi
  baseline_run="$base/build/velmorak-run"
fi

export VELMORAK_BUILD_DIR=$build LP_NUM_THREADS=2 PYTHONDONTWRITEBYTECODE=1
export VELMORAK_E2E_ARTIFACTS=${VELMORAK_E2E_ARTIFACTS:-$(mktemp -d /tmp/velmorak-perf.XXXXXX)}
export PERF_CLOCK="$build/bench/libvelmorak_frame_clock.so" PERF_EMPTY="$build/bench/velmorak_empty_frame"
export PERF_GAME="$build/velmorak-run" PERF_BASELINE="$baseline_run" PERF_RUNS=${RUNS:-3} PERF_SDL=$sdl_dir

exec /usr/bin/python3 - "$root/tests/e2e" <<'EOF'
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, sys.argv[1])
import screens
from harness import Session, Xvfb

STARTS = 5
SDL = os.environ["PERF_SDL"]
RUNS = int(os.environ["PERF_RUNS"])
# The frames of one run, all at 16 ms of game time each: Return in frame 40
# starts the 3.5-s countdown; the match begins near frame 260 and a player
# who stands still is caught after 1.28 s; the final sequence lasts 3 s;
# back in the menu, Down and Return quit.
KEYS = "40:return,570:down,571:return"
PHASES = {"menu": (5, 39), "match": (266, 330), "final": (350, 520)}
DUMPS = [10, 30, 60, 150, 250, 262, 263, 264, 270, 290, 310, 325, 335, 340, 345, 380, 440, 500, 530, 560]
EMPTY_FRAMES = 300


def run(program, env_extra, keys, dump_dir=None):
    """One run under the frame clock: (frame times in ms, peak MB, stdout)."""
    with tempfile.TemporaryDirectory() as tmp:
        log = os.path.join(tmp, "frames.log")
        env = dict(os.environ, DISPLAY=DISPLAY, LIBGL_ALWAYS_SOFTWARE="1", GALLIUM_DRIVER="llvmpipe",
                   SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy", LD_PRELOAD=os.environ["PERF_CLOCK"],
                   VELMORAK_FRAME_KEYS=keys, VELMORAK_FRAME_LOG=log, **env_extra)
        if SDL:
            env["LD_LIBRARY_PATH"] = SDL + ":" + env.get("LD_LIBRARY_PATH", "")
        if dump_dir:
            env.update(VELMORAK_FRAME_DUMP=",".join(map(str, DUMPS)), VELMORAK_FRAME_DUMP_DIR=dump_dir)
        done = subprocess.run([program], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              text=True, timeout=1200)
        if done.returncode != 0:
            sys.exit(f"perf: {program} ended with {done.returncode}: {done.stderr.strip()[-300:]}")
        times, peak = [], 0.0
        with open(log) as f:
            for line in f:
                if line.startswith("# peak"):
                    peak = int(line.split()[2]) / 1024.0
                else:
                    times.append(int(line.split()[1]) / 1000.0)
        return times, peak, done.stdout


def phase(times, name):
    first, last = PHASES[name]
    return statistics.median(times[first:last + 1])


def measure(label, program, env_extra=None):
    """The fastest of RUNS runs for each phase, and the largest peak."""
    best = {name: float("inf") for name in PHASES}
    peak = 0.0
    lasted = ""
    for _ in range(RUNS):
        times, p, out = run(program, env_extra or {}, KEYS)
        peak = max(peak, p)
        lasted = next((l for l in out.splitlines() if l.startswith("you lasted")), "no catch")
        for name in PHASES:
            best[name] = min(best[name], phase(times, name))
    return {"label": label, "peak": peak, "lasted": lasted, **best}


def ppm_pixels(path):
    with open(path, "rb") as f:
        data = f.read()
    # "P6\n<w> <h>\n255\n" then the pixels
    header_end = 0
    for _ in range(3):
        header_end = data.index(b"\n", header_end) + 1
    return data[header_end:]


def differing_pixels(a, b):
    if a == b:
        return 0
    if len(a) != len(b):
        return max(len(a), len(b)) // 3
    return sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])


# Start-up: from the launcher's start to the first screenshot that shows the menu.
starts = []
for i in range(STARTS):
    with Session(f"perf-start-{i}", extra_env={"LD_LIBRARY_PATH": SDL} if SDL else None) as s:
        img = s.wait_picture(screens.is_menu, "the menu", interval=0.005)
        starts.append(img.taken - s.started)
        s.key("Down", "Return")
        s.wait_exit()

xvfb = Xvfb()
DISPLAY = xvfb.start()
empty_best = float("inf")
empty_peak = 0.0
for _ in range(RUNS):
    times, p, _ = run(os.environ["PERF_EMPTY"], {}, f"{EMPTY_FRAMES}:quit")
    empty_best = min(empty_best, statistics.median(times[20:EMPTY_FRAMES - 1]))
    empty_peak = max(empty_peak, p)

rows = [measure("this build", os.environ["PERF_GAME"]),
        measure("this build, no still-scene copy", os.environ["PERF_GAME"], {"VELMORAK_NO_STILL_SCENE": "1"})]
baseline = None
if os.environ["PERF_BASELINE"]:
    baseline = measure("baseline", os.environ["PERF_BASELINE"])
    rows.append(baseline)

print(f"Velmorak figures (1024 x 768, Mesa llvmpipe, LP_NUM_THREADS=2, frame clock 16 ms/frame, "
      f"fastest of {RUNS} runs, SDL 1.2 from {SDL or 'the system'})")
print(f"  start to first menu frame: median {statistics.median(starts):.3f} s "
      f"(min {min(starts):.3f}, max {max(starts):.3f}, {len(starts)} starts)")
print(f"  empty clear-and-swap frame: {empty_best:.2f} ms ({1000 / empty_best:.0f} fps), "
      f"peak resident {empty_peak:.1f} MB")
for r in rows:
    print(f"  {r['label']}: ({r['lasted']}; peak resident {r['peak']:.1f} MB)")
    for name in PHASES:
        ms = r[name]
        vs = f", {ms / baseline[name]:.2f} x baseline" if baseline and r is not baseline else ""
        print(f"    {name:5s} frame {ms:6.2f} ms ({1000 / ms:4.0f} fps), {ms / empty_best:.2f} x empty{vs}")

if baseline:
    with tempfile.TemporaryDirectory() as tmp:
        dirs = {}
        for key, program, extra in (("baseline", os.environ["PERF_BASELINE"], {}),
                                    ("this build", os.environ["PERF_GAME"], {}),
                                    ("no copy", os.environ["PERF_GAME"], {"VELMORAK_NO_STILL_SCENE": "1"})):
            dirs[key] = os.path.join(tmp, key.replace(" ", "-"))
            os.mkdir(dirs[key])
            run(program, extra, KEYS, dirs[key])
        for key, against in (("this build", "baseline"), ("no copy", "baseline"), ("this build", "no copy")):
            diffs = []
            for f in DUMPS:
                name = f"frame-{f:06d}.ppm"
                d = differing_pixels(ppm_pixels(os.path.join(dirs[against], name)),
                                     ppm_pixels(os.path.join(dirs[key], name)))
                if d:
                    diffs.append(f"frame {f}: {d} pixels")
            print(f"  pictures, {key} against {'the ' if against == 'baseline' else ''}{against}, {len(DUMPS)} frames: "
                  + ("all identical" if not diffs else "; ".join(diffs)))
xvfb.stop()
EOF
