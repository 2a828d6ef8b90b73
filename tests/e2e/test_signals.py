"""SIGINT and SIGTERM end the real game in order, whatever it shows.

In the menu, the countdown, a match and the final sequence the game ends
with exit code 0, writes no outcome line for the signal and shows no final
sequence for it. (A window close keeps its own meaning: test_menu and
test_match.) Each state gets a fresh run of the game on one X server.
"""

import signal
import time
import unittest

import harness
import screens
from harness import Session

OUTCOMES = ("player 1 wins", "SpaceShips win")
STATES = ("menu", "countdown", "match", "final sequence")
# A match is ended by the signal only if no catch came first; a busy machine
# may see one, so that state gets a few runs.
ATTEMPTS = 3


def reach(s, state):
    """Brings the freshly started game to `state`."""
    s.wait_picture(screens.is_menu, "the menu")
    if state == "menu":
        return
    s.key("Return")
    if state == "countdown":
        s.wait_picture(screens.is_countdown, "the countdown")
        return
    # The ships stand still for the first second of a match.
    first = s.wait_picture(screens.is_match, "the match", interval=0.01)
    if state == "final sequence":
        # A character that stands still is caught within seconds.
        s.wait_line(r"^SpaceShips win$", timeout=60, since=first.taken)


def watch_until_it_ends(s, timeout=30):
    """The pictures of the game's window from now until it goes."""
    shown = []
    deadline = time.monotonic() + harness.bound(timeout)
    while s.alive() and time.monotonic() < deadline:
        img = s.x.grab(s.window)
        if img is None:
            break
        shown.append(img)
    return shown


class SignalTest(unittest.TestCase):
    def check_every_state(self, sig):
        name = signal.Signals(sig).name
        with Session(f"signals-{name}") as s:
            for n, state in enumerate(STATES):
                for attempt in range(1, ATTEMPTS + 1):
                    if n or attempt > 1:
                        s.launch()
                    launched = s.started
                    reach(s, state)
                    sent = time.monotonic()
                    before = [l for t, l in s.lines(since=launched) if l in OUTCOMES and t < sent]
                    s.signal(sig)
                    shown = watch_until_it_ends(s)
                    rc = s.wait_exit(timeout=30)
                    s.note(f"{state}: ended {time.monotonic() - sent:.3f} s after {name}")
                    if state != "match" or not before:
                        break
                label = f"{name} in the {state}"
                self.assertEqual(rc, 0, label)
                if state == "match":
                    self.assertEqual(before, [], f"{label}: caught before the signal in {ATTEMPTS} runs")
                after = [l for _, l in s.lines(since=sent) if l in OUTCOMES]
                self.assertEqual(after, [], f"{label}: the signal counted as an outcome")
                # The frame on screen when the signal came may still be
                # seen; nothing that a close request or Quit would lead to.
                if state in ("countdown", "match"):
                    self.assertFalse([i for i in shown if screens.is_any_final(i)], f"{label}: a final sequence")
                if state != "menu":
                    self.assertFalse([i for i in shown if screens.is_menu(i)], f"{label}: the menu again")

    def test_sigterm_ends_the_game_with_code_0_in_every_state(self):
        self.check_every_state(signal.SIGTERM)

    def test_sigint_ends_the_game_with_code_0_in_every_state(self):
        self.check_every_state(signal.SIGINT)


if __name__ == "__main__":
    unittest.main()
