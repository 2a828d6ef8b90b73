"""Headless Chromium driven through its DevTools protocol, and a page server.

`Browser` starts Debian's chromium (VELMORAK_CHROMIUM, or `chromium` on the
PATH) headless, with software WebGL, a fresh profile and nothing that reaches
the network, and speaks the DevTools protocol over the pipe Chromium opens
on file descriptors 3 and 4 (--remote-debugging-pipe: NUL-terminated JSON
messages), so no port is opened; its screenshots are decoded with Debian's
python3-pil. `Page` is one tab: navigation, script evaluation, key presses as a
keyboard sends them, screenshots, and the console lines the page wrote.

`SiteServer` serves a folder of static files on 127.0.0.1 (a free port) from
a thread, through the same server scripts/web.sh runs (web/serve.py).

Every wait polls with a bound, made more patient by VELMORAK_E2E_PATIENCE.
"""

import base64
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import PIL.Image

PATIENCE = float(os.environ.get("VELMORAK_E2E_PATIENCE", "1.0"))


def bound(seconds):
    return seconds * PATIENCE


class BrowserError(AssertionError):
    pass


def chromium_path():
    path = os.environ.get("VELMORAK_CHROMIUM") or shutil.which("chromium") or shutil.which("chromium-browser")
    if not path:
        raise BrowserError("chromium not found: install Debian's chromium or set VELMORAK_CHROMIUM")
    return path


def chromium_flags(profile):
    flags = [
        "--headless=new",
        # WebGL from SwiftShader, Chromium's software renderer, and the page
        # composited through it as a browser with a GPU does (without a GPU
        # process the compositor reads every WebGL frame back: "GPU stall due
        # to ReadPixels").
        "--use-angle=swiftshader",
        "--enable-unsafe-swiftshader",
        "--disable-quic",
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--disable-extensions",
        "--disable-default-apps",
        "--metrics-recording-only",
        "--mute-audio",
        # A frame is drawn and its animation frame callbacks run whether or not
        # anything is shown.
        "--disable-background-timer-throttling",
        "--disable-renderer-backgrounding",
        "--disable-backgrounding-occluded-windows",
        f"--user-data-dir={profile}",
        "--remote-debugging-pipe",
        "--window-size=1024,808",
    ]
    # Chromium's sandbox refuses to start as root; anyone else keeps it.
    if os.geteuid() == 0:
        flags.append("--no-sandbox")
    return flags


class Browser:
    """One headless Chromium with a fresh profile, ended by its process id."""

    def __init__(self, extra_flags=()):
        self.extra_flags = list(extra_flags)
        self.proc = None
        self.profile = None
        self._next_id = 0
        self._lock = threading.Condition()
        self._replies = {}
        self._events = []  # (sessionId, method, params), in arrival order
        self._reader = None
        self._to_chrome = None
        self._from_chrome = None
        self.stderr_path = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, kind, value, tb):
        self.stop()
        return False

    def start(self):
        self.profile = tempfile.mkdtemp(prefix="velmorak-chromium-")
        to_chrome_r, to_chrome_w = os.pipe()
        from_chrome_r, from_chrome_w = os.pipe()
        self.stderr_path = os.path.join(self.profile, "chromium.log")
        stderr = open(self.stderr_path, "wb")

        def give_pipes():
            # Chromium reads commands on fd 3 and writes replies on fd 4;
            # moved out of the way first so neither overwrites the other.
            import fcntl
            r = fcntl.fcntl(to_chrome_r, fcntl.F_DUPFD, 10)
            w = fcntl.fcntl(from_chrome_w, fcntl.F_DUPFD, 10)
            os.dup2(r, 3)
            os.dup2(w, 4)

        argv = [chromium_path(), *chromium_flags(self.profile), *self.extra_flags, "about:blank"]
        self.proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=stderr, stderr=stderr,
                                     preexec_fn=give_pipes, pass_fds=(3, 4))
        stderr.close()
        os.close(to_chrome_r)
        os.close(from_chrome_w)
        self._to_chrome = os.fdopen(to_chrome_w, "wb", buffering=0)
        self._from_chrome = os.fdopen(from_chrome_r, "rb", buffering=0)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        self.call("Browser.getVersion", timeout=60)

    def stop(self):
        if self.proc and self.proc.poll() is None:
            try:
                self.call("Browser.close", timeout=10)
                self.proc.wait(timeout=bound(20))
            except (BrowserError, subprocess.TimeoutExpired, OSError):
                self.proc.kill()
                self.proc.wait()
        if self._to_chrome:
            try:
                self._to_chrome.close()
            except OSError:
                pass
        if self._reader:
            self._reader.join(timeout=10)
        if self._from_chrome:
            self._from_chrome.close()
            self._from_chrome = None
        if self.profile:
            shutil.rmtree(self.profile, ignore_errors=True)
            self.profile = None

    def log(self):
        try:
            with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except (OSError, TypeError):
            return ""

    # -- protocol

    def _read(self):
        buf = b""
        while True:
            try:
                chunk = self._from_chrome.read(65536)
            except OSError:
                chunk = b""
            if not chunk:
                with self._lock:
                    self._replies[None] = "closed"
                    self._lock.notify_all()
                return
            buf += chunk
            while b"\0" in buf:
                raw, buf = buf.split(b"\0", 1)
                msg = json.loads(raw)
                with self._lock:
                    if "id" in msg:
                        self._replies[msg["id"]] = msg
                    else:
                        params = msg.get("params", {})
                        params["_arrived"] = time.monotonic()
                        self._events.append((msg.get("sessionId"), msg["method"], params))
                    self._lock.notify_all()

    def call(self, method, params=None, session=None, timeout=30):
        with self._lock:
            self._next_id += 1
            mid = self._next_id
        msg = {"id": mid, "method": method, "params": params or {}}
        if session:
            msg["sessionId"] = session
        try:
            self._to_chrome.write(json.dumps(msg).encode() + b"\0")
        except OSError as error:
            raise BrowserError(f"chromium is gone ({error}) while sending {method}")
        deadline = time.monotonic() + bound(timeout)
        with self._lock:
            while mid not in self._replies:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise BrowserError(f"chromium did not answer {method} within {bound(timeout):.0f} s")
                if self._replies.get(None) == "closed":
                    raise BrowserError(f"chromium closed its pipe before answering {method}")
                self._lock.wait(min(left, 0.5))
            reply = self._replies.pop(mid)
        if "error" in reply:
            raise BrowserError(f"{method}: {reply['error'].get('message')}")
        return reply.get("result", {})

    def events(self, session=None, method=None):
        with self._lock:
            return [(m, p) for s, m, p in self._events
                    if (session is None or s == session) and (method is None or m == method)]

    def new_page(self, width=1024, height=808):
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        page = Page(self, session)
        page.call("Page.enable")
        page.call("Runtime.enable")
        page.call("Log.enable")
        page.metrics(width, height)
        return page


