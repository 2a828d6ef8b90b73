"""Drives the real game as a player would, under its own X server.

A `Session` starts an Xvfb (Mesa's software OpenGL, as the test command
sets it up), starts the game in its asset folder (through the launcher, or
the binary itself in a scratch copy of the assets), captures standard output
and standard error line by line with the time each line arrived, presses keys
through the X test extension (xdotool), sends window-close requests and
signals, and takes screenshots that the checks read pixel by pixel. A session
ends a game that still runs with SIGTERM, and with SIGKILL only if that has
not ended it within a bound.

Every wait polls with a generous bound: the game runs as fast as llvmpipe
lets it, which on a busy two-core machine may be a few frames per second.
On failure the session keeps its screenshots, logs and a note of what it was
waiting for in VELMORAK_E2E_ARTIFACTS/<case>/.

X is reached through Debian's python3-xlib for the screenshots and the close
request, PNG files are written with python3-pil, and SDL_ttf through ctypes
gives the size of the texts the game renders.
"""

import ctypes
import ctypes.util
import os
import re
import shutil
import signal
import subprocess
import tempfile
import threading
import time

import PIL.Image
import Xlib.display
import Xlib.error
import Xlib.protocol.event
from Xlib import X

WIDTH, HEIGHT = 1024, 768

# A bound for things that take a moment on an idle machine; CI may run on two
# busy cores with several X servers, so every wait is far more patient.
PATIENCE = float(os.environ.get("VELMORAK_E2E_PATIENCE", "1.0"))


def bound(seconds):
    return seconds * PATIENCE


def runs_alone(test):
    """Marks a case that steers the character through a match: CTest runs it
    with no other test beside it, so that it sees the game at its usual pace."""
    test.runs_alone = True
    return test


class WaitTimeout(AssertionError):
    pass


def build_dir():
    """VELMORAK_BUILD_DIR, or the build/ folder of this source tree."""
    path = os.environ.get("VELMORAK_BUILD_DIR") or os.path.join(os.path.dirname(__file__), "..", "..", "build")
    return os.path.abspath(path)


def artifacts_root():
    return os.environ.get("VELMORAK_E2E_ARTIFACTS", os.path.join(build_dir(), "e2e-artifacts"))


# ---------------------------------------------------------------- X11


