"""What the tests that check truss-solve against an independent solve share:
running it for its JSON, the figure they compare, and how the figures are told."""

import json
import subprocess
import sys


def run_solver(solver, path):
    """truss-solve's JSON report of the file; the test fails if it does not end well."""
    run = subprocess.run([solver, "--format", "json", path],
                         capture_output=True, text=True, check=False)
    if run.returncode != 0:
        print(f"FAIL: truss-solve exited {run.returncode}\n{run.stderr}")
        sys.exit(1)
    return json.loads(run.stdout)


def relative_difference(program, reference):
    """The largest difference over the largest value (numpy arrays)."""
    import numpy as np  # the tests say they skip without it before they call this
    return np.max(np.abs(program - reference)) / np.max(np.abs(reference))


def told_figures(figures, tolerance):
    """Prints each figure with its verdict; whether any is beyond the tolerance."""
    failed = False
    for name, value in figures.items():
        verdict = "ok" if value <= tolerance else "FAIL"
        failed = failed or value > tolerance
        print(f"{name}: largest difference / largest value = {value:.3e} "
              f"(limit {tolerance:.0e}) {verdict}")
    return failed
