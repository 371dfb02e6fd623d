#!/usr/bin/env python3
"""The layers of src/ and what each may include, as src/layers.txt lists them
(the list the build makes the layers' libraries from): every include of a header
of the program, quoted or in angle brackets, names the including file's own layer
or one the list says it may use.  A folder inside a layer's folder that is no
layer itself holds headers included by their path from the layer's folder (the
public headers of src/api/truss as "truss/model.h"): they are that layer's.  The
list itself must hold: each layer uses only layers listed before it, and with
each of them the layers that one uses.  Prints
each fault (the file, the include and the rule it breaks) and exits 1 when there
is any.

Usage: check_layers.py SRC_FOLDER
"""
import pathlib
import re
import sys

TABLE = "layers.txt"

# A layer's line: its folder, a colon, the layers it may use (commas or blanks
# between them).
LINE = re.compile(r"^\s*([a-z0-9_]+(?:/[a-z0-9_]+)*)\s*:([a-z0-9_/,\s]*)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)', re.MULTILINE)


def read_table(path):
    """The layers of the list at `path`, lowest first, each with the layers it may
    use, and the faults of the list."""
    layers, problems = {}, []
    for number, line in enumerate(path.read_text().splitlines(), 1):
        if re.match(r"^\s*(#.*)?$", line):
            continue
        where = f"{path.name}:{number}"
        match = LINE.match(line)
        if not match:
            problems.append(f"{where}: not a layer's line: {line}")
            continue
        folder, uses = match.group(1), re.findall(r"[^\s,]+", match.group(2))
        if folder in layers:
            problems.append(f"{where}: the layer {folder} twice")
            continue
        for used in uses:
            if used not in layers:
                problems.append(f"{where}: {folder} uses {used}, which is no layer listed before it")
                continue
            for below in layers[used]:
                if below not in uses:
                    problems.append(f"{where}: {folder} uses {used}, which uses {below}, "
                                    f"so {folder} must list {below} too")
        layers[folder] = uses
    if not layers and not problems:
        problems.append(f"{path.name}: no layers")
    return layers, problems


def header_folders(layers, src):
    """The folders of headers included by their path from their layer's folder,
    each with its layer, and the faults (one name in two layers)."""
    folders, problems = {}, []
    for layer in layers:
        if not (src / layer).is_dir():
            continue
        for sub in sorted(p for p in (src / layer).iterdir() if p.is_dir()):
            if f"{layer}/{sub.name}" in layers:
                continue
            if sub.name in folders:
                problems.append(f"{layer}/{sub.name}: a folder of headers of {folders[sub.name]} "
                                f"has the same name")
            folders.setdefault(sub.name, layer)
    return folders, problems


def layer_of(layers, relative, headers=None):
    """The layer a path inside src/, or an include, belongs to, or None."""
    for layer in sorted(layers, key=len, reverse=True):
        if relative == layer or relative.startswith(layer + "/"):
            return layer
    if headers and "/" in relative:
        return headers.get(relative.split("/")[0])
    return None


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    src = pathlib.Path(sys.argv[1])
    table = src / TABLE
    if not table.is_file():
        print(f"no {TABLE} in {src}")
        return 1
    layers, problems = read_table(table)
    headers, header_problems = header_folders(layers, src)
    problems += header_problems
    # An include in angle brackets is the program's when it begins with a folder
    # of src/ (or of a layer to come) or of headers; others are the system's and
    # the libraries'.
    own_folders = {layer.split("/")[0] for layer in layers}
    own_folders |= {p.name for p in src.iterdir() if p.is_dir()} | set(headers)
    files = sorted(p for p in src.rglob("*") if p.suffix in (".h", ".cpp"))
    for path in files:
        relative = path.relative_to(src).as_posix()
        own = layer_of(layers, relative)
        if own is None:
            problems.append(f"{relative}: in no layer (folders: {', '.join(layers)})")
            continue
        allowed = [own] + layers[own]
        for quoted, angled in INCLUDE.findall(path.read_text()):
            included = quoted or angled
            shown = f'"{quoted}"' if quoted else f"<{angled}>"
            if angled and ("/" not in angled or angled.split("/")[0] not in own_folders):
                continue
            target = layer_of(layers, included, headers)
            if target is None:
                problems.append(f"{relative}: includes {shown}, which is in no layer")
            elif target not in allowed:
                problems.append(f"{relative}: includes {shown} of the layer {target}; "
                                f"{own} may use only {', '.join(allowed)}")
    for problem in problems:
        print(problem)
    if not files:
        print(f"no sources under {src}")
        return 1
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
