"""The Python module against truss-solve: the same numbers for every example in
both precisions (to_dict() is truss-solve's JSON, the numpy columns are its
lists, and in other units its CSV tables), the exceptions with their fields,
the tables' shapes and types, solves on several threads at once, the pictures,
the models read and saved, and the install folder Debian's python3 looks in."""

import concurrent.futures
import copy
import csv
import json
import os
import pathlib
import pickle
import re
import subprocess
import sys

import numpy as np
import pytest

import truss
from conftest import EXAMPLES, SOURCE, lattice_model

HOWE = SOURCE / "examples" / "howe.kce"
ROOF = SOURCE / "examples" / "roof-cases.json"
# A girder of named nodes and bars (some bars unnamed), under every kind of
# load and two combinations, one of them of a case whose name has a space.
GIRDER = pathlib.Path(__file__).resolve().parent / "named-girder.json"
INPUTS = EXAMPLES + [GIRDER]

# Table column -> member of the JSON's nodes and bars.
NODE_MEMBERS = {
    "node": "node", "name": "name", "x": "x", "y": "y", "free_x": "freeX", "free_y": "freeY",
    "load_x": "loadX", "load_y": "loadY", "ux": "ux", "uy": "uy", "rx": "rx", "ry": "ry",
}
BAR_MEMBERS = {
    "bar": "bar", "name": "name", "start_node": "startNode", "end_node": "endNode", "E": "E", "A": "A",
    "length": "length", "force": "force", "u1": "u1", "u2": "u2", "stress": "stress",
}
INTEGER_COLUMNS = {"node", "bar", "start_node", "end_node"}
FREE_COLUMNS = {"free_x", "free_y"}  # True free; the JSON's 1 free, 0 fixed
ENVELOPE_MEMBERS = {
    "bars": {"bar": "bar", "name": "name", "tension": "tension", "tension_by": "tensionBy",
             "compression": "compression", "compression_by": "compressionBy"},
    "nodes": {"node": "node", "name": "name", "displacement": "displacement",
              "displacement_by": "displacementBy", "rx": "rx", "rx_by": "rxBy",
              "ry": "ry", "ry_by": "ryBy"},
}

# The two bars of the structure file's example on a pin and a roller: the
# roller, node 3, slides in x.
TWO_BAR_MECHANISM = (
    " 2.1E+11 \r\n 1 \r\n 2 \r\n"
    " 0 , 0 , 4 , 3 , 2.1E+11 , 1 \r\n 4 , 3 , 8 , 0 , 2.1E+11 , 1 \r\n"
    " 1 \r\n 1 \r\n 1 \r\n 2 \r\n 1 \r\n 3 \r\n 0 \r\n 1 \r\ny, 2 ,-1000 \r\n"
)


# The same two bars as a model: its nodes are named.
TWO_BAR_MODEL = {
    "nodes": [{"name": "pin", "x": 0, "y": 0, "fix": "xy"}, {"name": "apex", "x": 4, "y": 3},
              {"name": "roller", "x": 8, "y": 0, "fix": "y"}],
    "bars": [{"from": "pin", "to": "apex", "E": 2.1e11, "A": 1},
             {"from": "apex", "to": "roller", "E": 2.1e11, "A": 1}],
    "loadCases": [{"name": "down", "loads": [{"node": "apex", "y": -1000}]}],
}


def results_of(result):
    """Each result with its JSON entry's place: a structure file's own, or a
    model's cases then combinations."""
    if not result.cases:
        return [(result, None)]
    return [(c, ("cases", i)) for i, c in enumerate(result.cases.values())] + [
        (c, ("combinations", i)) for i, c in enumerate(result.combinations.values())
    ]


def entry(document, place):
    return document if place is None else document[place[0]][place[1]]


def names_of(rows, named):
    """The name column of the JSON's rows: a model's names (a bar's null, for
    none, as ""), a structure file's node numbers and no bar names."""
    if named:
        return [row["name"] if row["name"] is not None else "" for row in rows]
    assert all("name" not in row for row in rows)
    return [str(row["node"]) if "node" in row else "" for row in rows]


def assert_columns(table, rows, members, named):
    assert table.columns == list(members)
    for column, member in members.items():
        if column == "name":
            assert table.name.tolist() == names_of(rows, named)
            continue
        expected = [row[member] for row in rows]
        if column in FREE_COLUMNS:
            assert set(expected) <= {0, 1}, column
            expected = [value == 1 for value in expected]
        assert table.column(column).tolist() == expected, column


# The models of several cases, which single precision refuses; it solves every
# other example, and the model truss-solve writes of each structure file (one
# case of nodal loads) with the file's own numbers.
SEVERAL_CASES = {"roof-cases.json", "named-girder.json"}
SINGLE_REFUSAL = "single precision solves a model of one case of nodal loads only"
STRUCTURE_FILES = [p for p in EXAMPLES if p.suffix == ".kce"]


@pytest.mark.parametrize("precision", ["double", "single"])
@pytest.mark.parametrize(
    "example, as_model", [(p, False) for p in INPUTS] + [(p, True) for p in STRUCTURE_FILES],
    ids=[p.name for p in INPUTS] + [f"{p.name} as a model" for p in STRUCTURE_FILES])
