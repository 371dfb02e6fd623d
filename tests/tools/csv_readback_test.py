#!/usr/bin/env python3
"""truss-solve's CSV tables read back with Python's csv module to the values of
its JSON report.

Usage: csv_readback_test.py TRUSS_SOLVE EXAMPLES_FOLDER

Each example structure is solved in both precisions with --format json (always in
N, m and Pa) and with --format csv --output PREFIX in N,m and in kN,mm.  Both
tables (PREFIX-nodes.csv, PREFIX-bars.csv) are read with csv.reader: every line
ends in CRLF, the header row names the columns with their units, and every cell
is the JSON's value converted as the program converts it: divided by an exact
power of ten for a unit bigger than the SI one, multiplied for a smaller one.
The inputs (x, y, loads, E, A) are floats, rounded to float again once
converted; so are the single-precision results.  A run of several files, one of
them named with a comma and quotes, has a first column "file" naming each row's
file as given.  Exit 0 when everything agrees, 1 with the differences.
"""

import csv
import decimal
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile

UNITS = {  # option: force and length exponents, unit names of the header row
    "N,m": (0, 0, {"length": "m", "force": "N", "area": "m2", "pressure": "Pa"}),
    "kN,mm": (3, -3, {"length": "mm", "force": "kN", "area": "mm2", "pressure": "GPa"}),
}

# (header name, JSON key, kind, quantity).  Kinds: "whole" as it is; "fixed" 1
# where the JSON's free flag is 0; "input" a float the file gave; "result" the
# double, or in single precision the float.
NODE_COLUMNS = [
    ("node", "node", "whole", None),
    ("x", "x", "input", "length"),
    ("y", "y", "input", "length"),
    ("fixed x", "freeX", "fixed", None),
    ("fixed y", "freeY", "fixed", None),
    ("load x", "loadX", "input", "force"),
    ("load y", "loadY", "input", "force"),
    ("ux", "ux", "result", "length"),
    ("uy", "uy", "result", "length"),
    ("rx", "rx", "result", "force"),
    ("ry", "ry", "result", "force"),
]
BAR_COLUMNS = [
    ("bar", "bar", "whole", None),
    ("from", "startNode", "whole", None),
    ("to", "endNode", "whole", None),
    ("E", "E", "input", "pressure"),
    ("A", "A", "input", "area"),
    ("length", "length", "result", "length"),
    ("force", "force", "result", "force"),
    ("u1", "u1", "result", "length"),
    ("u2", "u2", "result", "length"),
    ("stress", "stress", "result", "pressure"),
]










def exponent(quantity, units):
    force, length, _ = UNITS[units]
    return {None: 0, "length": length, "force": force, "area": 2 * length,
            "pressure": force - 2 * length}[quantity]


def scaled(value, power):
    """An SI value in a unit of 10^power, by the exact power of ten."""
    return value / float(10**power) if power >= 0 else value * float(10**-power)


def header(columns, units):
    names = UNITS[units][2]
    return [name if quantity is None else f"{name} [{names[quantity]}]"
            for name, _, _, quantity in columns]


def cell_problem(cell, item, column, single, units):
    """Nothing when the cell is the JSON item's value in `units`, else what differs."""
    _, key, kind, quantity = column
    text = item[key]
    power = exponent(quantity, units)
    if kind == "whole":
        expected = text
    elif kind == "fixed":
        expected = "1" if text == "0" else "0"
    elif kind == "input" or single:
        # A float as held: its shortest decimal (the JSON's text) with the point
        # moved to the unit.
        shifted = float(decimal.Decimal(text).scaleb(-power))
        if float(cell) != shifted:
            return f"{cell!r}, expected {shifted!r}"
        return float_digits(cell)
    else:
        return None if float(cell) == scaled(float(text), power) else \
            f"{cell!r}, expected {scaled(float(text), power)!r}"
    return None if cell == expected else f"{cell!r}, expected {expected!r}"




