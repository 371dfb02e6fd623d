#!/usr/bin/env python3
"""A settlement of the middle support of a two-span girder: truss-solve's answer
against a dense solve done here from the program's own JSON report.

Usage: settlement_test.py TRUSS_SOLVE

A Pratt girder of 8 panels of 2 m, 1.5 m deep, continuous over two spans of 4
panels, rests on its bottom chord at the left end (a pin, fixed in x and y), in
the middle and at the right end (rollers, fixed in y).  It carries no load; its
one load case only lowers the middle support by 10 mm.  The girder is statically
indeterminate to degree 1, so the settlement strains it: the bars take forces and
the supports react.

The model is written as JSON and solved with --format json.  The stiffness of
all 2n directions is then assembled from the report's node coordinates and bar
E, A and end nodes, split into free and fixed directions, the fixed ones given
the settlement (0 but in y at the middle support), and K_ff u_f = -K_fs u_s
solved with numpy.  The displacements, the bar forces and the reactions
(K u)_fixed must agree with the program's to 1E-9 of the largest of each, the
reactions must balance in x, in y and in moment, and the forces must not all be
nil.  Exit 0 on agreement, 1 on a difference or a failed run, 77 when numpy is
not installed.
"""

import json
import os
import sys
import tempfile

from solve_checks import relative_difference, run_solver, told_figures

try:
    import numpy as np
except ImportError as missing:
    print(f"skipped: numpy is needed ({missing})")
    sys.exit(77)

PANELS = 8  # two spans of 4
PANEL = 2.0  # m
DEPTH = 1.5  # m, exact in float, so the places read back as written
SETTLEMENT_Y = -0.010  # m, of the middle support
# Sections in m2 and moduli in Pa: the chords heavier than the web, and the
# verticals of another steel, so that no two families of bars are alike.
E_STEEL = 2.1e11
E_VERTICALS = 2.05e11
A_CHORDS = 0.004
A_VERTICALS = 0.0015
A_DIAGONALS = 0.002
TOLERANCE = 1e-9
# A settlement that strained nothing would leave only rounding in the forces,
# far below a newton; this girder takes tens of kN.
LEAST_FORCE = 1000.0  # N


def bottom(i):
    return f"L{i}"


def top(i):
    return f"U{i}"


def girder():
    """The nodes as {name: (x, y)} and the bars as (from, to, E, A), listed chord
    by chord, then the verticals and the diagonals."""
    places = {}
    for i in range(PANELS + 1):
        places[bottom(i)] = (PANEL * i, 0.0)
        places[top(i)] = (PANEL * i, DEPTH)
    bars = []
    for i in range(PANELS):
        bars.append((bottom(i), bottom(i + 1), E_STEEL, A_CHORDS))
    for i in range(PANELS):
        bars.append((top(i), top(i + 1), E_STEEL, A_CHORDS))
    for i in range(PANELS + 1):
        bars.append((bottom(i), top(i), E_VERTICALS, A_VERTICALS))
    # In each span the diagonals fall from the top chord towards the span's
    # middle, as a Pratt girder's do.
    span = PANELS // 2
    for i in range(PANELS):
        if i % span < span // 2:
            bars.append((top(i), bottom(i + 1), E_STEEL, A_DIAGONALS))
        else:
            bars.append((bottom(i), top(i + 1), E_STEEL, A_DIAGONALS))
    return places, bars


