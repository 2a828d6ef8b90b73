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
#     page-load figures are taken with the ordinary browser. The matches
#     take turns, a web one then a native one, so that on a shared machine
#     both meet the same load: the page is hidden (no frames) while a
#     native match plays, each in a game started for it.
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


def load_figures():
    """Seconds to the first menu frame: page loads in the ordinary browser,
    starts of the native game."""
    web, native = [], []
    with browser.SiteServer(SITE) as server:
        for _ in range(LOADS):
            with browser.Browser() as b:
                page = b.new_page()
                page.navigate(server.url)
                web.append(page.wait_for("window.velmorak && window.velmorak.firstFrameAt",
                                         "the first frame", timeout=90) / 1000.0)
    for i in range(LOADS):
        with harness.Session(f"web-perf-start-{i}") as s:
            img = s.wait_picture(screens.is_menu, "the menu", interval=0.005)
            native.append(img.taken - s.started)
            s.key("Down", "Return")
            s.wait_exit()
    return web, native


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


def web_menu(page):
    t0 = time.monotonic() + 1.5
    time.sleep(1.5 + MENU_SECONDS)
    return fps_reports([(t, x) for t, _, x in page.console_timed()], t0, time.monotonic())


def web_match(page):
    Snap(page).wait(screens.is_menu)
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
    return fps_reports(lines, first, outcome)


def native_menu():
    with harness.Session("web-perf-menu") as s:
        s.wait_picture(screens.is_menu, "the menu")
        t0 = time.monotonic() + 1.5
        time.sleep(1.5 + MENU_SECONDS)
        menu = fps_reports(s.lines(), t0, time.monotonic())
        s.key("Down", "Return")
        s.wait_exit()
    return menu


def native_match(i):
    with harness.Session(f"web-perf-match-{i}") as s:
        s.wait_picture(screens.is_menu, "the menu")
        pressed = time.monotonic()
        s.key("Return")
        t_first, _ = s.wait_line(r"^fps: ", since=pressed + 3.4)
        t_out, _ = s.wait_line(r"^(SpaceShips win|player 1 wins)$", timeout=60, since=t_first)
        match = fps_reports(s.lines(), t_first, t_out)
        s.wait_picture(screens.is_menu, "the menu after the match")
        s.key("Down", "Return")
        s.wait_exit()
    return match


def play_figures():
    """Menu and match frame rates. The two games take turns, a web match
    then a native one, so that both meet the same load on a shared machine;
    while the native game plays the page is hidden, which stops its frames,
    and each native match is a game started for it."""
    figures = {"web menu": [], "native menu": [], "web match": [], "native match": []}
    with browser.SiteServer(SITE) as server, browser.Browser(UNCAPPED) as b:
        page = b.new_page()
        page.navigate(server.url)
        page.wait_for("window.velmorak && window.velmorak.frames > 0", "the first frame", timeout=90)
        figures["web menu"] = web_menu(page)
        page.set_hidden(True)
        figures["native menu"] = native_menu()
        for i in range(MATCHES):
            page.set_hidden(False)
            page.wait_for("!document.hidden", "the page shown again")
            figures["web match"] += web_match(page)
            page.set_hidden(True)
            page.wait_for("document.hidden", "the page hidden")
            figures["native match"] += native_match(i)
    return figures


empty_fps = empty_frame_rate()
web_first, native_first = load_figures()
play = play_figures()
web_menu, native_menu = play["web menu"], play["native menu"]
web_match, native_match = play["web match"], play["native match"]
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
