"""The browser build played in headless Chromium, as a player would.

The page is served from 127.0.0.1 out of the web build's site folder
(VELMORAK_WEB_SITE, or build-web/site of this tree) and played with key
presses sent through the DevTools protocol; what it shows is read from
screenshots of its canvas with the end-to-end suite's screen checks, what the
game writes from the console. The native game (VELMORAK_BUILD_DIR) is played
beside it for the picture comparisons.
"""

import json
import os
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))

import browser  # noqa: E402
import harness  # noqa: E402
import screens  # noqa: E402


def site_dir():
    path = os.environ.get("VELMORAK_WEB_SITE") or os.path.join(HERE, "..", "..", "build-web", "site")
    return os.path.abspath(path)


def artifacts_dir(name):
    where = os.path.join(harness.artifacts_root(), "web", name)
    os.makedirs(where, exist_ok=True)
    return where


class Player:
    """One page of the game in one browser, with the pictures it was seen in."""

    def __init__(self, test, page):
        self.test = test
        self.page = page
        self.shots = []

    def canvas(self, label):
        # At the game's own 1024 x 768 whatever size the page shows it at.
        clip = self.page.canvas_clip()
        w, h, raw = self.page.screenshot(clip, scale=1024 / clip["width"])
        img = harness.Image(w, h, 4 * w, raw)
        self.shots.append((label, img))
        del self.shots[:-12]
        return img

    def wait_picture(self, test, what, timeout=60, interval=0.1):
        deadline = time.monotonic() + browser.bound(timeout)
        while True:
            self.check_alive()
            img = self.canvas(what.replace(" ", "-"))
            if test(img):
                return img
            if time.monotonic() > deadline:
                raise browser.BrowserError(f"the page never showed {what}")
            time.sleep(interval)

    def exceptions(self):
        return [p["exceptionDetails"].get("exception", {}).get("description", p["exceptionDetails"].get("text"))
                for _, p in self.page.browser.events(self.page.session, "Runtime.exceptionThrown")]

    def check_alive(self):
        errors = self.exceptions()
        if errors:
            raise AssertionError(f"the page threw: {errors[0]}")

    def save(self, name):
        where = artifacts_dir(name)
        for i, (label, img) in enumerate(self.shots):
            img.save_png(os.path.join(where, f"{i:02d}-{label}.png"))
        with open(os.path.join(where, "console.txt"), "w") as f:
            f.writelines(f"{kind}: {text}\n" for kind, text in self.page.console())
        with open(os.path.join(where, "chromium.txt"), "w") as f:
            f.write(self.page.browser.log())
        print(f"artefacts of {name} kept in {where}")


