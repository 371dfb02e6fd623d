#!/usr/bin/env python3
"""The layers of src/ and what each may include: every include of a header of the
program names a layer at or below the including file's own.  Prints each include
that points up (the file, the include and the rule it breaks) and exits 1 when
there is any.

Usage: check_layers.py SRC_FOLDER
"""
import pathlib
import re
import sys

# Each layer and the layers it may use, lowest first; a layer may always use itself.
LAYERS = {
    "base": [],
    "console": ["base"],
    "platform/sdl": ["base", "console"],
    "platform/web": ["base", "console"],
    "model": ["base"],
    "draw": ["base", "console", "model"],
    "engine": ["base", "model"],
    "report": ["base", "model", "engine"],
    "api": ["base", "model", "engine", "report"],
    "screens": ["base", "console", "model", "draw", "engine"],
    "program": ["base", "console", "model", "draw", "engine", "report", "screens"],
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def layer_of(relative):
    """The layer a path inside src/ belongs to, or None.  The public headers
    (api/truss/*.h) are included as "truss/NAME.h"."""
    if relative.startswith("truss/"):
        return "api"
    for layer in sorted(LAYERS, key=len, reverse=True):
        if relative == layer or relative.startswith(layer + "/"):
            return layer
    return None


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    src = pathlib.Path(sys.argv[1])
    problems = []
    files = sorted(p for p in src.rglob("*") if p.suffix in (".h", ".cpp"))
    for path in files:
        relative = path.relative_to(src).as_posix()
        own = layer_of(relative)
        if own is None:
            problems.append(f"{relative}: in no layer (folders: {', '.join(LAYERS)})")
            continue
        allowed = [own] + LAYERS[own]
        for included in INCLUDE.findall(path.read_text()):
            target = layer_of(included)
            if target is None:
                problems.append(f"{relative}: includes \"{included}\", which is in no layer")
            elif target not in allowed:
                problems.append(
                    f"{relative}: includes \"{included}\" of the layer {target}; "
                    f"{own} may use only {', '.join(allowed)}")
    for problem in problems:
        print(problem)
    if not files:
        print(f"no sources under {src}")
        return 1
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
