#!/usr/bin/python3
"""publish.py GAME PAGE ICONS SITE ZIP VERSION: lays out the browser build's site.

GAME holds Emscripten's output (velmorak.js, velmorak.wasm, velmorak.data)
and the font with its licence; PAGE the page's own files (web/); ICONS the
game's icons (hicolor/NxN/apps/velmorak.png). SITE is written afresh:

- the script, wasm and data named by their content (velmorak.3f9a1c.wasm),
  so that a browser never pairs one build's script with another's wasm and
  a host may let them be cached for good;
- velmorak-files.json, the small manifest the page reads: those names, the
  font's, and the size of every file the page downloads (its progress bar);
- the page, its offline service worker, the web app manifest, the favicon
  and the icons;
- beside each large file its gzip (.gz, level 9) and brotli (.br) forms, for
  servers that send them as they are (scripts/web.sh does);

and ZIP holds the site with index.html at its root, without the compressed
forms (hosts that take a zip compress for themselves).
"""
import gzip
import hashlib
import json
import os
import shutil
import subprocess
import sys
import zipfile

GAME_FILES = {"script": "velmorak.js", "wasm": "velmorak.wasm", "data": "velmorak.data"}
FONT = "WAR2.TTF"
PAGE_FILES = ["index.html", "velmorak-page.js", "velmorak-page.css", "offline.js", "velmorak.webmanifest"]
ICON_SIZES = [32, 48, 128, 256]
HASH_DIGITS = 6
# Smaller files gain nothing worth a second request header.
COMPRESS_MIN = 1024
# Already compressed.
NOT_COMPRESSED = (".png", ".zip", ".gz", ".br")
MANIFEST = "velmorak-files.json"


class PublishError(Exception):
    pass


def content_name(path):
    """velmorak.wasm -> velmorak.<first hex digits of its SHA-256>.wasm"""
    with open(path, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()[:HASH_DIGITS]
    stem, ext = os.path.splitext(os.path.basename(path))
    return f"{stem}.{digest}{ext}"


def compress(path, brotli):
    """Writes path.gz and path.br where they are smaller than path."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < COMPRESS_MIN or path.endswith(NOT_COMPRESSED):
        return
    packed = gzip.compress(data, compresslevel=9, mtime=0)
    if len(packed) < len(data):
        with open(path + ".gz", "wb") as f:
            f.write(packed)
    result = subprocess.run([brotli, "--best", "--force", f"--output={path}.br", path],
                            capture_output=True, text=True)
    if result.returncode != 0:
        raise PublishError(f"{brotli} could not compress {path}: {result.stderr.strip()}")
    if os.path.getsize(path + ".br") >= len(data):
        os.remove(path + ".br")


def copy(src, dst):
    if not os.path.isfile(src):
        raise PublishError(f"{src} is missing")
    shutil.copyfile(src, dst)


def publish(game, page, icons, site, zip_path, version, brotli="brotli"):
    if os.path.isdir(site):
        shutil.rmtree(site)
    os.makedirs(site)

    files = {"version": version, "font": FONT, "sizes": {}}
    for role, name in GAME_FILES.items():
        src = os.path.join(game, name)
        if not os.path.isfile(src):
            raise PublishError(f"{src} is missing")
        files[role] = content_name(src)
        copy(src, os.path.join(site, files[role]))
    for name in (FONT, "WAR2.LICENSE"):
        copy(os.path.join(game, name), os.path.join(site, name))
    for role in ("script", "wasm", "data", "font"):
        files["sizes"][files[role]] = os.path.getsize(os.path.join(site, files[role]))

    for name in PAGE_FILES:
        copy(os.path.join(page, name), os.path.join(site, name))
    for n in ICON_SIZES:
        copy(os.path.join(icons, "hicolor", f"{n}x{n}", "apps", "velmorak.png"),
             os.path.join(site, f"velmorak-{n}.png"))

    with open(os.path.join(site, MANIFEST), "w") as f:
        json.dump(files, f, indent=1, sort_keys=True)
        f.write("\n")

    served = sorted(os.listdir(site))
    for name in served:
        compress(os.path.join(site, name), brotli)

    tmp = zip_path + ".part"
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name in served:
            z.write(os.path.join(site, name), name)
    os.replace(tmp, zip_path)
    return files


def main(argv):
    if len(argv) not in (7, 8):
        sys.stderr.write("usage: publish.py GAME PAGE ICONS SITE ZIP VERSION [BROTLI]\n")
        return 2
    try:
        publish(*argv[1:])
    except (PublishError, OSError) as error:
        sys.stderr.write(f"publish.py: {error}\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
