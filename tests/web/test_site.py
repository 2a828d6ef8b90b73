"""The published site and its server, without a browser.

serve.py (the server scripts/web.sh runs) is asked for files as browsers and
hosts ask, over a real socket; the web build's site folder and zip
(VELMORAK_WEB_SITE, or build-web/site of this tree) are read as a host would
take them.
"""

import gzip
import http.client
import json
import os
import re
import subprocess
import sys
import tempfile
import threading
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "web"))

import serve  # noqa: E402


def site_dir():
    path = os.environ.get("VELMORAK_WEB_SITE") or os.path.join(HERE, "..", "..", "build-web", "site")
    return os.path.abspath(path)


class Served:
    """serve.py's server on a folder, from a thread."""

    def __init__(self, folder, port=0):
        self.server = serve.make_server(folder, port)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def get(self, path, headers=None, method="GET"):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        try:
            conn.request(method, path, headers=headers or {})
            response = conn.getresponse()
            return response.status, {k.lower(): v for k, v in response.getheaders()}, response.read()
        finally:
            conn.close()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(timeout=10)


WASM = b"\0asm" + bytes(range(256)) * 64


class ServerTest(unittest.TestCase):
    """A small site: a hashed file and the page with both compressed forms,
    a font with gzip only, and a manifest with none."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        root = self.dir.name
        page = b"<!DOCTYPE html><title>t</title>" + b"<p>velmorak</p>" * 200
        self.files = {"velmorak.3f9a1c.wasm": WASM, "index.html": page, "WAR2.TTF": b"font" * 500,
                      "velmorak-files.json": b'{"script": "velmorak.3f9a1c.js"}'}
        for name, data in self.files.items():
            with open(os.path.join(root, name), "wb") as f:
                f.write(data)
        # The compressed forms as the build writes them; the brotli one is
        # marked so that the test sees which form was sent.
        for name in ("velmorak.3f9a1c.wasm", "index.html", "WAR2.TTF"):
            with open(os.path.join(root, name + ".gz"), "wb") as f:
                f.write(gzip.compress(self.files[name], 9))
        for name in ("velmorak.3f9a1c.wasm", "index.html"):
            with open(os.path.join(root, name + ".br"), "wb") as f:
                f.write(b"brotli of " + name.encode())
        self.served = Served(root)

    def tearDown(self):
        self.served.stop()
        self.dir.cleanup()

    def test_the_compressed_form_the_browser_takes(self):
        cases = [
            # (path, Accept-Encoding, coding sent, body)
            ("/velmorak.3f9a1c.wasm", "gzip, deflate, br", "br", b"brotli of velmorak.3f9a1c.wasm"),
            ("/velmorak.3f9a1c.wasm", "gzip", "gzip", None),
            ("/velmorak.3f9a1c.wasm", "br;q=0, gzip;q=0.8", "gzip", None),
            ("/velmorak.3f9a1c.wasm", None, None, WASM),
            ("/velmorak.3f9a1c.wasm", "identity", None, WASM),
            ("/WAR2.TTF", "br, gzip", "gzip", None),
            ("/velmorak-files.json", "br, gzip", None, b'{"script": "velmorak.3f9a1c.js"}'),
            ("/", "br", "br", b"brotli of index.html"),
        ]
        for path, accept, coding, body in cases:
            with self.subTest(path=path, accept=accept):
                status, headers, data = self.served.get(path, {"Accept-Encoding": accept} if accept else {})
                self.assertEqual(status, 200)
                self.assertEqual(headers.get("content-encoding"), coding)
                self.assertEqual(int(headers["content-length"]), len(data))
                self.assertIn("Accept-Encoding", headers.get("vary", ""))
                name = path.strip("/") or "index.html"
                if coding == "gzip":
                    self.assertEqual(gzip.decompress(data), self.files[name])
                else:
                    self.assertEqual(data, body)

    def test_types_and_caching_by_name(self):
        cases = [
            ("/velmorak.3f9a1c.wasm", "application/wasm", "immutable"),
            ("/index.html", "text/html", "no-cache"),
            ("/", "text/html", "no-cache"),
            ("/velmorak-files.json", "application/json", "no-cache"),
            ("/WAR2.TTF", "font/otf", "no-cache"),
        ]
        for path, ctype, caching in cases:
            with self.subTest(path=path):
                status, headers, _ = self.served.get(path, {"Accept-Encoding": "br"})
                self.assertEqual(status, 200)
                self.assertEqual(headers["content-type"], ctype)
                self.assertIn(caching, headers["cache-control"])
                if caching == "immutable":
                    self.assertRegex(headers["cache-control"], r"max-age=\d{7,}")

    def test_missing_files_revalidation_and_head(self):
        status, _, _ = self.served.get("/velmorak.000000.wasm", {"Accept-Encoding": "br"})
        self.assertEqual(status, 404)
        # A file whose compressed form alone exists is not there either.
        os.remove(os.path.join(self.dir.name, "WAR2.TTF"))
        status, _, _ = self.served.get("/WAR2.TTF", {"Accept-Encoding": "gzip"})
        self.assertEqual(status, 404)
        _, headers, _ = self.served.get("/index.html")
        status, again, data = self.served.get("/index.html", {"If-Modified-Since": headers["last-modified"]})
        self.assertEqual((status, data), (304, b""))
        self.assertEqual(again["cache-control"], "no-cache")
        status, headers, data = self.served.get("/velmorak.3f9a1c.wasm", {"Accept-Encoding": "br"}, method="HEAD")
        self.assertEqual((status, data, headers["content-encoding"]), (200, b"", "br"))

    def test_a_stopped_servers_port_is_free_again_at_once(self):
        port = self.served.port
        # A connection the server closed leaves its side in TIME_WAIT.
        self.served.get("/index.html")
        self.served.stop()
        self.served = Served(self.dir.name, port)
        self.assertEqual(self.served.get("/index.html")[0], 200)

    def test_a_busy_default_port_gives_a_free_one_and_a_busy_given_port_an_error(self):
        busy = self.served.port
        script = os.path.join(HERE, "..", "..", "web", "serve.py")
        env = dict(os.environ, PYTHONDONTWRITEBYTECODE="1")
        code = ("import sys; sys.argv = ['serve.py'] + sys.argv[1:];"
                f" import serve; serve.DEFAULT_PORT = {busy}; sys.exit(serve.main(sys.argv))")
        with subprocess.Popen([sys.executable, "-c", code, self.dir.name], cwd=os.path.dirname(script),
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=env) as proc:
            try:
                lines = [proc.stdout.readline(), proc.stdout.readline()]
            finally:
                proc.terminate()
                proc.wait(timeout=30)
        self.assertIn(f"port {busy} is busy", lines[0])
        m = re.search(r"http://127\.0\.0\.1:(\d+)/", lines[1])
        self.assertTrue(m, lines)
        self.assertNotEqual(int(m.group(1)), busy)

        given = subprocess.run([sys.executable, script, self.dir.name, str(busy)], capture_output=True,
                               text=True, timeout=30, env=env)
        self.assertEqual(given.returncode, 1)
        self.assertIn(f"cannot serve on 127.0.0.1 port {busy}", given.stderr)
        self.assertEqual(given.stderr.count("\n"), 1)

    def test_a_folder_without_a_page_is_refused(self):
        empty = tempfile.mkdtemp()
        result = subprocess.run([sys.executable, os.path.join(HERE, "..", "..", "web", "serve.py"), empty, "0"],
                                capture_output=True, text=True, timeout=30)
        os.rmdir(empty)
        self.assertEqual(result.returncode, 1)
        self.assertIn(f"{empty} has no index.html", result.stderr)


class PublishedSiteTest(unittest.TestCase):
    """The web build's own site and zip."""

    def setUp(self):
        self.site = site_dir()
        manifest = os.path.join(self.site, "velmorak-files.json")
        if not os.path.exists(manifest):
            self.fail(f"{manifest} is missing: build the web build first (scripts/web.sh --build-only)")
        with open(manifest) as f:
            self.files = json.load(f)

    def test_the_game_is_named_by_its_content_with_compressed_forms(self):
        import hashlib
        for role, ext in (("script", "js"), ("wasm", "wasm"), ("data", "data")):
            with self.subTest(role=role):
                name = self.files[role]
                m = re.fullmatch(r"velmorak\.([0-9a-f]{6})\." + ext, name)
                self.assertTrue(m, name)
                with open(os.path.join(self.site, name), "rb") as f:
                    data = f.read()
                self.assertEqual(hashlib.sha256(data).hexdigest()[:6], m.group(1))
                self.assertEqual(self.files["sizes"][name], len(data))
                with open(os.path.join(self.site, name + ".gz"), "rb") as f:
                    self.assertEqual(gzip.decompress(f.read()), data)
                brotli = subprocess.run(["brotli", "--decompress", "--stdout", os.path.join(self.site, name + ".br")],
                                        capture_output=True, timeout=60)
                self.assertEqual(brotli.returncode, 0, brotli.stderr)
                self.assertEqual(brotli.stdout, data)
        # One build's files only: no unhashed or older game files beside them.
        game = sorted(n for n in os.listdir(self.site) if re.fullmatch(r"velmorak(\.[0-9a-f]{6})?\.(js|wasm|data)", n))
        self.assertEqual(game, sorted(self.files[r] for r in ("script", "wasm", "data")))

    def test_the_zip_holds_the_site_with_index_html_at_its_root(self):
        zips = [n for n in os.listdir(os.path.dirname(self.site)) if re.fullmatch(r"velmorak-web-.+\.zip", n)]
        self.assertEqual(zips, [f"velmorak-web-{self.files['version']}.zip"])
        with zipfile.ZipFile(os.path.join(os.path.dirname(self.site), zips[0])) as z:
            self.assertIsNone(z.testzip())
            names = z.namelist()
            self.assertIn("index.html", names)
            self.assertEqual([n for n in names if "/" in n], [], "the zip has folders")
            wanted = sorted(n for n in os.listdir(self.site) if not n.endswith((".gz", ".br")))
            self.assertEqual(sorted(names), wanted)
            for name in ("index.html", self.files["wasm"], "velmorak-files.json"):
                with open(os.path.join(self.site, name), "rb") as f:
                    self.assertEqual(z.read(name), f.read(), name)

    def test_web_app_manifest_and_icons(self):
        with open(os.path.join(self.site, "velmorak.webmanifest")) as f:
            manifest = json.load(f)
        self.assertEqual(manifest["name"], "Velmorak")
        self.assertEqual(manifest["display"], "fullscreen")
        self.assertEqual(manifest["orientation"], "landscape")
        self.assertRegex(manifest["theme_color"], r"^#[0-9a-f]{6}$")
        for icon in manifest["icons"]:
            with self.subTest(icon=icon["src"]):
                with open(os.path.join(self.site, icon["src"]), "rb") as f:
                    head = f.read(24)
                self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
                w, h = int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")
                self.assertEqual(f"{w}x{h}", icon["sizes"])


if __name__ == "__main__":
    unittest.main()
