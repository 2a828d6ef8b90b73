"""Matches of the real game: countdown, play, outcomes, final sequences.

A character that stands still is caught within seconds, at whatever frame
rate the machine draws, which gives a lost match quickly. Where a case needs
the match to go on for a while (Escape or a close request in the middle of
play) the pilot keeps the character away from the saucers.
"""

import os
import re
import time
import unittest

import harness
import screens
from harness import Session
from pilot import Pilot

OUTCOMES = ("player 1 wins", "SpaceShips win")


def font_path():
    return os.path.join(harness.build_dir(), "assets", "data", "WAR2.TTF")


def widths(*texts):
    return {t: harness.text_width(t, 56, font_path()) for t in texts}


def outcome_lines(session):
    return [line for _, line in session.lines() if line in OUTCOMES]


def fps_lines(session, since, until):
    return [t for t, line in session.lines(since=since) if line.startswith("fps: ") and t <= until]


def lose(session, what, countdown=False):
    """From the menu through a match in which the character stands still to
    its outcome, which must be the saucers': (first picture, outcome time)."""
    session.wait_picture(screens.is_menu, f"the menu before {what}")
    session.key("Return")
    if countdown:
        session.wait_picture(screens.is_countdown, f"the countdown of {what}")
    first = session.wait_picture(screens.is_match, what, interval=0.01)
    t_out, line = session.wait_line(r"^(player 1 wins|SpaceShips win)$", timeout=60, since=first.taken)
    if line != "SpaceShips win":
        raise AssertionError(f"the character stood still through {what} and won")
    return first, t_out


def play(session):
    """From the menu into a match: returns (time Return was sent, first picture of the match)."""
    session.wait_picture(screens.is_menu, "the menu")
    sent = time.monotonic()
    session.key("Return")
    first = session.wait_picture(screens.is_match, "the match", interval=0.01)
    return sent, first


def final_texts(session, since, texts):
    """The final-sequence messages seen in the screenshots taken after `since`."""
    seen = []
    for _, img in session.shots:
        if img.taken < since or not screens.is_any_final(img):
            continue
        box = screens.message_box(img)
        for text, w in texts.items():
            if screens.looks_like_text(box, w) and text not in seen:
                seen.append(text)
    return seen