def test_every_example_gives_truss_solves_numbers(example, as_model, precision, solve_json,
                                                  truss_solve, tmp_path):
    structure_file = example
    if as_model:
        status, out, err = truss_solve("--format", "model", example)
        assert status == 0, err
        example = write(tmp_path / f"{example.stem}.json", out.decode())
    document, err = solve_json(example, precision)
    if precision == "single" and example.name in SEVERAL_CASES:
        # Refused by both, for that reason alone.
        assert document is None and err == SINGLE_REFUSAL + "\n"
        with pytest.raises(truss.ModelError) as refused:
            truss.solve(example, precision)
        assert (refused.value.where, refused.value.why) == ("", SINGLE_REFUSAL)
        return
    assert document is not None, err
    result = truss.solve(example, precision)
    if as_model:
        # No mechanism nor any other number that the file does not have.
        file_result = truss.solve(structure_file, precision)
        assert result.accuracy == file_result.accuracy
        for column in ("force", "u1", "u2"):
            np.testing.assert_array_equal(result.bars.column(column),
                                          file_result.bars.column(column))
        for column in ("ux", "uy", "rx", "ry"):
            np.testing.assert_array_equal(result.nodes.column(column),
                                          file_result.nodes.column(column))
    assert result.to_dict() == document
    assert json.loads(result.to_json()) == document
    assert result.precision == precision
    named = "cases" in document
    for case, place in results_of(result):
        assert_columns(case.nodes, entry(document, place)["nodes"], NODE_MEMBERS, named)
        assert_columns(case.bars, entry(document, place)["bars"], BAR_MEMBERS, named)
        assert case.residual == entry(document, place)["residual"]
        if place is not None:
            assert case.name == entry(document, place)["name"]
            assert case.factors == entry(document, place).get("factors", {})
    assert result.warnings == document["warnings"]
    statics = document["statics"]
    assert (result.statics.bars, result.statics.reactions, result.statics.nodes) == (
        statics["bars"], statics["reactions"], statics["nodes"])
    assert (result.statics.degree, result.statics.text) == (statics["degree"], statics["text"])
    if "envelope" in document:
        assert result.envelope.over == document["envelope"]["over"]
        for table, members in ENVELOPE_MEMBERS.items():
            assert_columns(getattr(result.envelope, table), document["envelope"][table], members,
                           named)
    else:
        assert result.envelope is None and result.cases == {} and result.combinations == {}


def read_csv(path):
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    return rows[0], rows[1:]


def numbers(cells):
    return [float(c) for c in cells]


@pytest.mark.parametrize("units", ["kN,mm", "MN,cm", ("kN", "m"), ["N", "mm"]], ids=str)
@pytest.mark.parametrize("example", INPUTS, ids=lambda p: p.name)
def test_units_give_truss_solves_csv(example, units, truss_solve, tmp_path):
    prefix = tmp_path / "out"
    text = units if isinstance(units, str) else ",".join(units)
    status, _, err = truss_solve("--format", "csv", "--units", text, "--output", prefix, example)
    assert status == 0, err
    result = truss.solve(example, units=units)
    assert result.units == text
    cases = results_of(result)
    model = result.cases != {}
    for name, table in (("nodes", "nodes"), ("bars", "bars")):
        header, rows = read_csv(f"{prefix}-{name}.csv")
        assert len(rows) == sum(len(getattr(c, table)) for c, _ in cases)
        # A model's CSV: the case, the number, the name, the rest; a structure
        # file's has neither the case nor the name.
        assert (header[:3] == ["case", table[:-1], "name"]) if model else ("name" not in header)
        rows_of_case = iter(rows)
        for case, _ in cases:
            t = getattr(case, table)
            columns = [c for c in t.columns if model or c != "name"]
            assert len(header) == len(columns) + model
            for k in range(len(t)):
                row = next(rows_of_case)
                if model:
                    assert row[0] == case.name
                    row = row[1:]
                for cell, column in zip(row, columns, strict=True):
                    value = t.column(column)[k]
                    if column == "name":
                        assert cell == value, (name, k)
                    elif column in FREE_COLUMNS:  # "fixed x" and "fixed y": 1 fixed, 0 free
                        assert cell == ("0" if value else "1"), (name, column, k)
                    else:
                        assert float(cell) == value, (name, column, k)
    if not model:
        return
    for table in ("bars", "nodes"):
        header, rows = read_csv(f"{prefix}-envelope-{table}.csv")
        t = getattr(result.envelope, table)
        assert header[:2] == [table[:-1], "name"]
        assert len(rows) == len(t)
        for k, row in enumerate(rows):
            for cell, column in zip(row, t.columns, strict=True):
                value = t.column(column)[k]
                text = column == "name" or column.endswith("_by")
                assert (cell if text else float(cell)) == value, (column, k)


def test_units_scale_the_tables_and_leave_the_json_in_si():
    si = truss.solve(HOWE)
    kn = truss.solve(HOWE, units="kN,mm")
    assert kn.to_dict() == si.to_dict()
    np.testing.assert_allclose(kn.bars.force, si.bars.force / 1e3, rtol=1e-15)
    np.testing.assert_allclose(kn.nodes.uy, si.nodes.uy * 1e3, rtol=1e-15)
    np.testing.assert_allclose(kn.bars.E, si.bars.E / 1e9, rtol=1e-15)  # GPa
    np.testing.assert_allclose(kn.bars.A, si.bars.A * 1e6, rtol=1e-15)  # mm2
    with pytest.raises(ValueError, match="FORCE,LENGTH"):
        truss.solve(HOWE, units="kN,km")


