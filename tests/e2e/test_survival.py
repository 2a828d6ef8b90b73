"""A whole match survived at the keyboard: the pilot reads the screen and runs
from the saucers for the full 30 seconds."""

import os
import unittest

import harness
import screens
from harness import Session
from pilot import Pilot


class SurvivalTest(unittest.TestCase):
    def test_surviving_thirty_seconds_wins_with_the_winner_sequence(self):
        font = os.path.join(harness.build_dir(), "assets", "data", "WAR2.TTF")
        winner = harness.text_width("Winner !", 56, font)
        with Session("survival") as s:
            s.wait_picture(screens.is_menu, "the menu")
            s.key("Return")
            first = s.wait_picture(screens.is_match, "the match", interval=0.01)
            pilot = Pilot(s)
            pilot.calibrate(first)
            pilot.fly(harness.bound(60), until=r"^(player 1 wins|SpaceShips win)$")
            outcome = [l for _, l in s.lines() if l in ("player 1 wins", "SpaceShips win")]
            s.note("pilot: " + "; ".join(str(t) for t in pilot.trace[-30:]))
            self.assertEqual(outcome, ["player 1 wins"], "the saucers caught the character")
            t_out = [t for t, l in s.lines() if l == "player 1 wins"][0]
            # The match lasted its 30 seconds: no "you lasted" line, the win
            # came more than 30 s after the first picture of the match.
            self.assertFalse([l for _, l in s.lines() if l.startswith("you lasted: ")])
            self.assertGreater(t_out - first.taken, 29.5)
            s.wait_picture(lambda img: screens.is_final(img, winner), "the Winner ! sequence")
            s.wait_picture(screens.is_menu, "the menu after the win")
            s.key("Down", "Return")
            self.assertEqual(s.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
