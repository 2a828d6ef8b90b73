"""The player's own files through the build's launcher (build/velmorak-run),
with XDG_DATA_HOME and XDG_RUNTIME_DIR in a scratch folder: broken files are
named on one line each and the game plays with its own in their place, and
the run folder of links goes when the game ends, however it ends.
"""

import os
import shutil
import signal
import struct
import unittest

import harness
import screens
from game_process import game_pid
from harness import Image, Session


def magenta(r, g, b):
    """The player's texture for the character: pure magenta, lit and shaded."""
    return r >= 90 and b >= 90 and g <= 0.4 * min(r, b)


class PlayerFilesTest(unittest.TestCase):
    def setUp(self):
        self.home = harness.tempdir("velmorak-e2e-player-")
        self.addCleanup(shutil.rmtree, self.home, True)
        self.own = os.path.join(self.home, "data", "velmorak")
        self.runs = os.path.join(self.home, "runtime", "velmorak")
        os.makedirs(os.path.join(self.home, "runtime"), mode=0o700)
        for sub in ("mesh", "images", "data"):
            os.makedirs(os.path.join(self.own, sub))
        self.env = {"XDG_DATA_HOME": os.path.join(self.home, "data"),
                    "XDG_RUNTIME_DIR": os.path.join(self.home, "runtime")}

    def path(self, relative):
        return os.path.join(self.own, relative)

    def put_player_texture(self):
        size = 64
        Image(size, size, 4 * size, bytes([255, 0, 255, 0]) * (size * size)).save_png(self.path("images/Duke.png"))

    def run_folders(self):
        return sorted(os.listdir(self.runs)) if os.path.isdir(self.runs) else []

    def peak_in_a_match(self, name, env):
        """Plays into the first match; the game's peak resident memory (MB) and its session's lines."""
        with Session(name, extra_env=env) as s:
            s.wait_picture(screens.is_menu, "the menu", timeout=60)
            s.key("Return")
            img = s.wait_picture(lambda i: screens.is_match(i) and screens.saucers(i), "the match with its saucers",
                                 timeout=60, interval=0.02)
            with open(f"/proc/{game_pid(s)}/status") as f:
                peak = next(int(l.split()[1]) for l in f if l.startswith("VmHWM:")) / 1024.0
            s.key("Escape")
            s.wait_picture(screens.is_menu, "the menu again", timeout=60)
            s.key("Down", "Return")
            self.assertEqual(s.wait_exit(timeout=60), 0)
            return peak, img, [l for _, l in s.lines("err")]

    def test_broken_player_files_are_named_and_the_game_plays_with_its_own(self):
        self.put_player_texture()  # a good file among the broken ones
        with open(self.path("mesh/SpaceShip.rvm"), "wb") as f:
            f.write(bytes((i * 97 + 13) % 256 for i in range(4096)))
        with open(self.path("mesh/IceCreamWorld.rvm"), "wb") as f:
            f.write(struct.pack("<HI", 0x00FF, 4))
        os.truncate(self.path("mesh/IceCreamWorld.rvm"), 4 << 30)  # sparse
        os.mkfifo(self.path("images/Space.png"))
        os.mkdir(self.path("images/SpaceShip.png"))
        # The game's own mesh of the character, with one clip of four.
        assets = os.path.join(harness.build_dir(), "assets")
        shutil.copy(os.path.join(assets, "mesh/Duke.rvm"), self.path("mesh/Duke.rvm"))
        shutil.copy(os.path.join(assets, "mesh/Duke_Still.rva"), self.path("mesh/Duke_Still.rva"))
        with open(self.path("mesh/Duke_Walk.rva"), "w") as f:
            f.write("walk cycle, frames 1 to 24\n")
        with open(self.path("mesh/Duke_Cry.rva"), "wb") as f:
            f.write(struct.pack("<HI", 0x00FE, 1))
        os.truncate(self.path("mesh/Duke_Cry.rva"), 4 << 30)

        peak, img, err = self.peak_in_a_match("player-broken-files", self.env)
        self.assertTrue(screens.arena_in_the_middle(img), "the game's own arena is not in the match")
        self.assertTrue(screens.blobs(img, magenta, min_cells=8), "the player's texture is not on the character")
        own = self.own
        self.assertEqual(sorted(err), sorted([
            f"velmorak: {own}/mesh/IceCreamWorld.rvm is not a mesh file; playing with the game's own",
            f"velmorak: {own}/mesh/SpaceShip.rvm is not a mesh file; playing with the game's own",
            f"velmorak: {own}/mesh/Duke_Walk.rva is not an animation file; playing with the game's own character",
            f"velmorak: {own}/mesh/Duke_Cry.rva is not an animation file; playing with the game's own character",
            f"velmorak: {own}/mesh/Duke.rvm needs Duke_Walk.rva, Duke_Dance.rva and Duke_Cry.rva beside it; "
            "playing with the game's own character",
            f"velmorak: {own}/images/Space.png is not an image file; playing with the game's own",
            f"velmorak: {own}/images/SpaceShip.png is not an image file; playing with the game's own",
        ]))
        self.assertEqual(self.run_folders(), [])
        # The 4 GiB files cost the game nothing: its peak is that of a start
        # without player files, give or take.
        normal, _, _ = self.peak_in_a_match("player-none", {"XDG_DATA_HOME": os.path.join(self.home, "empty")})
        print(f"peak resident memory in a match: {peak:.1f} MB with the broken files, {normal:.1f} MB without")
        self.assertLess(peak, normal + 50, f"peak {peak:.1f} MB with the player's files, {normal:.1f} MB without")

    def test_the_run_folder_goes_however_the_game_ends(self):
        self.put_player_texture()
        # how the game is ended, and the launcher's exit status
        endings = [("Quit", 0), ("SIGTERM to the launcher", 0), ("SIGINT to the launcher", 0),
                   ("SIGKILL to the game", 128 + signal.SIGKILL)]
        with Session("player-run-folder", extra_env=self.env) as s:
            for n, (ending, status) in enumerate(endings):
                with self.subTest(ending=ending):
                    if n:
                        s.launch()
                    s.wait_picture(screens.is_menu, "the menu", timeout=60)
                    self.assertEqual(len(self.run_folders()), 1, self.run_folders())
                    if ending == "Quit":
                        s.key("Down", "Return")
                    elif ending.startswith("SIGKILL"):
                        os.kill(game_pid(s), signal.SIGKILL)
                    else:
                        s.signal(getattr(signal, ending.split()[0]))
                    self.assertEqual(s.wait_exit(timeout=60), status)
                    self.assertEqual(self.run_folders(), [])


if __name__ == "__main__":
    unittest.main()