def test_the_threads_of_a_solve_change_no_bit_and_a_wrong_count_is_refused():
    model = lattice_model(200, 30)  # 18,000 bars: the solve's loops run on many threads
    one = truss.solve(model, threads=1).to_dict()
    for threads in (2, 5, None):
        assert truss.solve(model, threads=threads).to_dict() == one, threads
    assert truss.Model(model).solve(threads=3).to_dict() == one
    for threads in (0, -1, 2.5, "2", True):
        with pytest.raises(ValueError, match="threads is a whole number"):
            truss.solve(HOWE, threads=threads)


def test_the_modules_waiting_threads_sleep_unless_told_otherwise():
    code = ("import os, truss; "
            "print(os.environ.get('OMP_WAIT_POLICY'), os.environ.get('GOMP_SPINCOUNT'))")
    unset = {k: v for k, v in os.environ.items() if k not in ("OMP_WAIT_POLICY", "GOMP_SPINCOUNT")}

    def settings(environment):
        return subprocess.run([sys.executable, "-c", code], env=environment, capture_output=True,
                              text=True, check=True).stdout

    assert settings(unset) == "passive 0\n"
    assert settings({**unset, "OMP_WAIT_POLICY": "active"}) == "active None\n"


@pytest.mark.parametrize(
    "units, error, message",
    [(("kN", "km"), ValueError, "FORCE,LENGTH"), (("kN,", "mm"), ValueError, "FORCE,LENGTH"),
     (("kN",), ValueError, "two texts"), (("kN", "mm", "s"), ValueError, "two texts"),
     (("kN", 3), ValueError, "two texts"), (3, TypeError, "FORCE, LENGTH"),
     ({"kN": "mm"}, TypeError, "FORCE, LENGTH")],
    ids=str)
def test_wrong_units_are_refused_before_the_solve(units, error, message):
    with pytest.raises(error, match=message):
        truss.solve(HOWE, units=units)


def test_tables_are_numpy_columns_of_one_row_per_node_and_bar():
    result = truss.solve(ROOF)
    for case, _ in results_of(result):
        for table, count in ((case.nodes, result.statics.nodes), (case.bars, result.statics.bars)):
            assert len(table) == count
            for column in table.columns:
                array = getattr(table, column)
                assert isinstance(array, np.ndarray) and array.shape == (count,)
                if column == "name":
                    assert array.dtype.kind == "U"
                    continue
                assert array.dtype == (np.int64 if column in INTEGER_COLUMNS else
                                       np.bool_ if column in FREE_COLUMNS else np.float64)
    assert result.bars.bar.tolist() == list(range(1, result.statics.bars + 1))
    assert result.envelope.bars.tension_by.dtype.kind == "U"
    with pytest.raises(AttributeError, match="no column"):
        result.bars.strain


def expected_row(json_row, members, named):
    """A JSON row as a table's Row holds it."""
    values = {}
    for column, member in members.items():
        if column == "name":
            values[column] = names_of([json_row], named)[0]
        elif column in FREE_COLUMNS:
            values[column] = json_row[member] == 1
        else:
            values[column] = json_row[member]
    return values


@pytest.mark.parametrize("example", [GIRDER, ROOF, HOWE], ids=lambda p: p.name)
def test_rows_by_name_and_number_are_truss_solves(example, solve_json):
    document, _ = solve_json(example)
    named = "cases" in document
    result = truss.solve(example)
    for case, place in results_of(result):
        for table, key, members in ((case.nodes, "node", NODE_MEMBERS),
                                    (case.bars, "bar", BAR_MEMBERS)):
            json_rows = entry(document, place)[key + "s"]
            assert [row.to_dict() for row in table] == \
                [expected_row(r, members, named) for r in json_rows]
            for json_row in json_rows:
                row = table[json_row[key]]
                assert row.to_dict() == expected_row(json_row, members, named)
                assert table.row(json_row[key]) == row and json_row[key] in table
                name = row.name
                if name:
                    assert table[name] == row and table.row(name) == row and name in table
                    assert getattr(row, key) == json_row[key]
                else:  # a bar without a name is found by its number alone
                    assert key == "bar" and "" not in table
                    with pytest.raises(KeyError, match="no bar named ''"):
                        table[""]


def test_rows_hold_pythons_own_values_and_stay_as_they_are():
    result = truss.solve(GIRDER).combinations["ULS"]
    document = truss.solve(GIRDER).to_dict()
    uls = next(c for c in document["combinations"] if c["name"] == "ULS")
    node = result.nodes["U2"]
    assert node.uy == next(n["uy"] for n in uls["nodes"] if n["name"] == "U2")
    diagonal = result.bars["diagonal-3"]
    assert diagonal.force == next(b["force"] for b in uls["bars"] if b["name"] == "diagonal-3")
    assert diagonal["force"] == diagonal.force and diagonal.columns == result.bars.columns
    types = {"bar": int, "name": str, "start_node": int, "force": float}
    for column, kind in types.items():
        assert type(getattr(diagonal, column)) is kind, column
    assert type(result.nodes["L0"].free_x) is bool and result.nodes["L0"].free_x is False
    with pytest.raises(AttributeError, match="read-only"):
        diagonal.force = 0
    with pytest.raises(AttributeError, match="no column 'strain'"):
        diagonal.strain
    assert "force=" in repr(diagonal) and "name='diagonal-3'" in repr(diagonal)
    assert copy.copy(diagonal) == diagonal and pickle.loads(pickle.dumps(diagonal)) == diagonal


