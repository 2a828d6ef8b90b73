#!/usr/bin/env python3
"""Every quoted include in the project's sources names its header by its path
from the repository root ("render/Frame.h"), and that header exists. With one
include directory for the whole tree, a bare name could otherwise resolve to
another folder's header of the same name."""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
include = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
folders = ["app", "math", "skeletal", "render", "game", "camera", "hud",
           "tools", "tests", "bench", "fuzz", "web"]
faults = []
for folder in folders:
    for path in sorted((root / folder).rglob("*")):
        if path.suffix not in (".h", ".cpp", ".c", ".hpp") or not path.is_file():
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = include.match(line)
            if not match:
                continue
            name = match.group(1)
            if "/" not in name or not (root / name).is_file():
                faults.append(f"{path.relative_to(root)}:{number}: #include \"{name}\" "
                              "does not name a header by its path from the repository root")
for fault in faults:
    print(fault)
print(f"{len(faults)} include faults" if faults else "every include is rooted")
sys.exit(1 if faults else 0)