class MatchTest(unittest.TestCase):
    def assert_scene_of_a_new_match(self, img):
        """The arena, the character at its set-up place and three saucers."""
        self.assertLess(screens.black_share(img), 0.2)
        self.assertTrue(screens.arena_in_the_middle(img), "no arena in the middle of the window")
        me = screens.character(img)
        self.assertIsNotNone(me, "no character on the arena")
        px, _ = screens.project(-1, 0, 3)
        self.assertAlmostEqual(me[1], px, delta=40)
        self.assertGreaterEqual(len(screens.saucers(img)), 3, "fewer than three saucers")

    def test_countdown_on_black_then_the_match_scene(self):
        texts = widths("3", "2", "1", "GO!!")
        with Session("countdown") as s:
            s.wait_picture(screens.is_menu, "the menu")
            sent = time.monotonic()
            s.key("Return")
            dark = []  # every new picture on black, read once the match shows

            def watch(img):
                # Only what tells the match apart is read while waiting: the
                # pictures keep coming even when the machine is starved.
                if screens.counter_box(img) is not None:
                    return screens.is_match(img)
                if img.share(screens.black, step=16) > 0.9:
                    dark.append(img)
                return False

            first = s.wait_picture(watch, "the match after the countdown", interval=0.01)
            seen = []  # (the text's ink, its width, first seen)
            for img in dark:
                if screens.is_countdown(img):
                    box = screens.message_box(img)
                    ink = screens.ink(img, box)
                    if not seen or seen[-1][0] != ink:
                        seen.append((ink, screens.width(box), img.taken))
            # Four texts in turn: three digits, then "GO!!".
            self.assertEqual(len(seen), 4, [w for _, w, _ in seen])
            for _, w, _ in seen[:3]:
                self.assertTrue(any(screens.looks_like_text((0, 0, w, 0), texts[d], 0.3) for d in "321"), w)
            self.assertTrue(screens.looks_like_text((0, 0, seen[3][1], 0), texts["GO!!"]), seen[3][1])
            # The countdown is timed on the wall clock: 3.5 s at least.
            self.assertGreaterEqual(first.taken - sent, 3.45)
            # No frame is counted during the countdown. The first frame of
            # the match closes the frame-rate window that spans it, and
            # reports before it is drawn: at most that one line, stamped before the
            # first picture of the match however long that frame took, and
            # the frame-rate report before it came a whole countdown earlier
            # (a countdown that measured its frames would report every second).
            # The half second after the first countdown picture leaves room
            # for a menu report read late from the game's output.
            quiet_from = seen[0][2] + 0.5
            self.assertGreater(first.taken - quiet_from, 2.0)
            quiet = fps_lines(s, quiet_from, first.taken)
            self.assertLessEqual(len(quiet), 1, f"fps lines during the countdown: {quiet}")
            if quiet:
                before = [t for t, line in s.lines() if line.startswith("fps: ") and t < quiet[0]]
                if before:
                    self.assertGreater(quiet[0] - before[-1], 3.0, "an fps line during the countdown")
            self.assert_scene_of_a_new_match(first)

    def test_standing_still_loses_with_the_loser_sequence_then_the_menu(self):
        texts = widths("Winner !", "Loser !")
        with Session("lost") as s:
            first, t_out = lose(s, "the match")
            _, lasted = s.wait_line(r"^you lasted: ", since=first.taken)
            m = re.fullmatch(r"you lasted: (\d+(?:\.\d+)?) seconds", lasted)
            self.assertTrue(m, lasted)
            self.assertTrue(1.0 < float(m.group(1)) < 30.0, lasted)
            s.wait_picture(lambda img: screens.is_final(img, texts["Loser !"]), "the Loser ! sequence")
            menu = s.wait_picture(screens.is_menu, "the menu after the match", interval=0.02)
            self.assertEqual(final_texts(s, t_out, texts), ["Loser !"])
            # Three seconds of final sequence, with the frame clock running.
            self.assertGreaterEqual(menu.taken - t_out, 2.9)
            self.assertTrue(fps_lines(s, t_out, menu.taken), "no fps line during the final sequence")
            self.assertEqual([l for t, l in s.lines(since=first.taken) if l in OUTCOMES], ["SpaceShips win"])
            s.key("Down", "Return")
            self.assertEqual(s.wait_exit(), 0)

    @harness.runs_alone
    def test_escape_in_play_returns_to_the_menu_without_outcome_or_final_sequence(self):
        with Session("escape") as s:
            _, first = play(s)
            pilot = Pilot(s)
            pilot.calibrate(first)
            pilot.fly(2.5, until=r"^(player 1 wins|SpaceShips win)$")
            self.assertEqual(outcome_lines(s), [], "the match ended before Escape")
            pressed = time.monotonic()
            s.key("Escape")
            s.wait_picture(screens.is_menu, "the menu after Escape", interval=0.02)
            self.assertEqual(outcome_lines(s), [])
            finals = [img for _, img in s.shots if img.taken > pressed and screens.is_any_final(img)]
            self.assertEqual(len(finals), 0, "a final sequence after Escape")
            s.key("Down", "Return")
            self.assertEqual(s.wait_exit(), 0)

    def test_escape_during_the_countdown_ends_the_match_after_its_first_frame(self):
        with Session("escape-countdown") as s:
            s.wait_picture(screens.is_menu, "the menu")
            s.key("Return")
            s.wait_picture(screens.is_countdown, "the countdown")
            pressed = time.monotonic()
            s.key("Escape")
            # The key waits in the queue; the first frame of the match takes it.
            s.wait_picture(screens.is_menu, "the menu after the countdown", interval=0.02)
            self.assertEqual(outcome_lines(s), [])
            finals = [img for _, img in s.shots if img.taken > pressed and screens.is_any_final(img)]
            self.assertEqual(len(finals), 0, "a final sequence after Escape")
            s.key("Down", "Return")
            self.assertEqual(s.wait_exit(), 0)

    @harness.runs_alone
    def test_close_request_in_play_counts_as_a_win_without_outcome_line(self):
        texts = widths("Winner !", "Loser !")
        with Session("close") as s:
            _, first = play(s)
            pilot = Pilot(s)
            pilot.calibrate(first)
            pilot.fly(2.0, until=r"^(player 1 wins|SpaceShips win)$")
            self.assertEqual(outcome_lines(s), [], "the match ended before the close request")
            sent = time.monotonic()
            s.request_close()
            s.wait_picture(lambda img: screens.is_final(img, texts["Winner !"]), "the Winner ! sequence")
            s.wait_picture(screens.is_menu, "the menu after the match", interval=0.02)
            self.assertEqual(final_texts(s, sent, texts), ["Winner !"])
            self.assertEqual(outcome_lines(s), [])
            # The program goes on: the menu keeps drawing, then quits normally.
            self.assertTrue(s.alive())
            s.wait_line(r"^fps: ", since=time.monotonic())
            s.key("Down", "Return")
            self.assertEqual(s.wait_exit(), 0)

    def test_f1_toggles_full_screen_or_says_why_not_and_play_goes_on(self):
        with Session("fullscreen") as s:
            # With no window manager on this display, the request for full
            # screen reaches the root window, where the test reads it.
            wm = harness.XConnection(s.xvfb.display)
            try:
                self.check_f1(s, wm)
            finally:
                wm.close()

    def check_f1(self, s, wm):
        wm.watch_root()
        fail_text = "Failed to Toggle Full Screen Mode: "

        def toggled(pressed, add):
            """Waits for the game's answer to F1: a request to the window
            system to add (or remove) the full-screen state, or the failure
            with its reason."""
            deadline = time.monotonic() + harness.bound(60)
            while True:
                failures = [l for _, l in s.lines("err", since=pressed) if l.startswith(fail_text)]
                if failures:
                    self.assertGreater(len(failures[0]), len(fail_text), "no reason given")
                    return False
                for kind, action, names in wm.root_messages():
                    if kind == "_NET_WM_STATE" and "_NET_WM_STATE_FULLSCREEN" in names:
                        self.assertEqual(action, 1 if add else 0)
                        return True
                self.assertLess(time.monotonic(), deadline, "F1 neither toggled full screen nor reported a failure")
                time.sleep(0.05)

        play(s)
        pressed = time.monotonic()
        s.key("F1")
        full = toggled(pressed, add=True)
        # The match goes on to its end, the final sequence and the menu run
        # (their frames are counted), and the menu still takes keys.
        t_out, _ = s.wait_line(r"^SpaceShips win$", timeout=60)
        s.wait_line(r"^fps: ", since=t_out + 3.0)
        self.assertTrue(s.alive())
        # A second F1, waiting in the queue through the countdown, toggles back.
        s.key("Return")
        if full:
            s.key("F1")
            toggled(time.monotonic(), add=False)
        t_out, _ = s.wait_line(r"^SpaceShips win$", timeout=60, since=t_out + 0.01)
        # With no window manager to carry the requests out, the window keeps
        # its size and the pictures stay scaled; the menu is known by its keys.
        s.wait_line(r"^fps: ", since=t_out + 3.0)
        s.key("Down", "Return")
        self.assertEqual(s.wait_exit(), 0)

    def test_matches_in_a_row_each_start_with_a_countdown_and_fresh_actors(self):
        with Session("in-a-row") as s:
            for match in range(1, 4):
                first, _ = lose(s, f"match {match}", countdown=True)
                # The previous character was beamed up; a new one stands at the start.
                self.assert_scene_of_a_new_match(first)
                self.assertEqual(len(outcome_lines(s)), match)
            lasted = [l for _, l in s.lines() if l.startswith("you lasted: ")]
            self.assertEqual(len(lasted), 3)
            s.wait_picture(screens.is_menu, "the menu after three matches")
            s.key("Down", "Return")
            self.assertEqual(s.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