def test_item_access_is_by_row_and_columns_are_attributes():
    result = truss.solve(HOWE)
    bars = result.bars
    assert bars.column("force") is bars.force
    with pytest.raises(KeyError, match="no column 'strain'"):
        bars.column("strain")
    # An item is a row, never a column.
    with pytest.raises(KeyError, match="no bar named 'force'"):
        bars["force"]
    assert "force" not in bars and "force" in bars.columns
    # A structure file's nodes are named by their numbers, its bars not at all.
    assert result.nodes["3"] == result.nodes[3] and result.nodes[3].name == "3"
    assert result.nodes.name.tolist() == [str(n) for n in result.nodes.node]
    assert set(bars.name.tolist()) == {""} and "5" not in bars and 5 in bars
    assert bars[np.int64(5)] == bars[5] and bars[5].bar == 5
    for missing, error in ((0, "no bar numbered 0"), (len(bars) + 1, "no bar numbered 14")):
        assert missing not in bars
        with pytest.raises(KeyError, match=error):
            bars[missing]
    for wrong in (1.0, True, None):
        with pytest.raises(TypeError, match="by its name or its number"):
            bars[wrong]
    assert len(list(bars)) == len(bars) == 13


def test_a_name_is_a_text_and_a_number_an_integer():
    # Nodes named by numbers that are not theirs: "2" is node 1 and "1" node 2.
    model = {
        "nodes": [{"name": "1", "x": 4, "y": 0, "fix": "y"}, {"name": "2", "x": 0, "y": 0, "fix": "xy"},
                  {"name": "top", "x": 2, "y": 2}],
        "bars": [{"from": "2", "to": "1"}, {"from": "1", "to": "top"}, {"from": "top", "to": "2"}],
        "defaults": {"E": 2.1e11, "A": 0.001},
        "loadCases": [{"name": "down", "loads": [{"node": "top", "y": -1000}]}],
    }
    nodes = truss.solve(model).nodes
    assert nodes.name.tolist() == ["2", "1", "top"]
    assert nodes["1"].node == 2 and nodes[1].name == "2"
    assert nodes["2"] == nodes[1] and nodes["top"] == nodes[3]
    assert nodes["1"].x == 4 and nodes[1].x == 0


def test_result_columns_are_read_only():
    result = truss.solve(ROOF)
    force = result.bars.force[0]
    with pytest.raises(ValueError, match="read-only"):
        result.bars.force[0] = 999
    with pytest.raises(ValueError, match="read-only"):
        result.bars.force *= 2
    assert result.bars.force[0] == force
    tables = [result.nodes, result.bars, result.envelope.nodes, result.envelope.bars,
              result.cases["snow"].bars, result.combinations["ULS-wind"].nodes]
    for table in tables:
        for column in table.columns:
            array = getattr(table, column)
            assert not array.flags.writeable, column
            with pytest.raises(ValueError, match="read-only"):
                array[:1] = array[1:2]
            assert table.to_dict()[column] is array
    # A copy is the caller's own.
    copy = result.bars.force.copy()
    copy[0] = 999
    assert copy[0] == 999 and result.bars.force[0] == force


def test_threads_solve_at_once_with_the_results_of_one_solve():
    model = lattice_model(60, 8)
    alone = truss.solve(model)
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        results = list(pool.map(lambda _: truss.solve(model), range(8)))
    for result in results:
        assert result.to_dict() == alone.to_dict()
        np.testing.assert_array_equal(result.combinations["both"].bars.force,
                                      alone.combinations["both"].bars.force)


def bad_model():
    model = json.loads(ROOF.read_text())
    model["bars"][2]["E"] = "stiff"
    return model


def huge_model():
    model = json.loads(ROOF.read_text())
    model["combinations"][0]["factors"]["dead"] = 1e308
    return model


@pytest.mark.parametrize(
    "make, error, fields",
    [
        (lambda d: d / "missing.kce", truss.FileError, {"args": ("File not found",)}),
        (lambda d: d / "missing.json", truss.FileError, {"args": ("File not found",)}),
        (lambda d: write(d / "short.kce", " 1 \r\n"), truss.FileError,
         {"args": ("Input past end of file",)}),
        (lambda d: bad_model(), truss.ModelError, {"where": "bars[2].E", "why": "must be a number"}),
        (lambda d: write(d / "cut.json", '{"nodes": ['), truss.ModelError,
         {"where": "line 1, column 12", "why": "syntax error: unexpected end of input"}),
        (lambda d: write(d / "two-bars.kce", TWO_BAR_MECHANISM), truss.MechanismError,
         {"node": 3, "direction": "x", "message": "Je to linearne zavisle"}),
        (lambda d: write(d / "two-bars.json", json.dumps(TWO_BAR_MODEL)), truss.MechanismError,
         {"node": "roller", "direction": "x", "message": "Je to linearne zavisle"}),
        (lambda d: TWO_BAR_MODEL, truss.MechanismError,
         {"node": "roller", "direction": "x", "args": (
             'Je to linearne zavisle\nmechanism: node "roller" can move in x without resistance',)}),
        (lambda d: write(d / "huge.json", json.dumps(huge_model())), truss.Error,
         {"args": ('Overflow\noverflow: combination "ULS-snow": node "A": load in y beyond double '
                   'precision',)}),
    ],
    ids=["missing structure file", "missing model file", "short structure file",
         "model member", "model syntax", "mechanism", "mechanism of a model file",
         "mechanism of a model", "overflow"],
)
def test_failures_are_exceptions_with_their_fields(make, error, fields, tmp_path, truss_solve):
    model = make(tmp_path)
    with pytest.raises(error) as raised:
        truss.solve(model)
    assert isinstance(raised.value, truss.Error)
    for name, value in fields.items():
        assert getattr(raised.value, name) == value
    if isinstance(model, pathlib.Path):
        # The program's own message, as truss-solve gives it on standard error.
        assert truss_solve(model)[2].startswith(str(raised.value) + "\n")
        if error is truss.FileError:
            assert raised.value.path == str(model)


