#!/usr/bin/env python3
"""truss-solve's double-precision answer on a large lattice against a sparse solve
done here from the program's own JSON report.

Usage: independent_solve_test.py TRUSS_SOLVE

A cantilever lattice of square 1 m panels, each with one diagonal, fixed along its
left edge and loaded along its right edge (plus a few loads in x, one of them on a
fixed direction, where it shows only in the reaction), is written as a structure
file and solved by default (in double precision) with --format json.  The global
stiffness is then assembled from the report's node coordinates and bar E, A and
end nodes (the numbers as the file wrote them, which the double solve takes),
reduced to the free directions and solved with scipy.sparse.  The displacements,
the bar forces and the reactions must agree with the program's to 1E-9 of the
largest of each.  Exit 0 on agreement, 1 on a difference or a failed run, 77 when
numpy or scipy is not installed.
"""

import os
import sys
import tempfile

from solve_checks import relative_difference, run_solver, told_figures

try:
    import numpy as np
    import scipy.sparse
    import scipy.sparse.linalg
except ImportError as missing:
    print(f"skipped: numpy and scipy are needed ({missing})")
    sys.exit(77)

COLUMNS = 150  # panels along x
ROWS = 44  # panels along y: 3 * 150 * 44 + 150 + 44 = 19994 bars
E = 2.1e11
A = 0.001
LOAD_Y = -1000.0  # at every node of the right edge
# Loads in x by (x, y) place: the right edge's top and bottom, the top chord at
# mid-span, and a fixed direction on the left edge (no part of the solve, but it
# is taken off that node's reaction).
LOADS_X = {
    (COLUMNS, ROWS): 5000.0,
    (COLUMNS, 0): -2000.0,
    (COLUMNS // 2, ROWS): -3000.0,
    (0, ROWS // 2): 2500.0,
}
TOLERANCE = 1e-9


def lattice_bars():
    """The bars as ((x1, y1), (x2, y2)) in whole metres, exact in float."""
    bars = []
    for j in range(ROWS + 1):
        for i in range(COLUMNS):
            bars.append(((i, j), (i + 1, j)))
    for j in range(ROWS):
        for i in range(COLUMNS + 1):
            bars.append(((i, j), (i, j + 1)))
        for i in range(COLUMNS):
            bars.append(((i, j), (i + 1, j + 1)))
    return bars


def structure_text(bars):
    """The structure file's text; nodes are numbered in order of first appearance
    of the bar end points, as the program numbers them."""
    number = {}
    for bar in bars:
        for place in bar:
            number.setdefault(place, len(number) + 1)
    left = [number[(0, j)] for j in range(ROWS + 1)]
    lines = [f" {E:.1E} ", f" {A:g} ", f" {len(bars)} "]
    for (x1, y1), (x2, y2) in bars:
        lines.append(f" {x1} , {y1} , {x2} , {y2} , {E:.1E} , {A:g} ")
    lines.append(" 1 ")  # the support lists follow
    for fixed in (left, left):  # fixed in x, then fixed in y
        lines.append(f" {len(fixed)} ")
        lines.extend(f" {node} " for node in fixed)
    lines.append(f" {len(LOADS_X)} ")
    lines.append(f" {ROWS + 1} ")
    for place, value in LOADS_X.items():
        lines.append(f"x, {number[place]} ,{value:g} ")
    for j in range(ROWS + 1):
        lines.append(f"y, {number[(COLUMNS, j)]} ,{LOAD_Y:g} ")
    return "\r\n".join(lines) + "\r\n"


def check_report_matches_file(report, bars):
    """The report's bars, supports and loads are those of the file: the reference
    solve below takes its geometry from the report."""
    nodes = {n["node"]: n for n in report["nodes"]}
    problems = []
    if len(report["bars"]) != len(bars):
        problems.append(f"{len(report['bars'])} bars reported, {len(bars)} written")
    for bar, (start, end) in zip(report["bars"], bars):
        got = [(nodes[bar[k]]["x"], nodes[bar[k]]["y"]) for k in ("startNode", "endNode")]
        if got != [start, end]:
            problems.append(f"bar {bar['bar']} runs {got}, written {[start, end]}")
    for n in report["nodes"]:
        place = (n["x"], n["y"])
        fixed = 1 if place[0] == 0 else 0
        load_x = LOADS_X.get(place, 0.0)
        load_y = LOAD_Y if place[0] == COLUMNS else 0.0
        if (n["freeX"], n["freeY"], n["loadX"], n["loadY"]) != (1 - fixed, 1 - fixed, load_x, load_y):
            problems.append(f"node {n['node']} at {place}: supports or loads not as written")
    return problems[:10]


def reference_solve(report):
    """Displacements (per node, x then y), bar forces and K u - F by a sparse solve."""
    nodes = report["nodes"]
    bars = report["bars"]
    count = len(nodes)
    xy = np.zeros((count + 1, 2))
    free = np.zeros(2 * (count + 1), dtype=bool)
    load = np.zeros(2 * (count + 1))
    for n in nodes:
        k = n["node"]
        xy[k] = (n["x"], n["y"])
        free[2 * k] = n["freeX"] == 1
        free[2 * k + 1] = n["freeY"] == 1
        load[2 * k] = n["loadX"]
        load[2 * k + 1] = n["loadY"]

    start = np.array([b["startNode"] for b in bars])
    end = np.array([b["endNode"] for b in bars])
    ea = np.array([b["E"] * b["A"] for b in bars])
    delta = xy[end] - xy[start]
    length = np.hypot(delta[:, 0], delta[:, 1])
    c, s = delta[:, 0] / length, delta[:, 1] / length
    stiffness = ea / length

    # Element matrices EA/L [B, -B; -B, B] with B = [c², cs; cs, s²], in the
    # directions (start x, start y, end x, end y).
    dofs = np.stack([2 * start, 2 * start + 1, 2 * end, 2 * end + 1], axis=1)
    b = np.stack([c * c, c * s, c * s, s * s], axis=1).reshape(-1, 2, 2)
    element = np.block([[b, -b], [-b, b]]) * stiffness[:, None, None]
    rows = np.repeat(dofs, 4, axis=1).ravel()
    cols = np.tile(dofs, (1, 4)).ravel()
    size = 2 * (count + 1)
    k_all = scipy.sparse.coo_matrix((element.ravel(), (rows, cols)), shape=(size, size)).tocsc()

    k_free = k_all[free][:, free].tocsc()
    u = np.zeros(size)
    u[free] = scipy.sparse.linalg.spsolve(k_free, load[free])

    axial = c * (u[2 * end] - u[2 * start]) + s * (u[2 * end + 1] - u[2 * start + 1])
    force = stiffness * axial
    out_of_balance = k_all @ u - load
    return u, free, force, out_of_balance


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    solver = sys.argv[1]
    bars = lattice_bars()
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "lattice.kce")
        with open(path, "w", newline="") as file:
            file.write(structure_text(bars))
        report = run_solver(solver, path)

    problems = check_report_matches_file(report, bars)
    if problems:
        print("FAIL: the report does not hold the structure written:")
        print("\n".join(problems))
        return 1

    u_ref, free, force_ref, out_ref = reference_solve(report)
    nodes = report["nodes"]
    size = len(u_ref)
    u_prog = np.zeros(size)
    out_prog = np.zeros(size)
    for n in nodes:
        k = n["node"]
        u_prog[2 * k], u_prog[2 * k + 1] = n["ux"], n["uy"]
        out_prog[2 * k], out_prog[2 * k + 1] = n["rx"], n["ry"]
    force_prog = np.array([b["force"] for b in report["bars"]])
    fixed = ~free
    fixed[:2] = False  # slots of the unused node 0

    figures = {
        "displacements": relative_difference(u_prog[free], u_ref[free]),
        "bar forces": relative_difference(force_prog, force_ref),
        "reactions": relative_difference(out_prog[fixed], out_ref[fixed]),
    }
    print(f"{len(nodes)} nodes, {len(force_prog)} bars, {int(free.sum())} free directions "
          f"(the report says {report['dofCount']})")
    print(f"largest |u| {np.max(np.abs(u_ref)):.6g} m, largest |force| "
          f"{np.max(np.abs(force_ref)):.6g} N, largest |reaction| "
          f"{np.max(np.abs(out_ref[fixed])):.6g} N")
    failed = told_figures(figures, TOLERANCE) or report["dofCount"] != int(free.sum())
    if failed:
        print("FAIL")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
