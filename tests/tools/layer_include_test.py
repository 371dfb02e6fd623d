#!/usr/bin/env python3
"""The build's include folders keep each layer to the layers src/layers.txt says
it may use: a source compiled as a layer's sources are finds every header of
those layers, and none of the others, whether it names it in quotes or in angle
brackets.

Usage: layer_include_test.py CXX SRC_FOLDER LAYER_INCLUDES [IMPLICIT_FOLDERS]

LAYER_INCLUDES is the build's list of the layers it made, one a line: the
layer's folder, a tab, and the include folders its sources are compiled with
(separated by semicolons); of those, the compiler's own (IMPLICIT_FOLDERS,
separated by semicolons) are left to it, as the build leaves them.
For every two layers A and B of it, a source of one line including a header of
B (the first of its folder) is compiled by CXX with A's folders, once with the
name in quotes and once in angle brackets.  Where A is B or may use B, it must
compile; elsewhere the compiler must stop at that line with the header not
found, and at nothing else.  Exit 0 when every pair holds, 1 with the ones that
do not.
"""
import concurrent.futures
import os
import pathlib
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools"))
import check_layers  # noqa: E402

# How GCC and Clang say that an include names no file.
NOT_FOUND = ("No such file or directory", "file not found")


def read_includes(path, implicit):
    includes = {}
    for line in pathlib.Path(path).read_text().splitlines():
        if line.strip():
            folder, folders = line.split("\t", 1)
            includes[folder] = [f for f in folders.split(";") if f and f not in implicit]
    return includes


def compile_probe(cxx, folders, include_line, scratch):
    """Compiles a source of the one line `include_line` in a folder of its own;
    the exit status and what the compiler said."""
    folder = pathlib.Path(tempfile.mkdtemp(dir=scratch))
    probe = folder / "probe.cpp"
    probe.write_text(include_line + "\n")
    command = [cxx, "-std=c++20", "-fsyntax-only"] + [f"-I{f}" for f in folders] + [str(probe)]
    result = subprocess.run(command, capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


def judge(status, output, header, allowed):
    """What is wrong with one compile, or None."""
    if allowed:
        return None if status == 0 else f"does not compile:\n{output}"
    if status == 0:
        return "compiles, though the layer may not use it"
    # The first error is the include on line 1, and names the header as not found.
    first = next((line for line in output.splitlines() if "error" in line), "")
    if not (re.search(r"probe\.cpp:1:\d+:", first) and header in first
            and any(words in first for words in NOT_FOUND)):
        return f"fails for another reason than the header not found:\n{output}"
    return None


def main():
    if len(sys.argv) not in (4, 5):
        print(__doc__, file=sys.stderr)
        return 2
    cxx, src, includes_path = sys.argv[1], pathlib.Path(sys.argv[2]), sys.argv[3]
    implicit = set(sys.argv[4].split(";")) if len(sys.argv) == 5 else set()
    layers, problems = check_layers.read_table(src / check_layers.TABLE)
    if problems:
        print("\n".join(problems))
        return 1
    includes = read_includes(includes_path, implicit)
    unknown = [folder for folder in includes if folder not in layers]
    if unknown or len(includes) < 2:
        print(f"the build's layers {sorted(includes)} against the list's {list(layers)}")
        return 1
    headers = {}
    for folder in includes:
        found = sorted((src / folder).glob("*.h"))
        if not found:
            print(f"no header in src/{folder}")
            return 1
        headers[folder] = f"{folder}/{found[0].name}"

    cases = []
    for user, folders in includes.items():
        for used, header in headers.items():
            allowed = used == user or used in layers[user]
            for line in (f'#include "{header}"', f"#include <{header}>"):
                cases.append((user, line, header, allowed, folders))
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        workers = max(1, min(8, os.cpu_count() or 1))
        with concurrent.futures.ThreadPoolExecutor(workers) as pool:
            results = pool.map(lambda case: compile_probe(cxx, case[4], case[1], scratch), cases)
            for (user, line, header, allowed, _), (status, output) in zip(cases, results):
                wrong = judge(status, output, header, allowed)
                if wrong:
                    failures.append(f"{user}: {line} {wrong}")
    for failure in failures:
        print(failure)
    refused = sum(1 for case in cases if not case[3])
    print(f"{len(cases)} includes: {len(cases) - refused} to be found, {refused} not")
    print(f"{len(cases) - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