def write(path, text):
    path.write_bytes(text.encode())
    return path


def test_single_precision_refuses_what_its_tables_cannot_hold():
    model = {"defaults": {"E": 2.1e11, "A": 0.001},
             "nodes": [{"name": "A", "x": 0, "y": 0, "fix": "xy"},
                       {"name": "B", "x": 4, "y": 0, "fix": "y"}, {"name": "C", "x": 2, "y": 2}],
             "bars": [{"from": "A", "to": "B"}, {"from": "B", "to": "C"}, {"from": "C", "to": "A"}],
             "loadCases": [{"name": "tiny", "loads": [{"node": "C", "x": 1e-50, "y": -1000}]}]}
    with pytest.raises(truss.ModelError) as refused:
        truss.solve(model, "single")
    assert (refused.value.where, refused.value.why) == ("loadCases[0].loads[0].x",
                                                        "not 0, but 0 in single precision")
    # The double-precision solve takes the load as it is.
    assert truss.solve(model).cases["tiny"].nodes.load_x[2] == 1e-50


# The two-bar structure on a pin and a roller with a third bar, the tie: a load
# line on a node it does not have and a load line of no direction.
TIE = " 0 , 0 , 8 , 0 , 2.1E+11 , 1 \r\n"
TRIANGLE_OF_ODD_LOADS = (
    TWO_BAR_MECHANISM.replace(" 2 \r\n 0 , 0", " 3 \r\n 0 , 0")
    .replace("8 , 0 , 2.1E+11 , 1 \r\n", "8 , 0 , 2.1E+11 , 1 \r\n" + TIE)
    .replace(" 0 \r\n 1 \r\ny, 2 ,-1000 \r\n",
             " 0 \r\n 3 \r\ny, 2 ,-1000 \r\ny, 4 ,-5 \r\nz, 2 , 5 \r\n"))
# The two bars as a model with the tie, whose negative area is the default's,
# and a case of a load of no direction.
TRIANGLE_OF_ODD_MODEL = dict(
    TWO_BAR_MODEL, defaults={"A": -1},
    bars=TWO_BAR_MODEL["bars"] + [{"from": "pin", "to": "roller", "E": 2.1e11}],
    loadCases=TWO_BAR_MODEL["loadCases"] + [{"name": "none", "loads": [{"node": "apex"}]}])


@pytest.mark.parametrize(
    "make, kinds",
    [
        (lambda d: write(d / "odd-loads.kce", TRIANGLE_OF_ODD_LOADS),
         ["load-on-missing-node", "load-direction-unknown"]),
        (lambda d: write(d / "odd-model.json", json.dumps(TRIANGLE_OF_ODD_MODEL)),
         ["negative-area", "load-without-direction"]),
    ],
    ids=["structure file", "model"],
)
def test_warnings_of_odd_loads_and_bars_are_truss_solves(make, kinds, tmp_path, solve_json):
    path = make(tmp_path)
    document, err = solve_json(path)
    assert document is not None, err
    result = truss.solve(path)
    assert [w["kind"] for w in result.warnings] == kinds
    assert result.warnings == document["warnings"]
    assert err == "".join(f"warning: {w['text']}\n" for w in result.warnings)


def test_read_and_save_keep_the_model(tmp_path, truss_solve):
    for example in EXAMPLES:
        model = truss.read(example)
        if example.suffix == ".kce":
            # The structure file's model is truss-solve --format model's, and solves to
            # the same numbers as the file.
            status, out, _ = truss_solve("--format", "model", example)
            assert status == 0 and model.to_dict() == json.loads(out)
            np.testing.assert_array_equal(truss.solve(model).bars.force,
                                          truss.solve(example).bars.force)
            model.save(tmp_path / "again.kce")
            assert truss.solve(tmp_path / "again.kce").to_dict() == truss.solve(example).to_dict()
        else:
            assert model.to_dict() == json.loads(example.read_text())
            with pytest.raises(truss.ModelError, match="one case of nodal loads"):
                model.save(tmp_path / "cases.kce")
        model.save(tmp_path / "again.json")
        assert truss.read(tmp_path / "again.json").to_dict() == model.to_dict()
        assert truss.solve(tmp_path / "again.json").to_dict() == truss.solve(model).to_dict()
    # A model changed in place is solved as changed.
    model = truss.read(ROOF)
    model.cases[1]["loads"][0]["y"] *= 2
    changed = truss.solve(model).cases["snow"].bars.force
    assert not np.array_equal(changed, truss.solve(ROOF).cases["snow"].bars.force)
    with pytest.raises(truss.FileError) as raised:
        model.save(tmp_path / "no folder" / "model.json")
    assert raised.value.reason == "No such file or directory"