class XConnection:
    def __init__(self, display):
        try:
            self._dpy = Xlib.display.Display(display)
        except Xlib.error.DisplayError as e:
            raise RuntimeError(f"cannot open X display {display}: {e}") from e
        # A window that vanishes between two calls must not end the test
        # with an error on a request that has no reply.
        self._dpy.set_error_handler(lambda error, request: None)
        self._bits = {f.depth: f.bits_per_pixel for f in self._dpy.display.info.pixmap_formats}

    def close(self):
        if self._dpy:
            self._dpy.close()
            self._dpy = None

    def _window(self, window):
        return self._dpy.create_resource_object("window", window)

    def grab(self, window, x=0, y=0, width=WIDTH, height=HEIGHT):
        """The window's pixels as an Image, or None if it cannot be read.
        The picture was on the screen at some moment between the image's
        `asked` and `taken` times."""
        asked = time.monotonic()
        try:
            reply = self._window(window).get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
        except Xlib.error.XError:
            return None
        bits = self._bits.get(reply.depth)
        if bits != 32:
            raise RuntimeError(f"screenshot has {bits} bits per pixel, expected 32")
        shot = Image(width, height, len(reply.data) // height, reply.data)
        shot.asked = asked
        return shot

    def watch_root(self):
        """Receive what clients ask of the window manager (sent to the root
        window); with no window manager running, nobody else acts on it."""
        self._dpy.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self._dpy.sync()

    def _atom_name(self, atom):
        if not atom:
            return ""
        try:
            return self._dpy.get_atom_name(atom)
        except Xlib.error.XError:
            return ""

    def root_messages(self):
        """The client messages received since the last call: (type, [atom names of the data])."""
        found = []
        while self._dpy.pending_events():
            ev = self._dpy.next_event()
            if ev.type != X.ClientMessage:
                continue
            fmt, data = ev.data
            if fmt == 32:
                names = [self._atom_name(data[i]) for i in (1, 2)]
                found.append((self._atom_name(ev.client_type), data[0], names))
        return found

    def request_close(self, window):
        """What a window manager sends when the user closes a window."""
        target = self._window(window)
        protocols = self._dpy.intern_atom("WM_PROTOCOLS")
        delete = self._dpy.intern_atom("WM_DELETE_WINDOW")
        ev = Xlib.protocol.event.ClientMessage(window=target, client_type=protocols,
                                               data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        target.send_event(ev, event_mask=0)
        self._dpy.sync()


# ---------------------------------------------------------------- images


class Image:
    """A screenshot: 32-bit pixels, blue, green, red, pad (X's little-endian ZPixmap)."""

    def __init__(self, width, height, stride, raw):
        self.width, self.height, self.stride, self.raw = width, height, stride, raw
        # Stamped once the pixels have arrived: the picture was on the screen
        # no later than this.
        self.taken = time.monotonic()
        self.asked = self.taken

    def same_pixels(self, other):
        return other is not None and self.raw == other.raw

    def pixel(self, x, y):
        o = y * self.stride + 4 * x
        b, g, r = self.raw[o], self.raw[o + 1], self.raw[o + 2]
        return r, g, b

    def samples(self, x0=0, y0=0, x1=None, y1=None, step=4):
        """(x, y, r, g, b) over a grid of the rectangle [x0, x1) × [y0, y1)."""
        x1 = self.width if x1 is None else x1
        y1 = self.height if y1 is None else y1
        raw, stride = self.raw, self.stride
        for y in range(y0, y1, step):
            row = y * stride
            for x in range(x0, x1, step):
                o = row + 4 * x
                yield x, y, raw[o + 2], raw[o + 1], raw[o]

    def share(self, test, step=4, **rect):
        n = hit = 0
        for _, _, r, g, b in self.samples(step=step, **rect):
            n += 1
            if test(r, g, b):
                hit += 1
        return hit / n if n else 0.0

    def box(self, test, step=2, **rect):
        """Bounding box (x0, y0, x1, y1) of the sampled pixels that pass, or None."""
        xs, ys = [], []
        for x, y, r, g, b in self.samples(step=step, **rect):
            if test(r, g, b):
                xs.append(x)
                ys.append(y)
        if not xs:
            return None
        return min(xs), min(ys), max(xs) + step, max(ys) + step

    def save_png(self, path):
        PIL.Image.frombuffer("RGB", (self.width, self.height), self.raw, "raw", "BGRX", self.stride, 1).save(path)


def is_black(r, g, b):
    return r < 12 and g < 12 and b < 12


def is_text_green(r, g, b):
    """The overlays' label colour: pure green, blended over whatever is below."""
    return g > 150 and r < 110 and b < 110 and g > r + 80 and g > b + 80


# ---------------------------------------------------------------- text sizes

_ttf = None


def text_width(text, size, font_path):
    """The pixel width SDL_ttf gives `text` in the game's font at `size` points."""
    global _ttf
    if _ttf is None:
        lib = ctypes.CDLL(ctypes.util.find_library("SDL_ttf-2.0") or "libSDL_ttf-2.0.so.0")
        lib.TTF_OpenFont.restype = ctypes.c_void_p
        lib.TTF_OpenFont.argtypes = [ctypes.c_char_p, ctypes.c_int]
        lib.TTF_SizeText.argtypes = [ctypes.c_void_p, ctypes.c_char_p,
                                     ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
        lib.TTF_CloseFont.argtypes = [ctypes.c_void_p]
        if lib.TTF_Init() < 0:
            raise RuntimeError("TTF_Init failed")
        _ttf = lib
    font = _ttf.TTF_OpenFont(font_path.encode(), size)
    if not font:
        raise RuntimeError(f"cannot open the font {font_path}")
    w, h = ctypes.c_int(), ctypes.c_int()
    _ttf.TTF_SizeText(font, text.encode(), ctypes.byref(w), ctypes.byref(h))
    _ttf.TTF_CloseFont(font)
    return w.value


# ---------------------------------------------------------------- the X server


class Xvfb:
    def __init__(self):
        self.proc = None
        self.display = None

    def start(self):
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", "-noreset", "+extension", "GLX"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        os.close(write_fd)
        deadline = time.monotonic() + bound(60)
        data = b""
        with os.fdopen(read_fd, "rb", buffering=0) as f:
            os.set_blocking(f.fileno(), False)
            while not data.endswith(b"\n"):
                if time.monotonic() > deadline or self.proc.poll() is not None:
                    self.stop()
                    raise RuntimeError("Xvfb did not start")
                try:
                    chunk = f.read()
                except BlockingIOError:
                    chunk = None
                if chunk:
                    data += chunk
                else:
                    time.sleep(0.05)
        self.display = ":" + data.decode().strip()
        return self.display

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc = None


# ---------------------------------------------------------------- the game


class _LineReader(threading.Thread):
    def __init__(self, stream, lines, cond):
        super().__init__(daemon=True)
        self.stream, self.lines, self.cond = stream, lines, cond

    def run(self):
        for raw in iter(self.stream.readline, b""):
            line = raw.decode("utf-8", "replace").rstrip("\n")
            with self.cond:
                self.lines.append((time.monotonic(), line))
                self.cond.notify_all()
        self.stream.close()


def scratch_assets(where):
    """A private copy of the generated assets that a case may break."""
    src = os.path.join(build_dir(), "assets")
    dst = os.path.join(where, "assets")
    shutil.copytree(src, dst)
    return dst


class Session:
    """One X server and one run of the game in it."""

    def __init__(self, name, asset_dir=None, extra_env=None, argv=None, cwd=None):
        self.name = name
        self.asset_dir = asset_dir
        self.argv, self.cwd = argv, cwd
        self.extra_env = extra_env or {}
        self.xvfb = Xvfb()
        self.x = None
        self.proc = None
        self.window = None
        self.out, self.err = [], []
        self._cond = threading.Condition()
        self._readers = []
        self.shots = []  # (label, Image) kept for the artefacts
        self.notes = []
        self.started = None

    # -- lifetime

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.finish(failed=True)
            raise
        return self

    def __exit__(self, kind, value, tb):
        self.finish(failed=kind is not None)
        return False

    def env(self):
        env = dict(os.environ)
        env.update({
            "DISPLAY": self.xvfb.display,
            "LIBGL_ALWAYS_SOFTWARE": "1",
            "GALLIUM_DRIVER": "llvmpipe",
            "LP_NUM_THREADS": env.get("LP_NUM_THREADS", "2"),
            "SDL_VIDEODRIVER": "x11",
            "SDL_AUDIODRIVER": "dummy",
            # The launcher would let a player's own files stand in for the
            # game's: the cases play the build's assets only.
            "XDG_DATA_HOME": "/nonexistent",
        })
        env.update(self.extra_env)
        return env

    def command(self):
        if self.argv is not None:
            return self.argv, self.cwd
        if self.asset_dir is None:
            return [os.path.join(build_dir(), "velmorak-run")], None
        # The launcher enters the build's asset folder; a case with its own
        # assets starts the same binary in that folder instead.
        return [os.path.join(build_dir(), "velmorak")], self.asset_dir

    def start(self, wait_window=True):
        self.xvfb.start()
        self.x = XConnection(self.xvfb.display)
        self.launch(wait_window)

    def launch(self, wait_window=True):
        argv, cwd = self.command()
        self.started = time.monotonic()
        self.proc = subprocess.Popen(argv, cwd=cwd, env=self.env(), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self._readers = [_LineReader(self.proc.stdout, self.out, self._cond),
                         _LineReader(self.proc.stderr, self.err, self._cond)]
        for r in self._readers:
            r.start()
        if wait_window:
            self.wait_window()

    def wait_window(self, timeout=60):
        deadline = time.monotonic() + bound(timeout)
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                self._fail(f"the game ended with code {self.proc.returncode} before its window appeared")
            found = self.xdotool("search", "--name", "^Velmorak$", check=False)
            ids = found.split()
            if ids:
                self.window = int(ids[0])
                self.xdotool("windowfocus", "--sync", str(self.window), check=False)
                return self.window
            time.sleep(0.1)
        self._fail("no window named Velmorak appeared")

    def signal(self, sig):
        """Sends `sig` to the game this session started, by its process id."""
        self.note(f"signal {signal.Signals(sig).name}")
        os.kill(self.proc.pid, sig)

    def stop(self, grace=15):
        """Ends the game this session started, if it still runs: SIGTERM, which
        the game answers by ending in order, then SIGKILL if it has not ended
        within the bound."""
        if self.proc and self.proc.poll() is None:
            self.signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=bound(grace))
            except subprocess.TimeoutExpired:
                self.note("still running after SIGTERM: SIGKILL")
                os.kill(self.proc.pid, signal.SIGKILL)
        if self.proc:
            self.proc.wait()
        for r in self._readers:
            r.join(timeout=10)

    def finish(self, failed):
        self.stop()
        if self.x:
            self.x.close()
            self.x = None
        self.xvfb.stop()
        if failed or os.environ.get("VELMORAK_E2E_KEEP"):
            self.save_artifacts()

    def save_artifacts(self):
        where = os.path.join(artifacts_root(), self.name)
        os.makedirs(where, exist_ok=True)
        with open(os.path.join(where, "stdout.txt"), "w") as f:
            f.writelines(self._stamped(self.out))
        with open(os.path.join(where, "stderr.txt"), "w") as f:
            f.writelines(self._stamped(self.err))
        with open(os.path.join(where, "notes.txt"), "w") as f:
            f.writelines(n + "\n" for n in self.notes)
        for i, (label, img) in enumerate(self.shots[-12:]):
            img.save_png(os.path.join(where, f"{i:02d}-{label}.png"))
        print(f"artefacts of {self.name} kept in {where}")

    def _stamped(self, lines):
        t0 = self.started or 0
        return [f"{t - t0:8.3f} {line}\n" for t, line in lines if "supported extensions" not in line]

    def note(self, text):
        self.notes.append(f"{self.elapsed():8.3f} {text}")

    def elapsed(self):
        return time.monotonic() - (self.started or time.monotonic())

    def _fail(self, message):
        self.note("FAILED: " + message)
        raise WaitTimeout(message)

    # -- input

    def xdotool(self, *args, check=True):
        res = subprocess.run(["xdotool", *args], env=self.env(), capture_output=True, text=True,
                             timeout=bound(30))
        if check and res.returncode != 0:
            raise RuntimeError(f"xdotool {' '.join(args)} failed: {res.stderr.strip()}")
        return res.stdout

    def key(self, *names):
        self.note("key " + " ".join(names))
        self.xdotool("key", "--delay", "30", *names)

    def keydown(self, *names):
        self.xdotool("keydown", *names)

    def keyup(self, *names):
        self.xdotool("keyup", *names)

    def request_close(self):
        self.note("window-close request")
        self.x.request_close(self.window)

    # -- output

    def lines(self, stream="out", since=0.0):
        src = self.out if stream == "out" else self.err
        with self._cond:
            return [(t, l) for t, l in src if t >= since]

    def wait_line(self, pattern, timeout=30, stream="out", since=0.0):
        """The first line matching `pattern` that arrived at or after `since`: (time, line)."""
        rx = re.compile(pattern)
        src = self.out if stream == "out" else self.err
        deadline = time.monotonic() + bound(timeout)
        with self._cond:
            while True:
                for t, line in src:
                    if t >= since and rx.search(line):
                        return t, line
                left = deadline - time.monotonic()
                if left <= 0 or (self.proc.poll() is not None and all(not r.is_alive() for r in self._readers)):
                    break
                self._cond.wait(min(left, 0.2))
        self._fail(f"no line matching {pattern!r} on std{stream}")

    def wait_exit(self, timeout=30):
        try:
            rc = self.proc.wait(timeout=bound(timeout))
        except subprocess.TimeoutExpired:
            self._fail("the game did not end")
        for r in self._readers:
            r.join(timeout=10)
        return rc

    def alive(self):
        return self.proc.poll() is None

    # -- pictures

    def shot(self, label="shot"):
        img = self.x.grab(self.window)
        if img is None:
            self._fail("the game window could not be read")
        self.shots.append((label, img))
        del self.shots[:-40]
        return img

    def wait_picture(self, test, what, timeout=30, interval=0.05):
        """Screenshots until `test(image)` holds; returns that image.

        A screenshot with the same pixels as the one before is not tested
        again (nor kept): a still screen, such as a countdown text, costs
        only the capture, so on a starved machine the pictures still come
        often enough not to miss a short-lived one. `test` is called once
        for each new picture, in the order they were taken."""
        deadline = time.monotonic() + bound(timeout)
        last = None
        while True:
            if not self.alive():
                self._fail(f"the game ended (code {self.proc.returncode}) while waiting for {what}")
            img = self.x.grab(self.window)
            if img is None:
                self._fail("the game window could not be read")
            if not img.same_pixels(last):
                last = img
                self.shots.append((what.replace(" ", "-"), img))
                del self.shots[:-40]
                if test(img):
                    self.note(f"seen: {what}")
                    return img
            if time.monotonic() > deadline:
                self._fail(f"never saw {what}")
            time.sleep(interval)


def tempdir(prefix):
    return tempfile.mkdtemp(prefix=prefix)
