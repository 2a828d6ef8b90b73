"""A gamepad in the browser build, simulated in the page: the Gamepad API's
navigator.getGamepads is replaced, before the game's scripts run, by one
standard-mapping pad whose buttons the test presses. As with a real pad, the
page sees it only from its first press on, and its stick rests a few
hundredths off centre."""

import time
import unittest

from test_web import WebTestCase  # first: it puts the end-to-end suite's modules on the path

import screens  # noqa: E402

PAD = """
(() => {
  const pad = {id: "Simulated pad (STANDARD GAMEPAD)", index: 0, connected: true, mapping: "standard",
               timestamp: 1, axes: [0.04, -0.03, 0, 0], buttons: []};
  for (let i = 0; i < 17; i++) pad.buttons.push({pressed: false, touched: false, value: 0});
  let shown = false;
  window.simulatedPad = {
    set(button, down) {
      pad.buttons[button] = {pressed: down, touched: down, value: down ? 1 : 0};
      pad.timestamp += 1;
      shown = true;
    },
  };
  Object.defineProperty(navigator, "getGamepads", {value: () => (shown ? [pad] : []), configurable: true});
})();
"""

A, B, START, DPAD_DOWN = 0, 1, 9, 13
# Where a saucer's dome shows: a little above its flying height of 4.
DOME_HEIGHT = 4.35


class GamepadTest(WebTestCase):
    def set(self, button, down):
        self.page.evaluate(f"window.simulatedPad.set({button}, {'true' if down else 'false'})")

    def press(self, button, hold=0.3):
        """Down long enough for the menu to see it between two frames, then up."""
        self.set(button, True)
        time.sleep(hold)
        self.set(button, False)

    def saucers_at_the_end(self, what):
        """Where the saucers are in the loser's sequence of a match: one of
        them caught the character where he stood. The sequence lasts three
        seconds and the saucers keep still in it, so a late picture, on a busy
        machine, shows the same."""
        img = self.player.wait_picture(screens.is_any_final, f"the loser's sequence of {what}", timeout=60)
        found = screens.saucers(img)
        self.assertTrue(found, f"no saucer in the loser's sequence of {what}")
        return [(blob[1], blob[2]) for blob in found]

    def assert_caught_near(self, what, x, z):
        seen = self.saucers_at_the_end(what)
        px, py = screens.project(x, DOME_HEIGHT, z)
        nearest = min(((sx - px) ** 2 + (sy - py) ** 2) ** 0.5 for sx, sy in seen)
        self.assertLess(nearest, 48, f"{what}: no saucer caught him near ({x}, {z}); saucers at {seen}")

    def test_start_a_and_the_dpad_play_and_b_leaves_a_match(self):
        self.page.call("Page.addScriptToEvaluateOnNewDocument", {"source": PAD})
        self.open()
        self.player.wait_picture(screens.is_menu, "the menu")

        # Start, the press that shows the pad to the page, plays. The stick
        # at rest is inside the dead zone: the character stands at his start
        # (-1, 0, 3) until a saucer catches him there.
        self.press(START)
        self.player.wait_picture(screens.is_countdown, "the countdown after Start", timeout=30)
        self.assert_caught_near("the first match", -1, 3)
        self.player.wait_picture(screens.is_menu, "the menu after the first match", timeout=60)

        # A plays; the D-pad, held down through the countdown, runs him
        # towards the viewer to the rim, where he is caught.
        self.press(A)
        self.player.wait_picture(screens.is_countdown, "the countdown after A", timeout=30)
        self.set(DPAD_DOWN, True)
        self.assert_caught_near("the second match", -1, 6.4)
        self.set(DPAD_DOWN, False)
        self.player.wait_picture(screens.is_menu, "the menu after the second match", timeout=60)
        outcomes = len(self.outcomes())

        # B, pressed in the countdown and held, leaves the match in its
        # first frame: no outcome, no final sequence.
        self.press(A)
        self.player.wait_picture(screens.is_countdown, "the countdown of the third match", timeout=30)
        self.set(B, True)
        menu = self.player.wait_picture(lambda img: screens.is_menu(img) or screens.is_any_final(img),
                                        "the menu after B", timeout=30, interval=0.02)
        self.set(B, False)
        self.assertTrue(screens.is_menu(menu), "a final sequence after B")
        self.assertEqual(len(self.outcomes()), outcomes, "B gave the match an outcome")

        # The D-pad chooses "Quit", A confirms it.
        self.press(DPAD_DOWN)
        self.press(A)
        self.page.wait_for("window.velmorak.ended", "the end of the game", timeout=30)
        self.assertEqual(self.page.evaluate("window.velmorak.exitStatus"), 0)
        self.player.check_alive()


if __name__ == "__main__":
    unittest.main()