def built(model):
    """The model of a model's dict, built by the builders of truss.Model: a
    temperature change by the bar's name where it has one, the factors of a
    combination as keywords where every case name is an identifier."""
    m = truss.Model()
    if "title" in model:
        m.title = model["title"]
    if "gravity" in model:
        m.set_gravity(model["gravity"])
    if "defaults" in model:
        m.set_defaults(**model["defaults"])
    for node in model["nodes"]:
        m.add_node(node["name"], node["x"], node["y"], fix=node.get("fix"))
    for number, bar in enumerate(model["bars"], 1):
        own = {key: bar[key] for key in ("E", "A", "density", "alpha", "name") if key in bar}
        assert m.add_bar(bar["from"], bar["to"], **own) == number
    for case in model["loadCases"]:
        built_case = m.add_case(case["name"])
        assert built_case.name == case["name"]
        if case.get("selfWeight"):
            assert built_case.self_weight() is built_case
        for load in case.get("loads", []):
            assert built_case.load(load["node"], load.get("x"), y=load.get("y")) is built_case
        for change in case.get("temperature", []):
            bar = model["bars"][change["bar"] - 1].get("name", change["bar"])
            built_case.temperature(bar, change["change"])
        for settlement in case.get("settlements", []):
            built_case.settlement(settlement["node"], x=settlement.get("x"), y=settlement.get("y"))
    for combination in model.get("combinations", []):
        factors = combination["factors"]
        if all(name.isidentifier() for name in factors):
            m.add_combination(combination["name"], **factors)
        else:
            m.add_combination(combination["name"], factors)
    return m


@pytest.mark.parametrize("example", INPUTS, ids=lambda p: p.name)
def test_a_model_built_by_its_builders_is_truss_solves(example, tmp_path, truss_solve, solve_json):
    if example.suffix == ".kce":
        # The structure file's model as truss-solve writes it, solved as a model.
        status, out, _ = truss_solve("--format", "model", example)
        assert status == 0
        example = write(tmp_path / "model.json", out.decode())
    model = json.loads(example.read_text())
    m = built(model)
    assert m.to_dict() == model
    assert m.solve().to_dict() == solve_json(example)[0]


# The roof triangle of the builders, and the same model as truss-solve reads it.
TRIANGLE_JSON = """{
  "defaults": {"E": 2.1e11, "A": 1e-3, "density": 7850},
  "nodes": [{"name": "A", "x": 0, "y": 0, "fix": "xy"}, {"name": "B", "x": 4, "y": 0, "fix": "y"},
            {"name": "C", "x": 2, "y": 2}],
  "bars": [{"name": "tie", "from": "A", "to": "B"}, {"from": "B", "to": "C", "A": 2e-3},
           {"name": "strut", "from": "C", "to": "A", "E": 2.0e11, "alpha": 1.2e-5}],
  "loadCases": [
    {"name": "dead", "selfWeight": true, "loads": [{"node": "C", "y": -10e3}]},
    {"name": "snow load", "loads": [{"node": "C", "x": 0, "y": -6e3}, {"node": "B", "x": 1e3}]},
    {"name": "heat", "temperature": [{"bar": 3, "change": 25}]},
    {"name": "sinks", "settlements": [{"node": "B", "y": -0.002}, {"node": "A", "x": 0.001}]}
  ],
  "combinations": [{"name": "ULS", "factors": {"snow load": 1.5, "dead": 1.35}},
                   {"name": "SLS", "factors": {"dead": 1, "heat": 1, "sinks": 1}}]
}"""


def test_a_triangle_built_by_hand_is_truss_solves(tmp_path, solve_json):
    m = truss.Model()
    m.set_defaults(E=2.1e11, A=1e-3, density=7850)
    m.add_node("A", 0, 0, fix="xy")
    m.add_node("B", 4, 0, fix="y")
    m.add_node("C", 2, 2)
    assert m.add_bar("A", "B", name="tie") == 1
    assert m.add_bar("B", "C", A=2e-3) == 2
    assert m.add_bar("C", "A", E=2.0e11, alpha=1.2e-5, name="strut") == 3
    m.add_case("dead").self_weight().load("C", y=-10e3)
    m.add_case("snow load").load("C", 0, -6e3).load("B", x=1e3)
    m.add_case("heat").temperature("strut", 25)
    m.add_case("sinks").settlement("B", y=-0.002).settlement("A", x=0.001)
    m.add_combination("ULS", {"snow load": 1.5}, dead=1.35)
    m.add_combination("SLS", dead=1, heat=1, sinks=1)
    assert m.to_dict() == json.loads(TRIANGLE_JSON)
    document, err = solve_json(write(tmp_path / "triangle.json", TRIANGLE_JSON))
    assert document is not None, err
    result = m.solve(units=("kN", "mm"))
    assert result.to_dict() == document
    uls = document["combinations"][0]
    assert result.name == "ULS" and result.factors == {"snow load": 1.5, "dead": 1.35}
    assert result.bars["tie"].force * 1e3 == pytest.approx(uls["bars"][0]["force"], rel=1e-15)
    assert result.nodes["C"].uy / 1e3 == pytest.approx(uls["nodes"][2]["uy"], rel=1e-15)
    # The lists are the model's own, built or changed in place.
    assert m.bars[1] == {"from": "B", "to": "C", "A": 2e-3}
    m.bars[1]["A"] = 4e-3
    assert m.solve().bars[2].force != truss.solve(json.loads(TRIANGLE_JSON)).bars[2].force


