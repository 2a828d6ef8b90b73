"""The real game with missing or broken assets, each case in its own copy of
the asset folder (the game reads mesh/, images/ and data/ relative to its
working directory; the launcher would enter the build's own folder)."""

import os
import shutil
import signal
import time
import unittest

import harness
import screens
from harness import Session


def broken_copy(test, name):
    where = harness.tempdir(f"velmorak-e2e-{name}-")
    test.addCleanup(shutil.rmtree, where, True)
    return harness.scratch_assets(where)


def resident_peak_kb(pid):
    """The peak resident memory of a running process, in kB."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise AssertionError(f"no VmHWM for process {pid}")


def scene_on_screen(img):
    """A match without its overlays: the scene fills the window."""
    return screens.black_share(img) < 0.4 and screens.arena_in_the_middle(img)


def background_only(img):
    return screens.black_share(img) < 0.4 and not scene_on_screen(img)


class AssetsTest(unittest.TestCase):
    def test_missing_model_file_ends_with_the_readers_line_and_code_1(self):
        # The arena, the character, one of its animations and the saucer are
        # first read when the first match is set up, after the countdown.
        for missing in ("mesh/IceCreamWorld.rvm", "mesh/Duke.rvm", "mesh/Duke_Walk.rva", "mesh/SpaceShip.rvm"):
            with self.subTest(missing=missing):
                assets = broken_copy(self, "missing-model")
                os.remove(os.path.join(assets, missing))
                with Session("missing-" + os.path.basename(missing), asset_dir=assets) as s:
                    s.wait_picture(screens.is_menu, "the menu")
                    s.key("Return")
                    rc = s.wait_exit(timeout=60)
                    self.assertEqual(rc, 1, f"exit code {rc}" + (
                        f" (signal {signal.Signals(-rc).name})" if rc < 0 else ""))
                    s.wait_line(r"^Could not open the file, " + missing.replace(".", r"\.") + "$")
                    err = [l for _, l in s.lines("err")]
                    self.assertFalse([l for l in err if "terminate called" in l or "core dumped" in l], err)
                    self.assertEqual([f for f in os.listdir(assets) if f.startswith("core")], [])

    def test_broken_picture_is_reported_and_the_game_still_plays(self):
        cases = [
            # file, what is wrong with it, the screen that shows the loss
            ("images/MainMenuBackground.png", b"not a picture at all\n"),
            ("images/Space.png", b"\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR"),
            ("images/Beam.tga", b""),
            ("images/Duke.png", b"\x00" * 64),
        ]
        for name, content in cases:
            with self.subTest(picture=name):
                assets = broken_copy(self, "broken-picture")
                with open(os.path.join(assets, name), "wb") as f:
                    f.write(content)
                with Session("broken-" + os.path.basename(name), asset_dir=assets) as s:
                    # An untextured background is white; the labels stay green.
                    s.wait_picture(screens.is_menu, "the menu")
                    s.key("Return")
                    s.wait_picture(screens.is_countdown, "the countdown")
                    s.wait_picture(lambda img: screens.black_share(img) < 0.4 and screens.counter_box(img),
                                   "the match")
                    # Standing still, the beam is fired and the match is lost.
                    s.wait_line(r"^SpaceShips win$", timeout=60)
                    s.wait_picture(screens.is_menu, "the menu after the match")
                    err = [l for _, l in s.lines("err")]
                    self.assertTrue([l for l in err if name in l], f"nothing on stderr names {name}: {err}")
                    s.key("Down", "Return")
                    self.assertEqual(s.wait_exit(), 0)

    def test_broken_meshes_are_named_and_a_huge_one_is_refused_unread(self):
        # Random bytes, a text file and a sparse 4 GiB file that starts like a
        # mesh: each mesh stays empty, the fixed line stays on stdout, stderr
        # names the file, and the huge one costs no memory. The game plays on.
        def play(assets):
            with Session("broken-meshes", asset_dir=assets) as s:
                s.wait_picture(screens.is_menu, "the menu")
                s.key("Return")
                s.wait_picture(screens.is_countdown, "the countdown")
                s.wait_line(r"^SpaceShips win$", timeout=90)
                peak = resident_peak_kb(s.proc.pid)
                out = [l for _, l in s.lines("out")]
                err = [l for _, l in s.lines("err")]
                s.wait_picture(screens.is_menu, "the menu after the match")
                s.key("Down", "Return")
                self.assertEqual(s.wait_exit(), 0)
            return peak, out, err

        normal_peak, _, _ = play(broken_copy(self, "meshes-as-made"))
        assets = broken_copy(self, "broken-meshes")
        with open(os.path.join(assets, "mesh/SpaceShip.rvm"), "wb") as f:
            f.write(bytes((i * 151 + 7) % 256 for i in range(5000)))
        with open(os.path.join(assets, "mesh/IceCreamWorld.rvm"), "w") as f:
            f.write("an arena, honest\n")
        with open(os.path.join(assets, "mesh/Duke.rvm"), "r+b") as f:
            f.truncate(4 << 30)
        peak, out, err = play(assets)
        self.assertEqual(out.count("Not rvm format"), 2, out)
        self.assertIn("mesh/SpaceShip.rvm: not a mesh file (a mesh starts with the bytes FF 00)", err)
        self.assertIn("mesh/IceCreamWorld.rvm: not a mesh file (a mesh starts with the bytes FF 00)", err)
        self.assertIn("mesh/Duke.rvm: 4294967296 bytes, more than the 268435456 a mesh file may hold; not read", err)
        self.assertLess(peak, normal_peak + 50 * 1024, f"peak {peak} kB against {normal_peak} kB")

    def test_missing_font_leaves_menu_and_matches_without_texts(self):
        assets = broken_copy(self, "no-font")
        os.remove(os.path.join(assets, "data", "WAR2.TTF"))
        with Session("no-font", asset_dir=assets) as s:
            img = s.wait_picture(background_only, "the menu background")
            self.assertIsNone(screens.green_box(img, screens.PLAY))
            self.assertIsNone(screens.green_box(img, screens.QUIT))
            s.wait_line(r"^Error loading font$", stream="err")
            # Return still plays: a countdown of black frames, then the scene.
            sent = time.monotonic()
            s.key("Return")
            first = s.wait_picture(scene_on_screen, "the match", interval=0.02)
            self.assertGreaterEqual(first.taken - sent, 3.45)
            self.assertTrue([i for _, i in s.shots if i.taken > sent and screens.black_share(i) > 0.99],
                            "no black countdown")
            self.assertIsNone(screens.counter_box(first))
            s.wait_line(r"^SpaceShips win$", timeout=60)
            s.wait_picture(background_only, "the menu background after the match")
            s.key("Down", "Return")
            self.assertEqual(s.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
