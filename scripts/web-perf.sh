#!/usr/bin/env bash
# Prints the browser build's figures on this machine, beside the native
# game's measured in the same run:
#   - the download: each file of build-web/site/, raw, gzipped (-9) and in
#     the brotli form the build wrote beside it;
#   - time from page load to the first menu frame, over 127.0.0.1 (several
#     loads), and from start to the first menu frame of the native game;
#   - frames per second in the menu and in matches, from the game's own
#     "fps: " reports: headless Chromium (software WebGL) against the native
#     game on Mesa's llvmpipe with LP_NUM_THREADS=2. Both run uncapped: the
#     native game under Xvfb waits for no refresh, and the browser that
#     plays is started with --disable-frame-rate-limit, so its animation
#     frames come as soon as the last one is drawn rather than at 60 Hz (the
#     rate of an empty page's animation frames in that browser is printed,
#     to show the cap is off). Players' browsers keep their refresh; the
#     page-load figures are taken with the ordinary browser.
# A measurement, not a test: it fails only if a game does not run. Goals:
# under 1.5 MB gzipped, a web match at least 0.6 times as fast as the native one.
#
# Usage: scripts/web-perf.sh   (builds build/ and build-web/ first if needed)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[ -x "$root/build/velmorak-run" ] || "$root/scripts/build.sh" "$root/build" >/dev/null
[ -f "$root/build-web/site/velmorak-files.json" ] || "$root/scripts/web.sh" --build-only >/dev/null
export VELMORAK_BUILD_DIR=$root/build LP_NUM_THREADS=2 PYTHONDONTWRITEBYTECODE=1
export VELMORAK_E2E_ARTIFACTS=${VELMORAK_E2E_ARTIFACTS:-$(mktemp -d /tmp/velmorak-web-perf.XXXXXX)}

exec /usr/bin/python3 - "$root" <<'EOF'
import gzip
import os
import statistics
import sys
import time

root = sys.argv[1]
sys.path.insert(0, os.path.join(root, "tests", "e2e"))
sys.path.insert(0, os.path.join(root, "tests", "web"))
import browser
import harness
import screens

SITE = os.path.join(root, "build-web", "site")
LOADS = 5
MENU_SECONDS = 10
MATCHES = 8
# The frames per second are the browser's own: animation frames come as
# fast as the page draws them rather than at the display's refresh, as the
# native game under Xvfb is not held to one either. Players' browsers keep
# their refresh.
UNCAPPED = ["--disable-frame-rate-limit"]


def spread(values, unit, digits):
    if not values:
        return "n/a"
    f = f"{{:.{digits}f}}"
    return (f"median {f.format(statistics.median(values))} {unit} (min {f.format(min(values))}, "
            f"max {f.format(max(values))}, {len(values)} samples)")


def fps_reports(lines, t0, t1):
    return [int(text.split()[1]) for t, text in lines if text.startswith("fps: ") and t0 < t <= t1]


# The download.
total_raw = total_gz = total_br = 0
print("Velmorak in a web browser: figures")
print("  download (build-web/site/):")
for name in sorted(os.listdir(SITE)):
    if name.endswith((".gz", ".br")):
        continue
    with open(os.path.join(SITE, name), "rb") as f:
        data = f.read()
    gz = len(gzip.compress(data, 9))
    br_path = os.path.join(SITE, name + ".br")
    br = os.path.getsize(br_path) if os.path.exists(br_path) else len(data)
    total_raw += len(data)
    total_gz += gz
    total_br += br
    print(f"    {name:22s} {len(data):>10,d} B raw {gz:>10,d} B gzipped {br:>10,d} B brotli")
print(f"    {'all':22s} {total_raw:>10,d} B raw {total_gz:>10,d} B gzipped {total_br:>10,d} B brotli")


