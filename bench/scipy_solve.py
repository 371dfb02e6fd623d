#!/usr/bin/python3
"""Solves a structure file with scipy's sparse direct solver, for the benchmark.

    scipy_solve.py FILE OUT

Reads the structure file FILE (as the program writes one: numbers in plain or E
form, items separated by commas and line ends), numbers the nodes (distinct
bar end points in order of first appearance) and the equations (x then y of each
node, supported directions left out) the same way, assembles the stiffness
matrix of the free directions in double precision from the bars' single-precision
coordinates, moduli and areas (E*A/L * [c^2, cs; cs, s^2] per end pair), COO to
CSC, and solves K u = f with scipy.sparse.linalg.spsolve.  OUT receives the
displacements as little-endian doubles, x and y of node 1, node 2, ... (0 for a
supported direction).  Exit status 1 when the file cannot be solved.
"""

import sys

import numpy as np
import scipy.sparse
import scipy.sparse.linalg


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


def single(text):
    """A number item as the program holds it: the nearest float."""
    return np.float32(float(text))


def whole(value):
    """A count or node number held as a float: the nearest whole number, a half to
    the even one."""
    return int(round(float(value)))


def read_structure(path):
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    # Items are separated by commas and line ends; blanks around them are skipped.
    # An exponent may be written with D; a text item (a load's direction) is only
    # ever compared with x and y.
    items = text.replace(",", " ").replace("D", "E").replace("d", "e").split()
    pos = 0

    def take():
        nonlocal pos
        if pos >= len(items):
            fail("Input past end of file")
        pos += 1
        return items[pos - 1]

    take()  # the default modulus and area are only for new bars
    take()
    n = whole(single(take()))
    if n < 0 or pos + 6 * n > len(items):
        fail("Input past end of file")
    bars = np.array(items[pos:pos + 6 * n], dtype=np.float64).astype(np.float32).reshape(n, 6)
    pos += 6 * n
    fixed = ([], [])
    if single(take()) == 1:
        for direction in fixed:
            count = whole(single(take()))
            direction.extend(whole(single(take())) for _ in range(count))
    loads = []
    entries = whole(single(take()) + single(take()))
    for _ in range(max(entries, 0)):
        direction = take()
        node = whole(single(take()))
        loads.append((direction, node, float(single(take()))))
    return bars, fixed, loads


def number_nodes(bars):
    """Node of every bar end (1-based), in order of first appearance of a place,
    the start of a bar before its end; and the node count."""
    n = len(bars)
    ex = np.empty(2 * n, dtype=np.float32)
    ey = np.empty(2 * n, dtype=np.float32)
    ex[0::2], ex[1::2] = bars[:, 0], bars[:, 2]
    ey[0::2], ey[1::2] = bars[:, 1], bars[:, 3]
    if np.isnan(ex).any() or np.isnan(ey).any():
        fail("a coordinate is not a number")
    ex[ex == 0] = 0  # -0 and +0 are one place
    ey[ey == 0] = 0
    key = (ex.view(np.uint32).astype(np.uint64) << np.uint64(32)) | ey.view(np.uint32)
    if (key[0::2] == key[1::2]).any():
        fail("Division by zero")  # a bar of zero length
    _, first, inverse = np.unique(key, return_index=True, return_inverse=True)
    rank = np.empty(len(first), dtype=np.int64)
    rank[np.argsort(first)] = np.arange(len(first))
    node = rank[inverse.reshape(-1)] + 1
    return node[0::2], node[1::2], len(first)


def main():
    if len(sys.argv) != 3:
        fail("usage: scipy_solve.py FILE OUT")
    bars, fixed, loads = read_structure(sys.argv[1])
    start, end, nodes = number_nodes(bars)

    free = np.ones((nodes + 1, 2), dtype=np.int64)
    for direction, listed in enumerate(fixed):
        for node in listed:
            if 1 <= node <= nodes:
                free[node, direction] = 0
    free[0] = 0
    flat = free.reshape(-1)
    equation = np.cumsum(flat) * flat  # 1-based, 0 = supported
    equations = int(flat.sum())
    force = np.zeros(2 * (nodes + 1))
    for direction, node, value in loads:
        if 1 <= node <= nodes and direction in ("x", "y"):
            force[2 * node + (direction == "y")] = value
    f = force[flat == 1]

    x1, y1, x2, y2, modulus, area = (bars[:, c].astype(np.float64) for c in range(6))
    length = np.sqrt((x1 - x2) ** 2 + (y1 - y2) ** 2)
    cosine, sine = (x2 - x1) / length, (y2 - y1) / length
    k = modulus * area / length
    d = np.stack([cosine, sine, -cosine, -sine], axis=1)
    code = np.stack([equation[2 * start], equation[2 * start + 1], equation[2 * end],
                     equation[2 * end + 1]], axis=1)
    rows = np.repeat(code, 4, axis=1).reshape(-1)
    cols = np.tile(code, (1, 4)).reshape(-1)
    values = (k[:, None, None] * d[:, :, None] * d[:, None, :]).reshape(-1)
    keep = (rows != 0) & (cols != 0)
    stiffness = scipy.sparse.coo_matrix((values[keep], (rows[keep] - 1, cols[keep] - 1)),
                                        shape=(equations, equations)).tocsc()

    u = scipy.sparse.linalg.spsolve(stiffness, f)
    if not np.all(np.isfinite(u)):
        fail("singular")
    displacement = np.zeros(2 * (nodes + 1))
    displacement[flat == 1] = u
    displacement[2:].astype("<f8").tofile(sys.argv[2])
    print(f"{nodes} nodes, {equations} equations, largest displacement "
          f"{np.abs(u).max() if equations else 0:.6g}")


if __name__ == "__main__":
    main()
