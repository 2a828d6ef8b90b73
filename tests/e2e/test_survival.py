"""A whole match survived at the keyboard: the pilot reads the screen and runs
from the saucers for the full 30 seconds.

The pilot plays from screenshots that are always a little behind the game,
so on a busy machine it is sometimes caught. What is under test is the game's
side of a survived match, so the pilot gets up to three matches in one
session to survive one; each match it loses must still end the way a lost
match does (its own outcome line and the Loser ! sequence, back to the menu).
"""

import os
import unittest

import harness
import screens
from harness import Session
from pilot import Pilot

ATTEMPTS = 3
OUTCOMES = ("player 1 wins", "SpaceShips win")


class SurvivalTest(unittest.TestCase):
    @harness.runs_alone
    def test_surviving_thirty_seconds_wins_with_the_winner_sequence(self):
        font = os.path.join(harness.build_dir(), "assets", "data", "WAR2.TTF")
        winner = harness.text_width("Winner !", 56, font)
        loser = harness.text_width("Loser !", 56, font)
        with Session("survival") as s:
            s.wait_picture(screens.is_menu, "the menu")
            for attempt in range(1, ATTEMPTS + 1):
                s.key("Return")
                first = s.wait_picture(screens.is_match, f"match {attempt}", interval=0.01)
                pilot = Pilot(s)
                pilot.calibrate(first)
                pilot.fly(harness.bound(60), until=r"^(player 1 wins|SpaceShips win)$")
                s.note(f"pilot, match {attempt}: " + "; ".join(str(t) for t in pilot.trace[-30:]))
                outcome = [l for _, l in s.lines(since=first.taken) if l in OUTCOMES]
                if outcome != ["SpaceShips win"] or attempt == ATTEMPTS:
                    break
                # Caught: a lost match, shown as one, and the menu again.
                s.wait_picture(lambda img: screens.is_final(img, loser), f"the Loser ! sequence of match {attempt}")
                s.wait_picture(screens.is_menu, f"the menu after match {attempt}")
            self.assertEqual(outcome, ["player 1 wins"], f"the saucers caught the character in {attempt} matches")
            t_out = [t for t, l in s.lines(since=first.taken) if l == "player 1 wins"][0]
            # The match lasted its 30 seconds: no "you lasted" line, the win
            # came more than 30 s after the first picture of the match.
            self.assertFalse([l for _, l in s.lines(since=first.taken) if l.startswith("you lasted: ")])
            self.assertGreater(t_out - first.taken, 29.5)
            s.wait_picture(lambda img: screens.is_final(img, winner), "the Winner ! sequence")
            s.wait_picture(screens.is_menu, "the menu after the win")
            s.key("Down", "Return")
            self.assertEqual(s.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