class WebTestCase(unittest.TestCase):
    flags = ()

    def setUp(self):
        if not os.path.exists(os.path.join(site_dir(), "velmorak-files.json")):
            self.fail(f"{site_dir()}/velmorak-files.json is missing: build the web build first (scripts/web.sh --build-only)")
        self.server = browser.SiteServer(site_dir()).__enter__()
        self.browser = browser.Browser(self.flags)
        try:
            self.browser.start()
        except BaseException:
            self.server.__exit__(None, None, None)
            raise
        self.player = Player(self, self.browser.new_page())
        self.page = self.player.page

    def tearDown(self):
        result = self._outcome.result
        failed = any(case is self for case, _ in result.errors + result.failures)
        if failed or os.environ.get("VELMORAK_E2E_KEEP"):
            self.player.save(self.id().split(".")[-1])
        self.browser.stop()
        self.server.__exit__(None, None, None)

    def click(self, element_id):
        """A mouse click in the middle of the element."""
        x, y = self.page.evaluate(f"(() => {{ const r = document.getElementById('{element_id}')"
                                  ".getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()")
        for kind in ("mousePressed", "mouseReleased"):
            self.page.call("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})

    def canvas_point(self, x, y):
        """The page point where the game's drawing space has (x, y)."""
        r = self.page.canvas_clip()
        return r["x"] + x * r["width"] / 1024, r["y"] + y * r["height"] / 768

    def record_keys(self):
        """From now on window.keys lists the keys the game is sent: [type, key]."""
        self.page.evaluate("window.keys = []; for (const t of ['keydown', 'keyup'])"
                           " document.addEventListener(t, e => keys.push([e.type, e.key]), true); 1")

    def assert_quiet(self):
        self.assertEqual(self.page.problems(), [], "the page warned or failed")

    def outcomes(self):
        return [text for _, text in self.page.console() if text in ("SpaceShips win", "player 1 wins")]

    def open(self):
        self.page.navigate(self.server.url)
        self.page.wait_for("window.velmorak && window.velmorak.frames > 0", "the game's first frame", timeout=90)


class PageTest(WebTestCase):
    def test_a_whole_game_menu_countdown_lost_match_menu_and_quit(self):
        self.open()
        # The download is done and its bar gone once the game draws.
        self.assertTrue(self.page.evaluate(
            "(() => { const p = document.getElementById('progress');"
            " return p.value === p.max && document.getElementById('loading').hidden; })()"))
        self.player.wait_picture(screens.is_menu, "the menu with its labels")
        self.assertEqual(self.page.evaluate("document.activeElement.id"), "canvas")
        # The labels are in the game's own font, which the browser accepted.
        self.assertTrue(self.page.evaluate("document.fonts.check('56px \"data/WAR2.TTF\"') &&"
                                           " [...document.fonts].some(f => f.status === 'loaded')"))
        self.assertEqual([t for _, t in self.page.console() if "WAR2.TTF" in t], [])

        # The keys are the game's: the page never scrolls or acts on them.
        self.page.evaluate("window.addEventListener('keydown', e => {"
                           " (window.prevented = window.prevented || []).push([e.key, e.defaultPrevented]); })")
        self.page.key("Enter")
        self.player.wait_picture(screens.is_countdown, "the countdown", timeout=30)
        # F1 in the countdown waits for the match's first frame, which shows
        # the game full screen; its drawing space stays 1024 x 768.
        self.page.key("F1")
        # A lost match may be over in two seconds: its scene, with or without
        # the final sequence's message, is what shows.
        self.player.wait_picture(lambda img: screens.is_match(img) or screens.is_any_final(img),
                                 "the match scene", timeout=30)
        self.page.wait_for("document.fullscreenElement === document.documentElement",
                           "full screen after F1", timeout=20)
        self.assertEqual(self.page.evaluate("[canvas.width, canvas.height]"), [1024, 768])

        # Standing still, the character is caught.
        self.page.wait_console("SpaceShips win", timeout=60)
        self.assertEqual(self.outcomes(), ["SpaceShips win"])
        self.page.wait_console("you lasted: ")
        self.player.wait_picture(screens.is_menu, "the menu after the match", timeout=60)
        self.click("fullscreen")
        self.page.wait_for("document.fullscreenElement === null", "windowed after the button", timeout=20)

        self.page.key("ArrowDown")
        self.page.key("Enter")
        self.page.wait_for("window.velmorak.ended", "the end of the game", timeout=30)
        self.assertEqual(self.page.evaluate("window.velmorak.exitStatus"), 0)
        self.assertEqual(self.page.evaluate("document.getElementById('message').hidden"), False)
        self.assertIn("The game has ended", self.page.evaluate("document.getElementById('message-text').textContent"))
        self.assertEqual(self.page.evaluate("document.getElementById('restart').hidden"), False)
        for key, prevented in self.page.evaluate("window.prevented"):
            if key in ("ArrowDown", "Enter", "F1"):
                self.assertTrue(prevented, f"{key} reached the page")
        self.player.check_alive()
        # A whole game, and not a warning: the game's own lines alone.
        self.assert_quiet()
        self.assertEqual([t for _, t in self.page.console() if "called (and ignored)" in t], [])

        # Return plays again, with the keys on the canvas.
        self.page.key("Enter")
        self.page.wait_for("window.velmorak && !window.velmorak.ended && window.velmorak.frames > 0",
                           "the game started again", timeout=90)
        self.player.wait_picture(screens.is_menu, "the menu of the game played again")
        self.assertEqual(self.page.evaluate("document.activeElement.id"), "canvas")
        self.page.key("Enter")
        self.player.wait_picture(screens.is_countdown, "the countdown of the game played again", timeout=30)

    def test_match_frames_ask_webgl_nothing_that_waits_for_the_gpu(self):
        # WebGL answers the objects bound and the enable bits from its own
        # records; any other state, an error or pixels it must fetch from
        # the GPU process once everything sent so far is drawn, which in a
        # software renderer stalls most of a frame.
        answered_at_once = {0x84E0, 0x8069, 0x8894, 0x8895, 0x8B8D, 0x8CA6, 0x8CA7}
        self.page.call("Page.addScriptToEvaluateOnNewDocument", {"source": """
            window.glWaits = []; window.glWatch = false;
            for (const name of ['getParameter', 'getError', 'readPixels', 'finish']) {
              const real = WebGLRenderingContext.prototype[name];
              WebGLRenderingContext.prototype[name] = function(...args) {
                if (window.glWatch) glWaits.push([name, name === 'getParameter' ? args[0] : null]);
                return real.apply(this, args);
              };
            }"""})
        self.open()
        self.player.wait_picture(screens.is_menu, "the menu")
        self.page.key("Enter")
        self.player.wait_picture(screens.is_match, "the match", timeout=30, interval=0.02)
        first = self.page.evaluate("window.glWatch = true; window.velmorak.frames")
        self.page.wait_for(f"window.velmorak.frames > {first} + 30", "30 match frames", timeout=30)
        asked = self.page.evaluate("window.glWatch = false; window.glWaits")
        waits = sorted({f"{name}({'0x%X' % pname if pname is not None else ''})" for name, pname in asked
                        if name != "getParameter" or pname not in answered_at_once})
        self.assertEqual(waits, [])
        self.player.check_alive()

    def test_full_screen_button_scales_the_canvas_with_its_aspect(self):
        self.open()
        self.player.wait_picture(screens.is_menu, "the menu")
        self.click("fullscreen")
        self.page.wait_for("document.fullscreenElement === document.documentElement",
                           "full screen after the button", timeout=20)
        size = self.page.evaluate("(() => { const r = canvas.getBoundingClientRect();"
                                  " return [r.width, r.height, canvas.width, canvas.height]; })()")
        self.assertAlmostEqual(size[0] / size[1], 4 / 3, places=2)
        self.assertEqual(size[2:], [1024, 768])
        self.assertEqual(self.page.evaluate("document.activeElement.id"), "canvas")


class FullScreenEscapeTest(WebTestCase):
    def test_one_escape_in_full_screen_leaves_the_match(self):
        self.open()
        self.player.wait_picture(screens.is_menu, "the menu")
        self.click("fullscreen")
        self.page.wait_for("document.fullscreenElement === document.documentElement", "full screen", timeout=20)
        self.page.key("Enter")
        self.player.wait_picture(screens.is_match, "the match", timeout=30, interval=0.02)
        self.page.key("Escape")
        # Left at once: the menu, and no outcome (the saucers had no time).
        self.player.wait_picture(screens.is_menu, "the menu after Escape", timeout=30)
        self.assertEqual(self.outcomes(), [])
        self.assertEqual([t for _, t in self.page.console() if t.startswith("you lasted")], [])


def difference(a, b, threshold=48, step=2):
    """The share of sampled pixels whose colour differs by more than
    `threshold` in some channel: small shading differences do not count,
    a thing drawn elsewhere or missing does."""
    n = differ = 0
    for (_, _, r1, g1, b1), (_, _, r2, g2, b2) in zip(a.samples(step=step), b.samples(step=step)):
        n += 1
        if max(abs(r1 - r2), abs(g1 - g2), abs(b1 - b2)) > threshold:
            differ += 1
    return differ / n if n else 1.0


class NativeComparisonTest(WebTestCase):
    """The page's pictures against the native game's at the same moments:
    the menu, the countdown's first number and the first frame of a match
    (the saucers wait a second before they move)."""

    def moments(self, shot_menu, press_return, wait):
        menu = wait(screens.is_menu, "the menu")
        press_return()
        countdown = wait(screens.is_countdown, "the countdown")
        match = wait(screens.is_match, "the match")
        return {"menu": menu, "countdown": countdown, "match": match}

    def test_menu_countdown_and_match_look_as_in_the_native_game(self):
        with harness.Session("web-compare-native") as native:
            seen_native = self.moments(None, lambda: native.key("Return"),
                                       lambda test, what: native.wait_picture(test, what, interval=0.02))
        self.open()
        seen_web = self.moments(None, lambda: self.page.key("Enter"),
                                lambda test, what: self.player.wait_picture(test, what, timeout=60, interval=0.02))
        where = artifacts_dir("compare")
        shares = {}
        for moment in ("menu", "countdown", "match"):
            shares[moment] = difference(seen_native[moment], seen_web[moment])
            if os.environ.get("VELMORAK_E2E_KEEP"):
                seen_native[moment].save_png(os.path.join(where, f"{moment}-native.png"))
                seen_web[moment].save_png(os.path.join(where, f"{moment}-web.png"))
        print("pixels that differ from the native game's: "
              + ", ".join(f"{m} {100 * v:.2f} %" for m, v in shares.items()))
        self.assertLess(shares["menu"], 0.05)
        self.assertLess(shares["countdown"], 0.05)
        # Seen: up to 0.5 % (the character stands a little differently);
        # a frame whose still part lost its depths: 2.8 %.
        self.assertLess(shares["match"], 0.02, "the match scene is not the native one")


class NoWebGLTest(WebTestCase):
    flags = ("--disable-webgl", "--disable-3d-apis")

    def test_without_webgl_the_page_says_so_in_one_sentence(self):
        self.page.navigate(self.server.url)
        text = self.page.wait_for("!document.getElementById('message').hidden &&"
                                  " document.getElementById('message-text').textContent",
                                  "the page's message", timeout=30)
        self.assertIn("needs WebGL", text)
        self.assertFalse(self.page.evaluate("!!window.Module"), "the game was started anyway")


class FileUrlTest(WebTestCase):
    def test_opened_as_a_file_the_page_says_it_must_be_served(self):
        self.page.navigate("file://" + os.path.join(site_dir(), "index.html"))
        text = self.page.wait_for("!document.getElementById('message').hidden &&"
                                  " document.getElementById('message-text').textContent",
                                  "the page's message", timeout=30)
        self.assertEqual(text, "This game must be served by a web server: run scripts/web.sh,"
                               " or upload the folder to any static host.")
        self.assertFalse(self.page.evaluate("!!window.Module"), "the game was started anyway")


class HiddenTabTest(WebTestCase):
    def test_a_tab_hidden_in_a_match_stops_the_game_clock(self):
        counter = (screens.COUNTER["x0"], screens.COUNTER["y0"], screens.COUNTER["x1"], screens.COUNTER["y1"])
        self.open()
        self.player.wait_picture(screens.is_menu, "the menu")
        self.page.key("Enter")
        first = self.player.wait_picture(screens.is_match, "the match", timeout=30, interval=0.02)
        # Hidden just after the counter's first step: its next is a second away.
        before = self.player.wait_picture(
            lambda img: screens.counter_box(img) is not None and screens.ink(img, counter) != screens.ink(first, counter),
            "the counter's next second", timeout=30, interval=0.02)
        self.page.set_hidden(True)
        self.page.wait_for("document.hidden", "the hidden page")
        ticks = self.page.evaluate("Module.gameTicks()")
        time.sleep(6)
        self.assertEqual(self.page.evaluate("Module.gameTicks()"), ticks, "the game's clock ran while hidden")
        self.page.set_hidden(False)
        self.page.wait_for("!document.hidden", "the page shown again")
        after = self.player.canvas("back")
        self.assertEqual(screens.ink(before, counter), screens.ink(after, counter),
                         "the counter moved while the page was hidden")
        # The time the character lasted leaves the hidden 6 s out.
        self.page.wait_console("you lasted: ", timeout=60)
        lasted = [t for _, t in self.page.console() if t.startswith("you lasted: ")]
        self.assertLess(float(lasted[0].split()[2]), 6.0, lasted[0])


class TouchTest(WebTestCase):
    """The page on a phone: 390 x 844 CSS pixels, a touch screen."""

    def open_phone(self, width=390, height=844):
        self.page.metrics(width, height, mobile=True)
        self.open()

    def layout(self):
        return self.page.evaluate("""(() => {
            const o = {};
            for (const id of ['canvas', 'pad', 'confirm', 'leave', 'bar', 'help', 'fullscreen']) {
              const r = document.getElementById(id).getBoundingClientRect();
              o[id] = [r.left, r.top, r.right, r.bottom];
            }
            o.viewport = [innerWidth, innerHeight];
            o.scroll = [document.documentElement.scrollWidth, document.documentElement.scrollHeight];
            return o; })()""")

    def assert_fits(self, width, height):
        box = self.layout()
        self.assertEqual(box["viewport"], [width, height])
        self.assertLessEqual(box["scroll"][0], width, "the page is wider than the screen")
        self.assertLessEqual(box["scroll"][1], height, "the page is taller than the screen")
        for name in ("canvas", "pad", "confirm", "leave", "bar", "help", "fullscreen"):
            x0, y0, x1, y1 = box[name]
            self.assertTrue(0 <= x0 < x1 <= width + 0.5 and 0 <= y0 < y1 <= height + 0.5,
                            f"{name} {box[name]} is not inside the {width} x {height} screen")
        # The canvas fills its width or its height, with the game's aspect.
        cx0, cy0, cx1, cy1 = box["canvas"]
        self.assertAlmostEqual((cx1 - cx0) / (cy1 - cy0), 4 / 3, places=2)
        # The controls are beside the canvas, never over it (nor the counter).
        controls = ("pad", "confirm", "leave")
        for name in controls:
            x0, y0, x1, y1 = box[name]
            self.assertTrue(x1 <= cx0 or x0 >= cx1 or y1 <= cy0 or y0 >= cy1, f"{name} covers the canvas")
        for i, a in enumerate(controls):
            for b in controls[i + 1:]:
                (ax0, ay0, ax1, ay1), (bx0, by0, bx1, by1) = box[a], box[b]
                self.assertTrue(ax1 <= bx0 or ax0 >= bx1 or ay1 <= by0 or ay0 >= by1, f"{a} and {b} overlap")
        return box

    def tap_element(self, element_id):
        x0, y0, x1, y1 = self.layout()[element_id]
        self.page.tap((x0 + x1) / 2, (y0 + y1) / 2)

    def pad_point(self, key):
        x0, y0, x1, y1 = self.layout()["pad"]
        cx, cy, r = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) * 0.4
        dx, dy = {"ArrowUp": (0, -1), "ArrowDown": (0, 1), "ArrowLeft": (-1, 0), "ArrowRight": (1, 0)}[key]
        return cx + dx * r, cy + dy * r

    def test_a_whole_game_played_by_taps_on_a_phone(self):
        self.open_phone()
        self.player.wait_picture(screens.is_menu, "the menu")
        self.assert_fits(390, 844)
        self.page.tap(*self.canvas_point(683, 300))  # "Play"
        self.player.wait_picture(screens.is_countdown, "the countdown after a tap on Play", timeout=30)
        self.page.wait_console("you lasted: ", timeout=90)
        self.player.wait_picture(screens.is_menu, "the menu after the match", timeout=60)
        self.page.tap(*self.canvas_point(683, 390))  # "Quit"
        self.page.wait_for("window.velmorak.ended", "the end of the game", timeout=30)
        self.assertEqual(self.page.evaluate("window.velmorak.exitStatus"), 0)
        self.assert_quiet()
        # A tap on the message plays again.
        x0, y0, x1, y1 = self.layout()["canvas"]
        self.page.tap((x0 + x1) / 2, (y0 + y1) / 4)
        self.page.wait_for("window.velmorak && !window.velmorak.ended && window.velmorak.frames > 0",
                           "the game started again", timeout=90)
        self.player.wait_picture(screens.is_menu, "the menu of the game played again")
        # The confirm button is Return: "Play" is the menu's first choice.
        self.tap_element("confirm")
        self.player.wait_picture(screens.is_countdown, "the countdown after the confirm button", timeout=30)

    def test_taps_on_the_menus_labels_outside_the_menu_press_nothing(self):
        self.open_phone()
        self.player.wait_picture(screens.is_menu, "the menu")
        self.page.wait_for("window.velmorak.menu", "the menu, as the game tells the page")
        self.tap_element("confirm")
        self.page.wait_for("!window.velmorak.menu", "the menu gone after the confirm button")
        self.record_keys()
        quit_box, play_box = self.canvas_point(683, 390), self.canvas_point(683, 300)
        # In the countdown and the match, then in the final sequence, which
        # reads no keys: what a tap pressed there would choose in the menu.
        self.page.tap(*quit_box)
        self.player.wait_picture(screens.is_match, "the match", timeout=30, interval=0.02)
        self.page.tap(*quit_box)
        self.page.tap(*play_box)
        self.page.wait_console("SpaceShips win", timeout=60)
        self.page.tap(*quit_box)
        self.assertEqual(self.page.evaluate("window.keys"), [], "a tap outside the menu pressed keys")
        self.player.wait_picture(screens.is_menu, "the menu after the match", timeout=60)
        self.page.wait_for("window.velmorak.menu", "the menu shown again")
        self.assertFalse(self.page.evaluate("window.velmorak.ended"), "the game ended")
        # In the menu the same tap chooses "Quit".
        self.page.tap(*quit_box)
        self.page.wait_for("window.velmorak.ended", "the end of the game after a tap on Quit", timeout=30)
        self.assertEqual(self.page.evaluate("window.velmorak.exitStatus"), 0)
        self.assert_quiet()

    def test_the_leave_button_takes_a_match_back_to_the_menu(self):
        self.open_phone()
        self.player.wait_picture(screens.is_menu, "the menu")
        self.tap_element("confirm")
        self.player.wait_picture(screens.is_match, "the match", timeout=30, interval=0.02)
        self.tap_element("leave")
        # Left at once: the menu, and no outcome (the saucers had no time).
        self.page.wait_for("window.velmorak.menu", "the menu after the leave button", timeout=30)
        self.player.wait_picture(screens.is_menu, "the menu's picture after the leave button", timeout=30)
        self.assertEqual(self.outcomes(), [])
        self.assertEqual([t for _, t in self.page.console() if t.startswith("you lasted")], [])
        self.assertFalse(self.page.evaluate("window.velmorak.ended"))
        self.assert_quiet()

    def test_the_page_fits_portrait_and_landscape(self):
        self.open_phone()
        self.player.wait_picture(screens.is_menu, "the menu")
        for width, height in ((390, 844), (844, 390), (1024, 768), (768, 1024)):
            with self.subTest(size=f"{width}x{height}"):
                self.page.metrics(width, height, mobile=True)
                self.page.wait_for(f"innerWidth === {width} && innerHeight === {height}", "the new size")
                self.assert_fits(width, height)

    def test_fingers_on_the_arrows_hold_their_keys_until_lifted(self):
        self.open_phone()
        self.player.wait_picture(screens.is_menu, "the menu")
        self.record_keys()
        up, right, left = self.pad_point("ArrowUp"), self.pad_point("ArrowRight"), self.pad_point("ArrowLeft")
        steps = [
            ([(1, *up)], [["keydown", "ArrowUp"]]),
            ([(1, *up), (2, *right)], [["keydown", "ArrowRight"]]),
            # The first finger lifted: its key alone is released.
            ([(2, *right)], [["keyup", "ArrowUp"]]),
            # A finger sliding over the pad changes what it holds.
            ([(2, *left)], [["keyup", "ArrowRight"], ["keydown", "ArrowLeft"]]),
            ([], [["keyup", "ArrowLeft"]]),
        ]
        seen = 0
        for fingers, expected in steps:
            self.page.touch(fingers)
            got = self.page.wait_for(f"window.keys.length >= {seen + len(expected)} && window.keys.slice({seen})",
                                     f"the keys of {fingers}", timeout=10)
            self.assertEqual(sorted(got), sorted(expected), f"fingers {fingers}")
            seen += len(expected)
        time.sleep(0.3)
        self.assertEqual(len(self.page.evaluate("window.keys")), seen, "a key was sent twice")


