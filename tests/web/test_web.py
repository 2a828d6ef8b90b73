"""The browser build played in headless Chromium, as a player would.

The page is served from 127.0.0.1 out of the web build's site folder
(VELMORAK_WEB_SITE, or build-web/site of this tree) and played with key
presses sent through the DevTools protocol; what it shows is read from
screenshots of its canvas with the end-to-end suite's screen checks, what the
game writes from the console. The native game (VELMORAK_BUILD_DIR) is played
beside it for the picture comparisons.
"""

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
        w, h, raw = self.page.screenshot(self.page.canvas_clip())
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
        self.assertLess(shares["match"], 0.5, "the match scene is not the native one")


class NoWebGLTest(WebTestCase):
    flags = ("--disable-webgl", "--disable-3d-apis")

    def test_without_webgl_the_page_says_so_in_one_sentence(self):
        self.page.navigate(self.server.url)
        text = self.page.wait_for("!document.getElementById('message').hidden &&"
                                  " document.getElementById('message-text').textContent",
                                  "the page's message", timeout=30)
        self.assertIn("needs WebGL", text)
        self.assertFalse(self.page.evaluate("!!window.Module"), "the game was started anyway")


if __name__ == "__main__":
    unittest.main()
