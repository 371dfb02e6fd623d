#!/usr/bin/env python3
"""The bench's comparison solve on CHOLMOD against truss-solve's double precision.

Usage: cholmod_solve_test.py CHOLMOD_SOLVE TRUSS_SOLVE EXAMPLES

For every structure file of the examples folder, cholmod-solve's displacements
(x and y of each node) and bar forces (each bar, in bar order) must agree with
truss-solve's JSON report, the forces to 1E-9 of the largest and the
displacements to 1E-6 (cholmod-solve, as scipy_solve.py, takes E and A as the
floats of the bar table, 2.1E+11 one part in 2^24 off the decimal truss-solve
takes: that scales every displacement of a structure of one material alike and
leaves the forces), and the forces must not all be nil.  The bracket with its upper support taken away is a mechanism:
cholmod-solve must end with exit status 1 and say so on its first line, without
writing results.  Exit 0 on agreement, 1 otherwise.
"""

import json
import os
import struct
import subprocess
import sys
import tempfile

TOLERANCES = {"displacements": 1E-6, "bar forces": 1E-9}


def doubles(path):
    with open(path, "rb") as f:
        data = f.read()
    return list(struct.unpack(f"<{len(data) // 8}d", data))


def difference(program, reference):
    largest = max(abs(v) for v in reference)
    if len(program) != len(reference) or largest == 0:
        return float("inf")
    return max(abs(a - b) for a, b in zip(program, reference)) / largest


def main():
    cholmod, solver, examples = sys.argv[1:4]
    failed = False
    with tempfile.TemporaryDirectory() as work:
        u_file, n_file = os.path.join(work, "u.bin"), os.path.join(work, "n.bin")
        files = sorted(f for f in os.listdir(examples) if f.lower().endswith(".kce"))
        if not files:
            print(f"FAIL: no structure file in {examples}")
            return 1
        for name in files:
            path = os.path.join(examples, name)
            run = subprocess.run([cholmod, path, u_file, n_file], capture_output=True, text=True,
                                 check=False)
            report = subprocess.run([solver, "--format", "json", path], capture_output=True,
                                    text=True, check=False)
            if run.returncode != 0 or report.returncode != 0:
                print(f"FAIL {name}: cholmod-solve exited {run.returncode} ({run.stderr.strip()}),"
                      f" truss-solve {report.returncode}")
                failed = True
                continue
            document = json.loads(report.stdout)
            u = [v for node in document["nodes"] for v in (node["ux"], node["uy"])]
            forces = [bar["force"] for bar in document["bars"]]
            figures = {"displacements": difference(doubles(u_file), u),
                       "bar forces": difference(doubles(n_file), forces)}
            for figure, value in figures.items():
                verdict = "ok" if value <= TOLERANCES[figure] else "FAIL"
                failed = failed or value > TOLERANCES[figure]
                print(f"{verdict} {name}: {figure} differ by {value:.2e} of the largest")

        # The bracket hangs from two pins; with the upper one gone it turns freely.
        with open(os.path.join(examples, "bracket.kce"), encoding="latin-1") as f:
            lines = f.read().splitlines()
        # The support lists: flag 1, 2 nodes fixed in x (1, 3), 2 in y (1, 3).
        support = lines.index(" 1 ", 5)
        lines[support:support + 7] = [" 1 ", " 1 ", " 1 ", " 1 ", " 1 "]
        mechanism = os.path.join(work, "mechanism.kce")
        with open(mechanism, "w", encoding="latin-1") as f:
            f.write("\n".join(lines) + "\n")
        os.remove(u_file)
        run = subprocess.run([cholmod, mechanism, u_file, n_file], capture_output=True, text=True,
                             check=False)
        said = run.stderr.splitlines()[0] if run.stderr else ""
        if run.returncode != 1 or not said.startswith("not positive definite") or \
                os.path.exists(u_file):
            print(f"FAIL mechanism: exit status {run.returncode}, \"{said}\"")
            failed = True
        else:
            print(f"ok mechanism: exit status 1, \"{said}\"")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