class ServedPageTest(WebTestCase):
    """What a browser downloads: every byte counted, compressed, cached."""

    def test_the_bar_counts_every_byte_compressed_and_cached_by_name(self):
        self.page.call("Network.enable")
        # 8 Mbps: slow enough to see the bar move.
        self.page.call("Network.emulateNetworkConditions", {"offline": False, "latency": 20,
                                                            "downloadThroughput": 1e6, "uploadThroughput": 1e6})
        self.page.evaluate("1")
        self.page.navigate(self.server.url)
        samples = []
        deadline = time.monotonic() + browser.bound(90)
        while time.monotonic() < deadline:
            try:
                sample = self.page.evaluate("(() => { const p = document.getElementById('progress');"
                                            " return [!document.getElementById('loading').hidden, p.position,"
                                            " window.velmorak ? window.velmorak.frames : 0]; })()")
            except browser.BrowserError:
                continue
            if sample[2] > 0:
                break
            if sample[0]:
                samples.append(sample[1])
            time.sleep(0.05)
        self.assertTrue(samples, "the loading bar was never seen")
        # Never empty: indeterminate (-1) until the sizes are known, then filled.
        self.assertNotIn(0, samples, f"the bar sat empty: {samples}")
        self.assertTrue(any(0 < s < 1 for s in samples), f"the bar never moved: {samples}")
        with open(os.path.join(site_dir(), "velmorak-files.json")) as f:
            files = json.load(f)
        counted = self.page.evaluate("[window.velmorak.loaded, window.velmorak.total]")
        whole = sum(os.path.getsize(os.path.join(site_dir(), files[k])) for k in ("script", "wasm", "data", "font"))
        self.assertEqual(counted, [whole, whole])

        responses = {}
        for _, p in self.browser.events(self.page.session, "Network.responseReceived"):
            name = p["response"]["url"][len(self.server.url):] or "index.html"
            responses[name] = {k.lower(): v for k, v in p["response"]["headers"].items()}
        for name in (files["script"], files["wasm"], files["data"], files["font"], "index.html"):
            with self.subTest(file=name):
                self.assertIn(name, responses)
                self.assertEqual(responses[name].get("content-encoding"), "br")
        for name in (files["script"], files["wasm"], files["data"]):
            self.assertIn("immutable", responses[name]["cache-control"])
        self.assertEqual(responses["index.html"]["cache-control"], "no-cache")
        self.assert_quiet()


class OfflineTest(WebTestCase):
    def test_a_second_visit_plays_without_the_network(self):
        self.open()
        self.player.wait_picture(screens.is_menu, "the menu")
        self.page.wait_for("window.velmorak.offline", "the offline copy", timeout=60)
        self.assertEqual(self.page.evaluate("window.velmorak.offline"), "ready")
        self.server.stop()
        self.page.navigate(self.server.url)
        self.page.wait_for("window.velmorak && window.velmorak.frames > 0", "the game's first frame offline",
                           timeout=90)
        self.player.wait_picture(screens.is_menu, "the menu offline")
        self.page.key("Enter")
        self.player.wait_picture(screens.is_countdown, "the countdown offline", timeout=30)


if __name__ == "__main__":
    unittest.main()