def float_digits(cell):
    """Nothing for a float written in no more digits than a float ever needs (9)."""
    digits = cell.lstrip("+-").lower().split("e")[0].replace(".", "").strip("0")
    return None if len(digits) <= 9 else f"{cell!r} has more digits than a float's"


def run(arguments):
    done = subprocess.run(arguments, capture_output=True, text=True)
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(arguments)}: exit {done.returncode}\n{done.stderr}")
    return done.stdout


def csv_tables(solver, folder, arguments):
    """The nodes and bars tables of --format csv --output as rows of fields, after
    checking that every line of both files ends in CRLF."""
    prefix = os.path.join(folder, "run")
    run([solver, "--format", "csv", "--output", prefix, *arguments])
    tables = []
    for table in ("nodes", "bars"):
        with open(f"{prefix}-{table}.csv", newline="") as file:
            text = file.read()
        if text.count("\n") != text.count("\r\n") or not text.endswith("\r\n"):
            raise RuntimeError(f"{table}: a line does not end in CRLF: {text[:200]!r}")
        with open(f"{prefix}-{table}.csv", newline="") as file:
            tables.append(list(csv.reader(file)))
    return tables


def check_example(solver, folder, example, precision, units, problems):
    report = json.loads(run([solver, "--format", "json", "--precision", precision, example]),
                        parse_float=str, parse_int=str)
    tables = csv_tables(solver, folder, ["--precision", precision, "--units", units, example])
    where = f"{os.path.basename(example)} --precision {precision} --units {units}"
    for rows, items, columns, table in zip(tables, (report["nodes"], report["bars"]),
                                           (NODE_COLUMNS, BAR_COLUMNS), ("nodes", "bars")):
        if rows[0] != header(columns, units):
            problems.append(f"{where}: {table} header {rows[0]}, expected {header(columns, units)}")
        if len(rows) != len(items) + 1:
            problems.append(f"{where}: {len(rows) - 1} {table} rows, expected {len(items)}")
            continue
        for number, (row, item) in enumerate(zip(rows[1:], items), start=1):
            if len(row) != len(columns):
                problems.append(f"{where}: {table} row {number} has {len(row)} fields")
                continue
            for cell, column in zip(row, columns):
                problem = cell_problem(cell, item, column, precision == "single", units)
                if problem:
                    problems.append(f"{where}: {table} row {number} {column[0]}: {problem}")


def check_several(solver, folder, examples, problems):
    """A first column names each row's file as given, one name with a comma and
    quotes; the rows are each file's own in the order of the files."""
    odd = os.path.join(folder, 'a "copy", with a comma.kce')
    shutil.copyfile(examples[0], odd)
    files = [odd, *examples[1:3]]
    several = csv_tables(solver, folder, files)
    expected = [None, None]
    for file in files:
        for k, rows in enumerate(csv_tables(solver, folder, [file])):
            expected[k] = expected[k] or [["file", *rows[0]]]
            expected[k] += [[file, *row] for row in rows[1:]]
    for table, got, wanted in zip(("nodes", "bars"), several, expected):
        if got != wanted:
            problems.append(f"several files: the {table} table differs: {got[:3]} ...")
        if not any(row[0] == odd for row in got):
            problems.append(f"several files: no {table} row names {odd!r}")


def main():
    solver, examples_folder = sys.argv[1], sys.argv[2]
    examples = sorted(glob.glob(os.path.join(examples_folder, "*.kce")))
    if not examples:
        print(f"no examples in {examples_folder}")
        return 1
    problems = []
    with tempfile.TemporaryDirectory() as folder:
        try:
            for example in examples:
                for precision in ("double", "single"):
                    for units in UNITS:
                        check_example(solver, folder, example, precision, units, problems)
            check_several(solver, folder, examples, problems)
        except (RuntimeError, OSError, KeyError, ValueError, IndexError) as failure:
            problems.append(f"{type(failure).__name__}: {failure}")
    for problem in problems[:40]:
        print(problem)
    if problems:
        print(f"{len(problems)} differences")
        return 1
    print(f"{len(examples)} examples read back alike")
    return 0


if __name__ == "__main__":
    sys.exit(main())
