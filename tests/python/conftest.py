"""What the tests of the Python module share: the programs of the build (from
the environment ctest sets: TRUSS_SOLVE, TRUSS_BUILD_DIR, TRUSS_CMAKE; by hand,
the folder build/ of the source tree) and the examples."""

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
