"""The main menu of the real game, started by its launcher."""

import os
import time
import unittest

import harness
import screens
from harness import Session


def font_path():
    return os.path.join(harness.build_dir(), "assets", "data", "WAR2.TTF")


def label_height(session, region):
    img = session.wait_picture(screens.is_menu, "the menu")
    box = screens.green_box(img, region, step=1)
    return box[3] - box[1]


def rocks(session, region, timeout=30):
    """The selected label swings about its centre: its height changes."""
    first = label_height(session, region)
    deadline = time.monotonic() + harness.bound(timeout)
    while time.monotonic() < deadline:
        if label_height(session, region) != first:
            return True
        time.sleep(0.03)
    return False


def clear_of_the_other(img, rocking):
    """The rocking label keeps to its own half of the menu. It swings by its
    rate times the frame interval and turns back only past ten degrees, so a
    long frame (the menu's first one spans the start-up) swings it so far that
    its ends reach into the other label's region; such a picture shows
    nothing of the other label alone."""
    box = screens.green_box(img, rocking, step=1)
    if box is None:
        return False
    if rocking is screens.PLAY:
        return box[3] < screens.PLAY["y1"]
    return box[1] > screens.QUIT["y0"]


def stands_still(session, region, rocking, span=1.5, pictures=5, timeout=30):
    """Over more than one swing of the selected label, this one keeps its
    height in every picture where the swinging one keeps to its own half."""
    heights = set()
    looked = 0
    end = time.monotonic() + span
    deadline = time.monotonic() + harness.bound(timeout)
    while (time.monotonic() < end or looked < pictures) and time.monotonic() < deadline:
        img = session.wait_picture(screens.is_menu, "the menu")
        if clear_of_the_other(img, rocking):
            box = screens.green_box(img, region, step=1)
            heights.add(box[3] - box[1])
            looked += 1
        time.sleep(0.03)
    return looked >= pictures and len(heights) == 1


class MenuTest(unittest.TestCase):
    def test_menu_shows_labels_over_background_and_quit_ends_with_code_0(self):
        with Session("menu-quit") as s:
            img = s.wait_picture(screens.is_menu, "the menu")
            # The start-up report comes first on standard output.
            s.wait_line(r"^supported extensions: GL_")
            s.wait_line(r"^multi texturing (not )?supported$")

            # The background fills the window; the labels are the texts the
            # game renders, centred on two thirds of the width, Play above Quit.
            self.assertLess(screens.black_share(img), 0.2)
            play = screens.green_box(img, screens.PLAY, step=1)
            quit_ = screens.green_box(img, screens.QUIT, step=1)
            self.assertTrue(screens.looks_like_text(quit_, harness.text_width("Quit", 56, font_path())), quit_)
            for box in (play, quit_):
                self.assertAlmostEqual(screens.centre_x(box), 1024 / 1.5, delta=12)
            self.assertLess(play[3], quit_[1] + 4)
            self.assertAlmostEqual((quit_[1] + quit_[3]) / 2, 384, delta=12)

            # "Play" is selected at first and rocks; "Quit" stands still.
            self.assertTrue(rocks(s, screens.PLAY), "the selected Play does not rock")
            self.assertTrue(stands_still(s, screens.QUIT, screens.PLAY), "Quit rocks while Play is selected")

            s.key("Down")
            self.assertTrue(rocks(s, screens.QUIT), "Down did not select Quit")
            self.assertTrue(stands_still(s, screens.PLAY, screens.QUIT), "Play still rocks after Down")

            s.key("Return")
            # Watch the window until it goes: it never shows the countdown.
            countdowns = 0
            while s.alive():
                img = s.x.grab(s.window)
                if img is None:
                    break
                countdowns += screens.is_countdown(img)
            self.assertEqual(s.wait_exit(), 0)
            self.assertEqual(countdowns, 0, "a countdown after Quit")
            out = [line for _, line in s.lines()]
            self.assertFalse([l for l in out if l in ("player 1 wins", "SpaceShips win")], out[-5:])

    def test_up_and_down_at_the_ends_of_the_menu_change_nothing(self):
        with Session("menu-ends") as s:
            s.wait_picture(screens.is_menu, "the menu")
            # Up on "Play" keeps "Play"; Down, Down on "Quit" keeps "Quit";
            # so Up Down Down Return quits.
            s.key("Up", "Down", "Down", "Return")
            self.assertEqual(s.wait_exit(), 0)

    def test_close_request_in_the_menu_does_not_end_the_program(self):
        with Session("menu-close") as s:
            s.wait_picture(screens.is_menu, "the menu")
            s.request_close()
            sent = time.monotonic()
            # The menu keeps drawing frames: two more frame-rate reports.
            t, _ = s.wait_line(r"^fps: ", since=sent + 0.01)
            s.wait_line(r"^fps: ", since=t + 0.01)
            self.assertTrue(s.alive())
            s.wait_picture(screens.is_menu, "the menu after the close request")
            s.key("Down", "Return")
            self.assertEqual(s.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