# The DOM key codes the page's game reads (KeyboardEvent.keyCode).
_KEYS = {
    "Enter": ("Enter", 13, "\r"),
    "Escape": ("Escape", 27, ""),
    "ArrowUp": ("ArrowUp", 38, ""),
    "ArrowDown": ("ArrowDown", 40, ""),
    "ArrowLeft": ("ArrowLeft", 37, ""),
    "ArrowRight": ("ArrowRight", 39, ""),
    "F1": ("F1", 112, ""),
}


class Page:
    """One tab of the browser."""

    def __init__(self, browser, session):
        self.browser = browser
        self.session = session

    def call(self, method, params=None, timeout=30):
        return self.browser.call(method, params, session=self.session, timeout=timeout)

    def navigate(self, url):
        self.call("Page.navigate", {"url": url})

    def metrics(self, width, height, mobile=False):
        """The window's size in CSS pixels; `mobile` is a phone's (meta
        viewport honoured, a touch screen of five points)."""
        params = {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": mobile}
        if mobile:
            portrait = height >= width
            params["screenOrientation"] = {"type": "portraitPrimary" if portrait else "landscapePrimary",
                                           "angle": 0 if portrait else 90}
        self.call("Emulation.setDeviceMetricsOverride", params)
        if mobile:
            self.call("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def problems(self):
        """Every warning and error the page met: console lines of those
        levels, the browser's own log entries of those levels (failed
        requests, deprecations, intervention notices) and uncaught exceptions."""
        found = [f"console {kind}: {text}" for kind, text in self.console() if kind in ("warning", "error", "assert")]
        for _, params in self.browser.events(self.session, "Log.entryAdded"):
            entry = params.get("entry", {})
            if entry.get("level") in ("warning", "error"):
                found.append(f"log {entry.get('level')}: {entry.get('text')} {entry.get('url', '')}".rstrip())
        for _, params in self.browser.events(self.session, "Runtime.exceptionThrown"):
            details = params.get("exceptionDetails", {})
            found.append("exception: " + details.get("exception", {}).get("description", details.get("text", "")))
        return found

    def touch(self, points):
        """The fingers now on the screen, [(id, x, y)] in CSS pixels: a new id
        presses, a missing one lifts, a known one at a new place moves."""
        before = getattr(self, "_fingers", {})
        now = {i: (x, y) for i, x, y in points}

        def send(kind, fingers):
            self.call("Input.dispatchTouchEvent", {"type": kind, "touchPoints": [
                {"x": x, "y": y, "id": i, "radiusX": 1, "radiusY": 1, "force": 1} for i, (x, y) in fingers.items()]})

        # Chromium's touchEnd names the fingers that lift; touchStart and
        # touchMove name all that stay.
        lifted = {i: p for i, p in before.items() if i not in now}
        if lifted:
            send("touchEnd", lifted)
        if any(i not in before for i in now):
            send("touchStart", now)
        elif any(before[i] != p for i, p in now.items()):
            send("touchMove", now)
        self._fingers = now

    def tap(self, x, y, hold=0.05):
        self.touch([(1, x, y)])
        time.sleep(hold)
        self.touch([])

    def set_hidden(self, hidden):
        """Hides the page as a minimised window does (document.hidden, no
        animation frames), or shows it again."""
        window = self.call("Browser.getWindowForTarget")["windowId"]
        self.call("Browser.setWindowBounds", {"windowId": window,
                                              "bounds": {"windowState": "minimized" if hidden else "normal"}})

    def evaluate(self, expression, timeout=30):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True}, timeout=timeout)
        if "exceptionDetails" in result:
            raise BrowserError(f"{expression}: {result['exceptionDetails'].get('text')}")
        return result.get("result", {}).get("value")

    def wait_for(self, expression, what, timeout=60, interval=0.1):
        """Polls a script expression until it is truthy; returns its value."""
        deadline = time.monotonic() + bound(timeout)
        while True:
            try:
                value = self.evaluate(expression)
            except BrowserError:
                value = None  # the page is still loading
            if value:
                return value
            if time.monotonic() > deadline:
                raise BrowserError(f"never saw {what} ({expression})")
            time.sleep(interval)

    def console(self):
        """The console lines so far: (type, text)."""
        return [(kind, text) for _, kind, text in self.console_timed()]

    def console_timed(self):
        """The console lines so far with the time each arrived: (time.monotonic(), type, text)."""
        lines = []
        for _, params in self.browser.events(self.session, "Runtime.consoleAPICalled"):
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", []))
            lines.append((params["_arrived"], params.get("type"), text))
        return lines

    def wait_console(self, text, timeout=60):
        deadline = time.monotonic() + bound(timeout)
        while True:
            for kind, line in self.console():
                if text in line:
                    return kind, line
            if time.monotonic() > deadline:
                raise BrowserError(f"no console line with {text!r}")
            time.sleep(0.1)

    def key(self, name, hold=0.05):
        """Presses and releases a key as a keyboard would."""
        self.keydown(name)
        time.sleep(hold)
        self.keyup(name)

    def keydown(self, name):
        key, code, text = _KEYS[name]
        params = {"type": "keyDown" if text else "rawKeyDown", "key": key, "code": key,
                  "windowsVirtualKeyCode": code, "nativeVirtualKeyCode": code}
        if text:
            params["text"] = text
        self.call("Input.dispatchKeyEvent", params)

    def keyup(self, name):
        key, code, _ = _KEYS[name]
        self.call("Input.dispatchKeyEvent", {"type": "keyUp", "key": key, "code": key,
                                             "windowsVirtualKeyCode": code, "nativeVirtualKeyCode": code})

    def screenshot(self, clip=None, scale=1):
        """The page (or the clip, in CSS pixels, `scale` device pixels to
        one) as an RGB `Picture`."""
        params = {"format": "png", "optimizeForSpeed": True}
        if clip:
            params["clip"] = dict(clip, scale=scale)
        data = base64.b64decode(self.call("Page.captureScreenshot", params, timeout=60)["data"])
        return decode_png(data)

    def canvas_clip(self):
        r = self.evaluate("(() => { const r = document.getElementById('canvas').getBoundingClientRect();"
                          " return {x: r.left, y: r.top, width: r.width, height: r.height}; })()")
        return r


# ---------------------------------------------------------------- pictures


def decode_png(data):
    """A PNG as pixels in the X screenshot layout the end-to-end checks read
    (blue, green, red, pad): (width, height, raw), decoded by python3-pil."""
    try:
        with PIL.Image.open(io.BytesIO(data), formats=["PNG"]) as img:
            rgba = img.convert("RGBA")
    except (OSError, ValueError) as e:
        raise BrowserError(f"screenshot is not a PNG that decodes: {e}") from e
    return rgba.width, rgba.height, rgba.tobytes("raw", "BGRA")


# ---------------------------------------------------------------- server

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web"))
import serve  # noqa: E402  (the page server scripts/web.sh runs)


class SiteServer:
    """Serves `folder` on 127.0.0.1 from a thread; `url` is its address."""

    def __init__(self, folder, port=0):
        self.httpd = serve.make_server(folder, port)
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, kind, value, tb):
        self.stop()
        return False

    def stop(self):
        """Stops serving: nothing answers at `url` any more. Stopping twice is fine."""
        if self.thread.is_alive():
            self.httpd.shutdown()
            self.thread.join(timeout=10)
        self.httpd.server_close()
