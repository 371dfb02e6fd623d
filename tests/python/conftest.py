"""What the tests of the Python module share: the programs of the build (from
the environment ctest sets: TRUSS_SOLVE, TRUSS_BUILD_DIR, TRUSS_CMAKE; by hand,
the folder build/ of the source tree), the examples and a lattice of any
size."""

import json
import os
import pathlib
import shutil
import subprocess

import pytest

SOURCE = pathlib.Path(__file__).resolve().parents[2]
EXAMPLES = sorted((SOURCE / "examples").glob("*.kce")) + sorted((SOURCE / "examples").glob("*.json"))


def _program(variable, otherwise):
    path = os.environ.get(variable) or otherwise
    if not path or not os.path.exists(path):
        pytest.fail(f"{variable} does not name a program ({path!r})")
    return path


@pytest.fixture(scope="session")
def truss_solve():
    """Runs truss-solve with the arguments given: (exit status, standard output
    as bytes, standard error as text)."""
    program = _program("TRUSS_SOLVE", str(SOURCE / "build" / "truss-solve"))

    def run(*arguments):
        done = subprocess.run([program, *map(str, arguments)], capture_output=True)
        return done.returncode, done.stdout, done.stderr.decode()

    return run


@pytest.fixture(scope="session")
def solve_json(truss_solve):
    """truss-solve --format json's document for a file, or None with its
    standard error when it fails."""

    def run(path, precision="double"):
        status, out, err = truss_solve("--format", "json", "--precision", precision, path)
        return (json.loads(out) if status == 0 else None), err

    return run


@pytest.fixture(scope="session")
def build_dir():
    return pathlib.Path(_program("TRUSS_BUILD_DIR", str(SOURCE / "build")))


@pytest.fixture(scope="session")
def cmake():
    return _program("TRUSS_CMAKE", shutil.which("cmake"))


def lattice_model(columns, rows):
    """A cantilever lattice of 1 m panels with one diagonal each, fixed at the
    left edge, under two load cases and their combination."""
    def name(i, j):
        return f"{i}.{j}"

    nodes = [{"name": name(i, j), "x": i, "y": j, **({"fix": "xy"} if i == 0 else {})}
             for i in range(columns + 1) for j in range(rows + 1)]
    bars = []
    for i in range(columns + 1):
        for j in range(rows + 1):
            if j < rows:
                bars.append({"from": name(i, j), "to": name(i, j + 1)})
            if i < columns:
                bars.append({"from": name(i, j), "to": name(i + 1, j)})
            if i < columns and j < rows:
                bars.append({"from": name(i, j), "to": name(i + 1, j + 1)})
    edge = [name(columns, j) for j in range(rows + 1)]
    return {
        "defaults": {"E": 2.1e11, "A": 0.001},
        "nodes": nodes,
        "bars": bars,
        "loadCases": [{"name": "down", "loads": [{"node": n, "y": -1000} for n in edge]},
                      {"name": "push", "loads": [{"node": n, "x": 500} for n in edge]}],
        "combinations": [{"name": "both", "factors": {"down": 1.35, "push": 1.5}}],
    }