def supports():
    """{name: fix} for the supported nodes."""
    return {bottom(0): "xy", bottom(PANELS // 2): "y", bottom(PANELS): "y"}


def model_text(places, bars):
    fixes = supports()
    nodes = []
    for name, (x, y) in places.items():
        node = {"name": name, "x": x, "y": y}
        if name in fixes:
            node["fix"] = fixes[name]
        nodes.append(node)
    model = {
        "title": "Two-span Pratt girder, middle support settled",
        "nodes": nodes,
        "bars": [{"from": a, "to": b, "E": e, "A": area} for a, b, e, area in bars],
        "loadCases": [{"name": "settlement",
                       "settlements": [{"node": bottom(PANELS // 2), "y": SETTLEMENT_Y}]}],
    }
    return json.dumps(model, indent=1)


def check_report_matches_model(report, places, bars):
    """The report's case holds the girder written, its supports and no loads: the
    reference solve below takes its geometry from the report."""
    problems = []
    if len(report["cases"]) != 1:
        problems.append(f"{len(report['cases'])} cases reported, 1 written")
    case = report["cases"][0]
    nodes = {n["node"]: n for n in case["nodes"]}
    if len(nodes) != len(places):
        problems.append(f"{len(nodes)} nodes reported, {len(places)} written")
    if len(case["bars"]) != len(bars):
        problems.append(f"{len(case['bars'])} bars reported, {len(bars)} written")
    for bar, (a, b, e, area) in zip(case["bars"], bars):
        got = [(nodes[bar[k]]["x"], nodes[bar[k]]["y"]) for k in ("startNode", "endNode")]
        if got != [places[a], places[b]] or (bar["E"], bar["A"]) != (e, area):
            problems.append(f"bar {bar['bar']} runs {got} with E {bar['E']}, A {bar['A']}; "
                            f"written {a}-{b} {[places[a], places[b]]} with E {e}, A {area}")
    name_at = {place: name for name, place in places.items()}
    fixes = supports()
    for n in case["nodes"]:
        name = name_at.get((n["x"], n["y"]))
        fix = fixes.get(name, "")
        expected = (0 if "x" in fix else 1, 0 if "y" in fix else 1, 0.0, 0.0)
        if (n["freeX"], n["freeY"], n["loadX"], n["loadY"]) != expected:
            problems.append(f"node {n['node']} ({name}): supports or loads not as written")
    if report["statics"]["degree"] != 1:
        problems.append(f"indeterminate to degree {report['statics']['degree']}, not 1")
    if report["warnings"]:
        problems.append(f"warnings: {report['warnings']}")
    return problems[:10]


def reference_solve(case, settled_node):
    """Displacements (per node, x then y), bar forces and K u by a dense solve,
    the fixed directions held at their prescribed displacements."""
    nodes = case["nodes"]
    bars = case["bars"]
    count = len(nodes)
    size = 2 * (count + 1)  # node numbers start at 1; slots 0 and 1 unused
    xy = np.zeros((count + 1, 2))
    free = np.zeros(size, dtype=bool)
    for n in nodes:
        k = n["node"]
        xy[k] = (n["x"], n["y"])
        free[2 * k] = n["freeX"] == 1
        free[2 * k + 1] = n["freeY"] == 1
    used = np.zeros(size, dtype=bool)
    used[2:] = True
    fixed = used & ~free

    start = np.array([b["startNode"] for b in bars])
    end = np.array([b["endNode"] for b in bars])
    ea = np.array([b["E"] * b["A"] for b in bars])
    delta = xy[end] - xy[start]
    length = np.hypot(delta[:, 0], delta[:, 1])
    c, s = delta[:, 0] / length, delta[:, 1] / length
    stiffness = ea / length

    # Element matrices EA/L [B, -B; -B, B] with B = [c², cs; cs, s²], in the
    # directions (start x, start y, end x, end y).
    k_all = np.zeros((size, size))
    for j in range(len(bars)):
        b = np.array([[c[j] * c[j], c[j] * s[j]], [c[j] * s[j], s[j] * s[j]]])
        element = stiffness[j] * np.block([[b, -b], [-b, b]])
        dofs = [2 * start[j], 2 * start[j] + 1, 2 * end[j], 2 * end[j] + 1]
        k_all[np.ix_(dofs, dofs)] += element

    u = np.zeros(size)
    u[2 * settled_node + 1] = SETTLEMENT_Y
    k_ff = k_all[np.ix_(free, free)]
    k_fs = k_all[np.ix_(free, fixed)]
    u[free] = np.linalg.solve(k_ff, -k_fs @ u[fixed])

    axial = c * (u[2 * end] - u[2 * start]) + s * (u[2 * end + 1] - u[2 * start + 1])
    force = stiffness * axial
    reaction = k_all @ u
    return u, free, fixed, xy, force, reaction


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    solver = sys.argv[1]
    places, bars = girder()
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "settled-girder.json")
        with open(path, "w") as file:
            file.write(model_text(places, bars))
        report = run_solver(solver, path)

    problems = check_report_matches_model(report, places, bars)
    if problems:
        print("FAIL: the report does not hold the model written:")
        print("\n".join(problems))
        return 1

    case = report["cases"][0]
    middle = places[bottom(PANELS // 2)]
    settled_node = next(n["node"] for n in case["nodes"] if (n["x"], n["y"]) == middle)
    u_ref, free, fixed, xy, force_ref, reaction_ref = reference_solve(case, settled_node)

    size = len(u_ref)
    u_prog = np.zeros(size)
    reaction_prog = np.zeros(size)
    for n in case["nodes"]:
        k = n["node"]
        u_prog[2 * k], u_prog[2 * k + 1] = n["ux"], n["uy"]
        reaction_prog[2 * k], reaction_prog[2 * k + 1] = n["rx"], n["ry"]
    force_prog = np.array([b["force"] for b in case["bars"]])
    used = free | fixed

    # The displacements of every direction, so the settled one too: the report
    # shows a fixed direction at its prescribed displacement.
    figures = {
        "displacements": relative_difference(u_prog[used], u_ref[used]),
        "bar forces": relative_difference(force_prog, force_ref),
        "reactions": relative_difference(reaction_prog[fixed], reaction_ref[fixed]),
    }
    largest_force = np.max(np.abs(force_ref))
    largest_reaction = np.max(np.abs(reaction_ref[fixed]))
    print(f"{len(case['nodes'])} nodes, {len(force_prog)} bars, {int(free.sum())} free directions "
          f"(the report says {report['dofCount']}), indeterminate to degree "
          f"{report['statics']['degree']}")
    print(f"settlement {SETTLEMENT_Y:g} m in y at node {settled_node}; "
          f"largest |u| {np.max(np.abs(u_ref[free])):.6g} m (free directions), "
          f"largest |force| {largest_force:.6g} N, largest |reaction| {largest_reaction:.6g} N")
    failed = told_figures(figures, TOLERANCE) or report["dofCount"] != int(free.sum())

    # With no load, the reactions are a set of forces in balance by themselves:
    # nil in sum in x and y and in moment about the origin, to rounding.
    rx = reaction_prog[0::2][1:]
    ry = reaction_prog[1::2][1:]
    moment = np.sum(xy[1:, 0] * ry - xy[1:, 1] * rx)
    span = PANEL * PANELS
    balance = {
        "reactions in x": (np.sum(rx), largest_reaction),
        "reactions in y": (np.sum(ry), largest_reaction),
        "moment of the reactions": (moment, largest_reaction * span),
    }
    for name, (total, scale) in balance.items():
        verdict = "ok" if abs(total) <= TOLERANCE * scale else "FAIL"
        failed = failed or verdict != "ok"
        print(f"sum of the {name}: {total:.3e} (limit {TOLERANCE * scale:.3e}) {verdict}")

    # The settlement strains the girder: the forces are no rounding noise, and
    # the middle support, lowered, holds the girder down there while the end
    # supports hold it up.
    strained = np.max(np.abs(force_prog)) > LEAST_FORCE
    failed = failed or not strained
    print(f"largest |force| reported {np.max(np.abs(force_prog)):.6g} N "
          f"(at least {LEAST_FORCE:g}) {'ok' if strained else 'FAIL'}")
    ends = [next(n for n in case["nodes"] if (n["x"], n["y"]) == places[bottom(i)])
            for i in (0, PANELS)]
    pulled_down = reaction_prog[2 * settled_node + 1] < 0 and all(n["ry"] > 0 for n in ends)
    failed = failed or not pulled_down
    print(f"reactions in y: ends {ends[0]['ry']:.6g} N and {ends[1]['ry']:.6g} N, middle "
          f"{reaction_prog[2 * settled_node + 1]:.6g} N {'ok' if pulled_down else 'FAIL'}")
    if failed:
        print("FAIL")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