@pytest.mark.parametrize(
    "build, where, why",
    [(lambda m: m.add_bar("C", "D"), "bars[3].to", 'no node "D"'),
     (lambda m: m.add_node("A", 5, 5), "nodes[3].name", '"A" is already a node'),
     (lambda m: m.add_node("D", 5, 5, fix="z"), "nodes[3].fix", 'must be "x", "y" or "xy"'),
     (lambda m: m.add_combination("wind", dead=1, wnd=1), "combinations[2].factors",
      'unknown case "wnd"'),
     (lambda m: m.add_case("dead"), "loadCases[4].name", '"dead" is already a case'),
     (lambda m: m.add_case("wind").settlement("C", y=-0.01), "loadCases[4].settlements[0].y",
      'node "C" is not fixed in y'),
     (lambda m: m.add_case("warm").temperature("tie", 10), "bars[0].alpha",
      "missing, and no default, for the temperature change of loadCases[4]")],
    ids=["bar to no node", "node twice", "wrong fix", "unknown case", "case twice",
         "settlement of a free node", "temperature without alpha"])
def test_a_built_model_is_checked_when_it_is_solved(build, where, why):
    m = truss.Model(json.loads(TRIANGLE_JSON))
    build(m)
    with pytest.raises(truss.ModelError) as refused:
        m.solve()
    assert (refused.value.where, refused.value.why) == (where, why)


def test_builders_refuse_what_they_cannot_write():
    m = truss.Model(json.loads(TRIANGLE_JSON))
    with pytest.raises(KeyError, match="no bar named 'rafter'"):
        m.add_case("warm").temperature("rafter", 10)
    with pytest.raises(ValueError, match="a factor for 'dead' is given twice"):
        m.add_combination("ULS2", {"dead": 1.35}, dead=1.0)
    assert [c["name"] for c in m.combinations] == ["ULS", "SLS"]


def test_an_empty_model_is_empty():
    m = truss.Model()
    assert m.to_dict() == {} and m.title == ""
    assert repr(m) == "Model(0 nodes, 0 bars, 0 cases, 0 combinations)"
    assert m.nodes == [] and m.bars == [] and m.cases == [] and m.combinations == []
    with pytest.raises(truss.ModelError):
        m.solve()


PICTURE_MAGIC = {"svg": b"<?xml", "png": b"\x89PNG\r\n\x1a\n", "pdf": b"%PDF-"}


@pytest.mark.parametrize("format", list(PICTURE_MAGIC))
def test_pictures_are_truss_solves(format, tmp_path, truss_solve):
    picture = truss.solve(HOWE, units="kN,mm").picture(format)
    assert isinstance(picture, bytes) and picture.startswith(PICTURE_MAGIC[format])
    status, _, err = truss_solve("--format", format, "--units", "kN,mm",
                                 "--output", tmp_path / "tool", HOWE)
    assert status == 0, err
    # The first picture of a process, as truss-solve's is (cairo numbers the
    # surfaces of a process, and a PNG drawn after an SVG there differs from one
    # drawn first in how the title is hinted).
    drawn = subprocess.run(
        [sys.executable, "-c", "import sys, truss; truss.solve(sys.argv[1], units='kN,mm')"
         ".picture(sys.argv[2], path=sys.argv[3])", HOWE, format, tmp_path / "module"],
        capture_output=True, text=True)
    assert drawn.returncode == 0, drawn.stderr
    assert without_date((tmp_path / "module").read_bytes()) == \
        without_date((tmp_path / "tool").read_bytes())


def cases_alone(tmp_path):
    """The roof's model without its combinations, in a file."""
    model = json.loads(ROOF.read_text())
    del model["combinations"]
    return write(tmp_path / "cases.json", json.dumps(model))


@pytest.mark.parametrize(
    "make, case, title",
    [(lambda d: ROOF, None, None), (lambda d: ROOF, "snow", None),
     (lambda d: ROOF, "ULS-wind", "Roof"), (lambda d: GIRDER, None, None),
     (lambda d: GIRDER, "snow load", None), (cases_alone, None, None),
     (cases_alone, "wind", "Roof"), (lambda d: HOWE, None, "Howe")],
    ids=["roof", "roof snow", "roof ULS-wind titled", "girder", "girder snow load",
         "cases alone", "cases alone wind titled", "structure file titled"])
def test_a_models_picture_is_truss_solves_and_names_its_result(make, case, title, tmp_path,
                                                               truss_solve):
    path = make(tmp_path)
    chosen = ["--case", case] if case else []
    titled = ["--title", title] if title else []
    status, _, err = truss_solve("--format", "svg", *chosen, *titled, "--output",
                                 tmp_path / "tool.svg", path)
    assert status == 0, err
    # Drawn in a process of its own, as truss-solve's is (see above).
    drawn = subprocess.run(
        [sys.executable, "-c", "import sys, json, truss\n"
         "r = truss.solve(sys.argv[1])\n"
         "case = json.loads(sys.argv[2])\n"
         "shown = r if case is None else {**r.cases, **r.combinations}[case]\n"
         "shown.picture('svg', path=sys.argv[4], title=json.loads(sys.argv[3]))",
         path, json.dumps(case), json.dumps(title), tmp_path / "module.svg"],
        capture_output=True, text=True)
    assert drawn.returncode == 0, drawn.stderr
    assert (tmp_path / "module.svg").read_bytes() == (tmp_path / "tool.svg").read_bytes()


@pytest.mark.parametrize("make", [lambda d: ROOF, lambda d: GIRDER, cases_alone, lambda d: HOWE],
                         ids=["roof", "girder", "cases alone", "structure file"])