def empty_frame_rate():
    """Animation frames per second of a page that only clears a WebGL canvas
    each frame: how fast the perf browser's frames come at all (about the
    display's 60 if the cap held)."""
    with browser.Browser(UNCAPPED) as b:
        page = b.new_page()
        page.navigate("data:text/html,<canvas id=c width=1024 height=768></canvas><script>"
                      "var gl = document.getElementById('c').getContext('webgl'); window.n = 0;"
                      "(function f() { window.n++; gl.clearColor(window.n %25 2, 0, 0, 1);"
                      " gl.clear(gl.COLOR_BUFFER_BIT); requestAnimationFrame(f); })();</script>")
        page.wait_for("window.n > 10", "an animation frame")
        n0, t0 = page.evaluate("window.n"), time.monotonic()
        time.sleep(2)
        return (page.evaluate("window.n") - n0) / (time.monotonic() - t0)


def web_figures():
    firsts = []
    with browser.SiteServer(SITE) as server:
        for _ in range(LOADS):
            with browser.Browser() as b:
                page = b.new_page()
                page.navigate(server.url)
                firsts.append(page.wait_for("window.velmorak && window.velmorak.firstFrameAt",
                                            "the first frame", timeout=90) / 1000.0)
        with browser.Browser(UNCAPPED) as b:
            page = b.new_page()
            page.navigate(server.url)
            page.wait_for("window.velmorak && window.velmorak.frames > 0", "the first frame", timeout=90)
            t0 = time.monotonic() + 1.5
            time.sleep(1.5 + MENU_SECONDS)
            menu = fps_reports([(t, x) for t, _, x in page.console_timed()], t0, time.monotonic())
            match = []
            for _ in range(MATCHES):
                page.wait_for("window.velmorak.frames > 0", "the page")
                player = Snap(page)
                player.wait(screens.is_menu)
                seen = len(page.console())
                pressed = time.monotonic()
                page.key("Enter")
                first = outcome = None
                while outcome is None:
                    lines = [(t, x) for t, _, x in page.console_timed()[seen:]]
                    for t, x in lines:
                        if first is None and x.startswith("fps: ") and t > pressed + 3.4:
                            first = t
                        if first is not None and x in ("SpaceShips win", "player 1 wins"):
                            outcome = t
                    if time.monotonic() - pressed > 90:
                        raise SystemExit("a web match did not end")
                    time.sleep(0.05)
                match += fps_reports(lines, first, outcome)
    return firsts, menu, match


class Snap:
    def __init__(self, page):
        self.page = page

    def wait(self, test, timeout=60):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            w, h, raw = self.page.screenshot(self.page.canvas_clip())
            if test(harness.Image(w, h, 4 * w, raw)):
                return
            time.sleep(0.1)
        raise SystemExit("the page never showed the menu")


def native_figures():
    starts = []
    for i in range(LOADS):
        with harness.Session(f"web-perf-start-{i}") as s:
            img = s.wait_picture(screens.is_menu, "the menu", interval=0.005)
            starts.append(img.taken - s.started)
            s.key("Down", "Return")
            s.wait_exit()
    with harness.Session("web-perf-play") as s:
        s.wait_picture(screens.is_menu, "the menu")
        t0 = time.monotonic() + 1.5
        time.sleep(1.5 + MENU_SECONDS)
        menu = fps_reports(s.lines(), t0, time.monotonic())
        match = []
        for _ in range(MATCHES):
            s.wait_picture(screens.is_menu, "the menu")
            pressed = time.monotonic()
            s.key("Return")
            t_first, _ = s.wait_line(r"^fps: ", since=pressed + 3.4)
            t_out, _ = s.wait_line(r"^(SpaceShips win|player 1 wins)$", timeout=60, since=t_first)
            match += fps_reports(s.lines(), t_first, t_out)
        s.key("Down", "Return")
        s.wait_exit()
    return starts, menu, match


empty_fps = empty_frame_rate()
web_first, web_menu, web_match = web_figures()
native_first, native_menu, native_match = native_figures()
print("  page load to first menu frame (127.0.0.1): " + spread(web_first, "s", 3))
print("  native start to first menu frame:          " + spread(native_first, "s", 3))
print(f"  animation frames of an empty page in the perf browser: {empty_fps:.0f} per second")
print("  menu fps:  web " + spread(web_menu, "fps", 0))
print("             native " + spread(native_menu, "fps", 0))
print("  match fps: web " + spread(web_match, "fps", 0))
print("             native " + spread(native_match, "fps", 0))
if web_match and native_match:
    print(f"  web match / native match: {statistics.median(web_match) / statistics.median(native_match):.2f}")
EOF
