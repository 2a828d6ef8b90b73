#!/usr/bin/python3
"""resave_font.py IN OUT: the game's font, re-saved so that browsers load it.

Chromium's font sanitiser refuses a CFF font whose name holds a space
("Failed to parse Name INDEX data"); the font's PostScript names lose their
spaces, nothing else changes.
"""
import sys

from fontTools.ttLib import TTFont


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: resave_font.py IN OUT\n")
        return 2
    source, target = argv[1], argv[2]
    try:
        font = TTFont(source)
    except Exception as error:  # fontTools raises several kinds for a bad file
        sys.stderr.write(f"resave_font.py: {source}: not a font fontTools can read: {error}\n")
        return 1
    if "CFF " in font:
        cff = font["CFF "].cff
        cff.fontNames = [name.replace(" ", "") for name in cff.fontNames]
    for record in font["name"].names:
        if record.nameID == 6:  # PostScript name: no spaces allowed
            record.string = str(record).replace(" ", "")
    font.save(target)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
