"""The installed game, started through its launcher as a player starts it.

Not a CTest case: the packaging suite (scripts/test.d/50-package.sh) runs it
after installing the game's packages, with

  VELMORAK_GAME      the installed launcher (default /usr/games/velmorak)
  VELMORAK_SDL_DIR   if set, a folder holding another SDL 1.2 build
                     (libSDL-1.2.so.0), which the game must then be running on

Each case gives the player a home of their own, so that the player's folder
~/.local/share/velmorak/ is what the case puts there.
"""

import os
import shutil
import subprocess
import tempfile
import unittest

import screens
from game_process import game_pid
from gltf_figure import write_box_figure
from harness import Image, Session


def magenta(r, g, b):
    """The player's character: a texture of pure magenta, lit and shaded."""
    return r >= 90 and b >= 90 and g <= 0.4 * min(r, b)


def sdl_libraries(pid):
    """The SDL 1.2 libraries mapped into the process."""
    with open(f"/proc/{pid}/maps") as f:
        return sorted({line.split()[-1] for line in f if "libSDL-1.2.so" in line})


class InstalledGameTest(unittest.TestCase):
    def setUp(self):
        self.game = os.environ.get("VELMORAK_GAME", "/usr/games/velmorak")
        self.home = tempfile.mkdtemp(prefix="velmorak-player-")
        self.addCleanup(shutil.rmtree, self.home, True)
        self.own = os.path.join(self.home, ".local", "share", "velmorak")
        self.runtime = os.path.join(self.home, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        self.env = {"HOME": self.home, "XDG_RUNTIME_DIR": self.runtime}
        sdl = os.environ.get("VELMORAK_SDL_DIR")
        if sdl:
            self.env["LD_LIBRARY_PATH"] = sdl

    def session(self, name):
        s = Session(name, argv=[self.game], cwd="/tmp", extra_env=self.env)
        # The player's folder is the one under the case's home.
        s.extra_env["XDG_DATA_HOME"] = os.path.join(self.home, ".local", "share")
        return s

    def check_sdl(self, session):
        mapped = sdl_libraries(game_pid(session))
        session.note(f"SDL 1.2 in use: {mapped}")
        print(f"{session.name}: SDL 1.2 from {', '.join(mapped)}")
        self.assertTrue(mapped, "no SDL 1.2 library mapped into the game")
        want = os.environ.get("VELMORAK_SDL_DIR")
        if want:
            for path in mapped:
                self.assertTrue(os.path.realpath(path).startswith(os.path.realpath(want) + "/"),
                                f"the game runs on {path}, not on the SDL in {want}")

    def quit_from_menu(self, session):
        session.wait_picture(screens.is_menu, "the menu again", timeout=60)
        session.key("Down", "Return")
        self.assertEqual(session.wait_exit(timeout=60), 0)
        # The launcher has removed the game's run folder.
        runs = os.path.join(self.runtime, "velmorak")
        self.assertEqual(os.listdir(runs) if os.path.isdir(runs) else [], [])

    def play_first_frame(self, session):
        session.wait_picture(screens.is_menu, "the menu", timeout=60)
        session.key("Return")
        img = session.wait_picture(screens.is_match, "the match", timeout=60, interval=0.02)
        session.key("Escape")
        return img

    def put_player_texture(self):
        """A character texture of the player's own: the game's Duke.png, in magenta."""
        os.makedirs(os.path.join(self.own, "images"), exist_ok=True)
        size = 64
        Image(size, size, 4 * size, bytes([255, 0, 255, 0]) * (size * size)).save_png(
            os.path.join(self.own, "images", "Duke.png"))

    def test_the_game_shows_its_menu_from_any_folder_and_quits_with_code_0(self):
        with self.session("installed-menu") as s:
            img = s.wait_picture(screens.is_menu, "the menu", timeout=90)
            self.assertEqual((img.width, img.height), (1024, 768))
            self.check_sdl(s)
            s.key("Down", "Return")
            self.assertEqual(s.wait_exit(timeout=60), 0)
            self.assertEqual(s.lines("err"), [])
            self.assertTrue(any(line.startswith("multi texturing") for _, line in s.lines()))

    def test_a_players_character_shows_in_a_match_and_removing_it_restores_the_game_one(self):
        self.put_player_texture()
        with self.session("installed-player-character") as s:
            img = self.play_first_frame(s)
            self.check_sdl(s)
            found = screens.blobs(img, magenta, min_cells=8)
            self.assertTrue(found, "the player's magenta character is not in the match")
            self.assertIsNone(screens.character(img), "the game's own character is in the match")
            self.quit_from_menu(s)
            self.assertEqual(s.lines("err"), [])

        os.remove(os.path.join(self.own, "images", "Duke.png"))
        with self.session("installed-stock-character") as s:
            img = self.play_first_frame(s)
            self.assertIsNotNone(screens.character(img), "the game's own character is not back")
            self.assertEqual(screens.blobs(img, magenta, min_cells=8), [])
            self.quit_from_menu(s)
            self.assertEqual(s.lines("err"), [])

    def test_a_character_converted_into_the_players_folder_shows_in_a_match_and_removing_it_restores_the_game_one(self):
        # A magenta box on two bones, converted by the installed rvconvert
        # straight into the player's folder: its colour image has a name the
        # game's data lacks, which only the converted mesh names.
        rvconvert, rvinfo = shutil.which("rvconvert"), shutil.which("rvinfo")
        self.assertTrue(rvconvert and rvinfo, "the installed tools (velmorak-tools) are not on the PATH")
        model = os.path.join(self.home, "figure", "model.gltf")
        os.makedirs(os.path.dirname(model))
        write_box_figure(model, (255, 0, 255))
        mesh = os.path.join(self.own, "mesh", "Duke.rvm")
        images = os.path.join(self.own, "images")
        out = subprocess.run([rvconvert, model, "-o", mesh, "--images", images, "--height", "1.235",
                              "--clip", "0=Still", "--clip", "0=Walk", "--clip", "0=Dance", "--clip", "0=Cry"],
                             cwd=self.home, capture_output=True, text=True, timeout=120)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        wrote = sorted(line[len("wrote "):].split(":")[0] for line in out.stdout.splitlines()
                       if line.startswith("wrote "))
        self.assertEqual(wrote, sorted([mesh] + [mesh[:-4] + f"_{clip}.rva" for clip in ("Still", "Walk", "Dance", "Cry")]
                                       + [os.path.join(images, "Duke_colour_ff00ff.png")]))
        check = subprocess.run([rvinfo, "--character", mesh], capture_output=True, text=True, timeout=60)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        self.assertIn("surface 0 texture: Duke_colour_ff00ff.png", check.stdout)

        with self.session("installed-converted-character") as s:
            img = self.play_first_frame(s)
            found = screens.blobs(img, magenta, min_cells=8)
            self.assertTrue(found, "the converted magenta character is not in the match")
            self.assertIsNone(screens.character(img), "the game's own character is in the match")
            self.quit_from_menu(s)
            self.assertEqual(s.lines("err"), [])

        for path in wrote:
            os.remove(path)
        with self.session("installed-stock-after-converted") as s:
            img = self.play_first_frame(s)
            self.assertIsNotNone(screens.character(img), "the game's own character is not back")
            self.assertEqual(screens.blobs(img, magenta, min_cells=8), [])
            self.quit_from_menu(s)
            self.assertEqual(s.lines("err"), [])

    def test_an_unreadable_player_folder_is_one_line_and_the_games_own_files(self):
        self.put_player_texture()
        os.makedirs(self.own, exist_ok=True)
        os.symlink("mesh", os.path.join(self.own, "mesh"))  # a loop nobody can read
        with self.session("installed-unreadable-folder") as s:
            s.wait_line("cannot read", stream="err", timeout=60)
            img = self.play_first_frame(s)
            self.assertIsNotNone(screens.character(img))
            self.quit_from_menu(s)
            self.assertEqual([line for _, line in s.lines("err")],
                             [f"velmorak: cannot read {self.own}/mesh; playing with the game's own files"])


if __name__ == "__main__":
    unittest.main()
