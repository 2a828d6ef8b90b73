#!/usr/bin/python3
"""serve.py FOLDER [PORT]: serves the browser build's static files on 127.0.0.1.

Any static web host serves the same files; this one gives them the types a
host would (application/wasm for the game's code) and says where to go in
one line.
"""
import functools
import http.server
import socketserver
import sys


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript",
                             ".data": "application/octet-stream", ".TTF": "font/otf",
                             ".LICENSE": "text/plain; charset=utf-8"})

    def log_message(self, fmt, *args):
        pass


def make_server(folder, port=0):
    handler = functools.partial(SiteHandler, directory=folder)
    server = socketserver.ThreadingTCPServer(("127.0.0.1", port), handler)
    server.daemon_threads = True
    return server


def main(argv):
    if len(argv) not in (2, 3):
        sys.stderr.write("usage: serve.py FOLDER [PORT]\n")
        return 2
    try:
        port = int(argv[2]) if len(argv) == 3 else 8000
        server = make_server(argv[1], port)
    except (ValueError, OSError) as error:
        sys.stderr.write(f"serve.py: cannot serve on 127.0.0.1 port {argv[2] if len(argv) == 3 else 8000}: {error}\n")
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