def test_a_models_own_result_is_the_one_its_picture_shows(make, tmp_path):
    path = make(tmp_path)
    result = truss.solve(path)
    if path.suffix == ".kce":
        assert result.name == "" and result.cases == {} and result.combinations == {}
        return
    model = json.loads(path.read_text())
    shown = (model.get("combinations") or model["loadCases"])[0]["name"]
    assert result.name == shown
    assert result.combination == bool(model.get("combinations"))
    assert {**result.cases, **result.combinations}[shown] is result
    document = result.to_dict()
    place = "combinations" if result.combination else "cases"
    assert result.bars.force.tolist() == [b["force"] for b in document[place][0]["bars"]]
    assert result.nodes.uy.tolist() == [n["uy"] for n in document[place][0]["nodes"]]
    # A picture of a model without a title names its result alone.
    untitled = truss.solve(model)
    assert untitled._solution.picture_title(untitled._index, "") == \
        ("combination " if result.combination else "case ") + shown


def without_date(picture):
    """A PDF carries the time it was made: the same picture made a second
    later differs there alone."""
    return re.sub(rb"/CreationDate \(D:[^)]*\)", b"/CreationDate ()", picture)


def test_notebook_shows_the_picture():
    result = truss.solve(ROOF)
    assert result._repr_png_().startswith(PICTURE_MAGIC["png"])
    assert "<svg" in result._repr_svg_()
    assert result.combinations["ULS-wind"]._repr_svg_() != result._repr_svg_()
    with pytest.raises(ValueError, match="format"):
        result.picture("gif")


def test_a_notebook_shows_a_result_above_the_limit_as_its_line_of_text(monkeypatch):
    # No picture, so that the notebook shows the repr: above 5000 bars unless set.
    assert truss.notebook_picture_bars == 5000
    large = truss.solve(lattice_model(100, 20))
    assert large._repr_svg_() is None and large._repr_png_() is None
    assert repr(large) == \
        "<truss.Result combination 'both', 6120 bars, 2121 nodes, double precision>"
    roof = truss.solve(ROOF)  # 13 bars
    for limit, shown in ((12, False), (13, True), (None, True)):
        monkeypatch.setattr(truss, "notebook_picture_bars", limit)
        for result in (roof, roof.cases["snow"]):
            svg, png = result._repr_svg_(), result._repr_png_()
            assert (svg is not None and "<svg" in svg) == shown, limit
            assert (png is not None and png.startswith(PICTURE_MAGIC["png"])) == shown, limit


def public_instances():
    """An instance of each public class, for the names it holds of its own."""
    result = truss.solve(ROOF)
    try:
        truss.solve(SOURCE / "no such file.kce")
    except truss.FileError as error:
        file_error = error
    return [result, result.cases["snow"], result.bars, result.bars[1], result.envelope,
            result.statics, truss.read(ROOF), truss.Model().add_case("dead"), file_error]


def test_every_public_name_has_a_docstring():
    import inspect

    instances = {type(obj): obj for obj in public_instances()}
    assert set(truss.__all__) >= {cls.__name__ for cls in instances}

    def told(cls, attribute):
        """Whether the class or a class of the package it comes from names it."""
        return any(re.search(rf"\b{attribute}\b", c.__doc__ or "") for c in cls.__mro__
                   if c.__module__ == "truss")

    missing = []
    for name in truss.__all__:
        obj = getattr(truss, name)
        if not (obj.__doc__ or "").strip():
            missing.append(name)
        if not inspect.isclass(obj):
            continue
        for member in dir(obj):
            if member.startswith("_"):
                continue
            owner = next(c for c in obj.__mro__ if member in c.__dict__)
            if owner.__module__ == "builtins":
                continue  # Exception's own
            raw = owner.__dict__[member]
            if callable(raw) or isinstance(raw, (property, staticmethod, classmethod)):
                if not (raw.__doc__ or "").strip():
                    missing.append(f"{name}.{member}")
            elif not told(obj, member):  # a field with a value: the class says what it is
                missing.append(f"{name}.{member}")
        # What an instance holds of its own is in its class's docstring too.
        held = getattr(instances.get(obj), "__dict__", {})
        missing += [f"{name}.{attribute}" for attribute in held
                    if not attribute.startswith("_") and not told(obj, attribute)]
    assert missing == [], missing


def test_version_is_the_librarys(truss_solve):
    project = re.search(r"^project\(truss VERSION (\S+)", (SOURCE / "CMakeLists.txt").read_text(),
                        re.MULTILINE)
    assert truss.__version__ == project.group(1)
    status, out, _ = truss_solve("--version")
    assert status == 0 and out.decode().split() == ["truss-solve", truss.__version__]


@pytest.mark.parametrize("prefix", ["/usr", "/usr/local"])
def test_install_puts_the_package_where_debians_python3_looks(prefix, tmp_path, cmake, build_dir):
    stage = tmp_path / "stage"
    done = subprocess.run([cmake, "--install", build_dir, "--component", "python",
                           "--prefix", prefix], env={**os.environ, "DESTDIR": str(stage)},
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stdout + done.stderr
    installed = sorted(stage.rglob("truss/__init__.py"))
    assert len(installed) == 1
    folder = "/" + str(installed[0].parent.parent.relative_to(stage))
    if prefix == "/usr":
        assert folder == "/usr/lib/python3/dist-packages"
    assert folder in sys.path  # the tests run Debian's python3
    found = subprocess.run(
        [sys.executable, "-c", "import truss; print(truss.__file__, truss.solve(%r).statics.text)"
         % str(HOWE)], env={**os.environ, "PYTHONPATH": str(stage) + folder},
        capture_output=True, text=True)
    assert found.returncode == 0, found.stderr
    assert found.stdout.split(" ", 1) == [str(installed[0]), "statically determinate\n"]
