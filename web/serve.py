#!/usr/bin/python3
"""serve.py FOLDER [PORT]: serves the browser build's static files on 127.0.0.1.

Any static web host serves the same files; this one serves them as a well
set up host would: the types browsers want (application/wasm for the game's
code), the brotli or gzip form the build wrote beside a file when the
browser takes it (Content-Encoding), files named by their content cached for
good (Cache-Control: immutable) and the rest asked again every time
(no-cache). Without PORT it takes 8000, or a free port when 8000 is busy,
and says where to go in one line.
"""
import email.utils
import errno
import functools
import http.server
import os
import re
import socketserver
import sys

DEFAULT_PORT = 8000
# velmorak.3f9a1c.wasm: the name changes with the content.
HASHED = re.compile(r"\.[0-9a-f]{6}\.[A-Za-z]+$")
IMMUTABLE = "public, max-age=31536000, immutable"
# Preferred first.
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


def accepted(header):
    """The content codings an Accept-Encoding header takes (q=0 refuses one)."""
    taken = set()
    for part in (header or "").split(","):
        fields = part.strip().split(";")
        name = fields[0].strip().lower()
        q = 1.0
        for f in fields[1:]:
            f = f.strip()
            if f.startswith("q="):
                try:
                    q = float(f[2:])
                except ValueError:
                    q = 0.0
        if name and q > 0:
            taken.add(name)
    return taken


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript",
                             ".data": "application/octet-stream", ".TTF": "font/otf",
                             ".json": "application/json", ".webmanifest": "application/manifest+json",
                             ".LICENSE": "text/plain; charset=utf-8"})

    def log_message(self, fmt, *args):
        pass

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not self.path.split("?", 1)[0].endswith("/"):
                return super().send_head()  # the redirect to FOLDER/
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            return super().send_head()  # 404
        name = os.path.basename(path)
        ctype = self.guess_type(path)
        sent, coding = path, None
        taken = accepted(self.headers.get("Accept-Encoding"))
        for token, suffix in ENCODINGS:
            if token in taken and os.path.isfile(path + suffix):
                sent, coding = path + suffix, token
                break
        try:
            f = open(sent, "rb")
        except OSError:
            self.send_error(404, "File not found")
            return None
        try:
            st = os.fstat(f.fileno())
            since = self.headers.get("If-Modified-Since")
            if since and "If-None-Match" not in self.headers:
                try:
                    when = email.utils.parsedate_to_datetime(since)
                except (TypeError, ValueError, IndexError, OverflowError):
                    when = None
                if when is not None and when.tzinfo is not None and int(st.st_mtime) <= when.timestamp():
                    self.send_response(304)
                    self.send_caching(name)
                    self.end_headers()
                    f.close()
                    return None
            self.send_response(200)
            self.send_header("Content-Type", ctype)
            if coding:
                self.send_header("Content-Encoding", coding)
            self.send_header("Content-Length", str(st.st_size))
            self.send_header("Last-Modified", self.date_time_string(st.st_mtime))
            self.send_caching(name)
            self.end_headers()
            return f
        except BaseException:
            f.close()
            raise

    def send_caching(self, name):
        self.send_header("Cache-Control", IMMUTABLE if HASHED.search(name) else "no-cache")
        self.send_header("Vary", "Accept-Encoding")


class SiteServer(socketserver.ThreadingTCPServer):
    # A port the server held is free again as soon as it stops.
    allow_reuse_address = True
    daemon_threads = True


def make_server(folder, port=0):
    handler = functools.partial(SiteHandler, directory=folder)
    return SiteServer(("127.0.0.1", port), handler)


def main(argv):
    if len(argv) not in (2, 3):
        sys.stderr.write("usage: serve.py FOLDER [PORT]\n")
        return 2
    if not os.path.isfile(os.path.join(argv[1], "index.html")):
        sys.stderr.write(f"serve.py: {argv[1]} has no index.html: build the site first (scripts/web.sh --build-only)\n")
        return 1
    try:
        port = int(argv[2]) if len(argv) == 3 else DEFAULT_PORT
    except ValueError:
        sys.stderr.write(f"serve.py: {argv[2]} is not a port number\n")
        return 2
    try:
        try:
            server = make_server(argv[1], port)
        except OSError as error:
            if len(argv) == 3 or error.errno != errno.EADDRINUSE:
                raise
            server = make_server(argv[1], 0)
            print(f"serve.py: port {port} is busy, another is taken", flush=True)
    except OSError as error:
        sys.stderr.write(f"serve.py: cannot serve on 127.0.0.1 port {port}: {error}\n")
        return 1
    print(f"Velmorak is served at http://127.0.0.1:{server.server_address[1]}/ (Ctrl+C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
