"""Linear static analysis of plane pin-jointed trusses, from Python.

    import truss

    result = truss.solve("examples/howe.kce", units="kN,mm")
    print(result.bars.force)          # numpy columns, in kN here
    print(result.statics.text)        # "statically determinate"
    result.picture("png", path="howe.png")

    model = truss.read("examples/roof-cases.json")
    result = truss.solve(model)       # its first combination, as its picture
    print(result.name, result.nodes["G"].uy, result.cases["snow"].bars[1].force)
    print(result.envelope.bars.tension, result.envelope.bars.tension_by)

    m = truss.Model()                 # built by names, in N, m and Pa
    m.set_defaults(E=2.1e11, A=1e-3)
    m.add_node("A", 0, 0, fix="xy")
    m.add_node("B", 4, 0, fix="y")
    m.add_node("C", 2, 2)
    m.add_bar("A", "B", name="tie")
    m.add_bar("B", "C")
    m.add_bar("C", "A")
    m.add_case("dead").load("C", y=-10e3)
    m.add_combination("ULS", dead=1.35)
    print(m.solve(units=("kN", "mm")).bars["tie"].force)

solve() takes a structure file (NAME.kce), a JSON structure model (a file whose
name ends in .json, in any case, a dict of the model, or a Model) and solves it
as truss-solve does, with the same library: result.to_dict() is truss-solve's
JSON document for the same input and precision, and every number of the tables
is the number that document (or, in other units, truss-solve's CSV) gives.  A
path is a str, bytes or os.PathLike, as open() takes it.  The solve runs
without the interpreter's lock, so threads solve at once; Ctrl+C stops a solve
on the main thread at once (KeyboardInterrupt).  A table's columns are numpy
arrays (read-only) and its items are rows by name or number (see Table).
__version__ is the version of the library.

In a notebook a result shows its picture, up to notebook_picture_bars bars (a
module setting, 5000 unless set, about 10 MB of SVG; None for no limit); a
larger result shows its one line of text instead.

Failures are exceptions: FileError (a file that cannot be read or holds no
structure), ModelError (a model refused, with .where and .why), MechanismError
(a structure that can move, with .node and .direction), all under Error.
"""

import math as _math
import os as _os

# The solve's threads sleep while they wait for work instead of spinning on the
# cores of the programs beside it; the OpenMP run-time reads this once, as the
# module below loads it (a policy or spin count already set is kept).
if "OMP_WAIT_POLICY" not in _os.environ and "GOMP_SPINCOUNT" not in _os.environ:
    _os.environ["OMP_WAIT_POLICY"] = "passive"
    _os.environ["GOMP_SPINCOUNT"] = "0"

from . import _truss  # noqa: E402
from ._truss import Error, FileError, MechanismError, ModelError  # noqa: E402

# The version of the library the package is made of (the project's version).
__version__ = _truss.__version__

# The most bars of a result that a notebook shows as its picture, which takes
# some 2 KB of SVG a bar: above it the notebook shows the result's text.  None
# shows every result's picture.
notebook_picture_bars = 5000

__all__ = [
    "solve",
    "read",
    "Model",
    "LoadCase",
    "Result",
    "Case",
    "Table",
    "Row",
    "Envelope",
    "Statics",
    "Error",
    "FileError",
    "ModelError",
    "MechanismError",
]


class Row:
    """One node's or bar's row of a table: each column's value as an attribute
    (row.force, row.uy, row.name) and an item (row["force"]), as Python's own
    numbers, bools and texts.  Read-only."""

    __slots__ = ("_values",)

    def __init__(self, values):
        object.__setattr__(self, "_values", values)

    def __getattr__(self, name):
        values = object.__getattribute__(self, "_values")
        if name in values:
            return values[name]
        raise AttributeError(f"no column {name!r}; the columns are {', '.join(values)}")

    def __setattr__(self, name, value):
        raise AttributeError("a row of a result is read-only")

    def __getitem__(self, column):
        return self._values[column]

    def __eq__(self, other):
        return isinstance(other, Row) and self._values == other._values

    __hash__ = None

    def __reduce__(self):  # copied and pickled by its values, being read-only
        return (Row, (dict(self._values),))

    def __dir__(self):
        return list(self._values) + ["columns", "to_dict"]

    @property
    def columns(self):
        """The names of the columns, in order."""
        return list(self._values)

    def to_dict(self):
        """The row as a dict of column name -> value."""
        return dict(self._values)

    def __repr__(self):
        return f"Row({', '.join(f'{k}={v!r}' for k, v in self._values.items())})"


class Table:
    """A table of nodes or bars: one numpy column per name, row k for node or
    bar k + 1.  The columns are read-only: a result is not changed by writing
    into it.

    A column is an attribute (table.force) or table.column("force").  An item
    is a row (a Row, its columns as attributes): table["top"] is the node or bar
    of that name, table[3] the one of that number (the `node` or `bar` column's,
    as the tables, the pictures and the messages number them), and table.row(key)
    the same.  Iterating a table goes through its rows in order, `key in table`
    says whether there is a row of that name or number, and len(table) is the
    number of rows.  A model's nodes are named by its names, a structure file's
    by their numbers ("1", "2", ...); a bar without a name (every bar of a
    structure file) has the name "" and is found by its number alone."""

    def __init__(self, columns):
        self._columns = dict(columns)
        for column in self._columns.values():
            column.flags.writeable = False
        self._numbers = self._names = None

    def __getattr__(self, name):
        columns = self.__dict__.get("_columns", {})
        if name in columns:
            return columns[name]
        raise AttributeError(f"no column {name!r}; the columns are {', '.join(columns)}")

    def _index(self, key):
        """The row of a name or a number, or None."""
        if isinstance(key, str):
            if self._names is None:
                names = self._columns.get("name", ())
                self._names = {name: k for k, name in enumerate(names.tolist()) if name}
            return self._names.get(key)
        if isinstance(key, bool) or not hasattr(key, "__index__"):
            raise TypeError(f"a row is found by its name or its number, not by {key!r}")
        if self._numbers is None:
            numbers = next(iter(self._columns.values())).tolist() if self._columns else []
            self._numbers = {number: k for k, number in enumerate(numbers)}
        return self._numbers.get(key.__index__())

    def _row(self, k):
        return Row({name: column[k].item() for name, column in self._columns.items()})

    def row(self, key):
        """The row (a Row) of the node or bar named `key` (a text) or numbered
        `key` (an integer); KeyError when there is none."""
        k = self._index(key)
        if k is None:
            what = next(iter(self._columns), "row")
            by = "named" if isinstance(key, str) else "numbered"
            raise KeyError(f"no {what} {by} {key!r}")
        return self._row(k)

    def column(self, name):
        """The column `name` (a read-only numpy array); KeyError when there is
        none."""
        if name not in self._columns:
            raise KeyError(f"no column {name!r}; the columns are {', '.join(self._columns)}")
        return self._columns[name]

    def __getitem__(self, key):
        return self.row(key)

    def __contains__(self, key):
        return self._index(key) is not None

    def __iter__(self):
        return (self._row(k) for k in range(len(self)))

    def __len__(self):
        return len(next(iter(self._columns.values()))) if self._columns else 0

    def __dir__(self):
        return list(self._columns) + ["column", "columns", "row", "to_dict"]

    @property
    def columns(self):
        """The names of the columns, in order."""
        return list(self._columns)

    def to_dict(self):
        """The columns as a dict of name -> numpy array."""
        return dict(self._columns)

    def __repr__(self):
        return f"Table({len(self)} rows: {', '.join(self._columns)})"


class Statics:
    """The degree of static indeterminacy by count: degree = bars + reactions -
    2 x nodes, and its text ("statically determinate", "indeterminate to degree
    k" or "a mechanism by count")."""

    def __init__(self, bars, reactions, nodes, degree, text):
        self.bars, self.reactions, self.nodes = bars, reactions, nodes
        self.degree, self.text = degree, text

    def __repr__(self):
        return (
            f"Statics({self.bars} bars + {self.reactions} reactions - 2 x {self.nodes} nodes"
            f" = {self.degree}: {self.text})"
        )


class Envelope:
    """A model's envelopes over its combinations (over its cases when it has
    none): `bars` (bar, name) with tension, compression and the case or
    combination that governs each (tension_by, compression_by), `nodes` (node,
    name) with the largest displacement and the reactions rx and ry of largest
    magnitude, each with its _by column ("" where nothing governs).  Both are
    Tables: envelope.bars["diagonal-3"].compression_by."""

    def __init__(self, columns):
        self.over = columns["over"]
        self.bars = Table(columns["bars"])
        self.nodes = Table(columns["nodes"])

    def __repr__(self):
        return f"Envelope(over the {self.over}, {len(self.bars)} bars, {len(self.nodes)} nodes)"


class Case:
    """One result: a structure file's, or a model's load case or combination,
    with its node and bar tables (numpy columns, in the result's units) and its
    picture.

    nodes: node, name, x, y, free_x, free_y (True free, False fixed), load_x,
    load_y, ux, uy, rx, ry.  bars: bar, name ("" for a bar without one),
    start_node, end_node, E, A, length, force (tension positive), u1, u2 (axial
    displacements of the ends), stress.  result.nodes["top"].uy and
    result.bars["diagonal-3"].force look a row up by its name (see Table).

    name: the case's or combination's name ("" for a structure file's);
    combination: whether it is a combination; factors: a combination's factors,
    case name -> factor as listed (empty for a case); units: the units of the
    tables and pictures, "FORCE,LENGTH" (None for N and m); precision: "double"
    or "single"; dof_count: the number of equations; residual:
    ||K u - f|| / ||f|| over the free equations; accuracy: a single-precision
    solve's largest bar force difference from a double solve over the largest
    force (None in double precision)."""

    def __init__(self, solution, index, name, combination, factors, units, title):
        self._solution = solution
        self._index = index
        self.name = name
        self.combination = combination
        self.factors = dict(factors)
        self.units = units
        self._title = title
        figures = solution.figures(index)
        self._counts = solution.counts(index)
        self.precision = figures["precision"]
        self.dof_count = figures["dof_count"]
        self.residual = figures["residual"]
        self.accuracy = figures["accuracy"]
        self._nodes = self._bars = None

    @property
    def nodes(self):
        """The node table (a Table), one row per node in the order of their
        numbers."""
        if self._nodes is None:
            self._nodes = Table(self._solution.nodes(self._index, self.units))
        return self._nodes

    @property
    def bars(self):
        """The bar table (a Table), one row per bar in the order of their
        numbers."""
        if self._bars is None:
            self._bars = Table(self._solution.bars(self._index, self.units))
        return self._bars

    def picture(self, format="svg", path=None, *, title=None, digits=4, tables=False):
        """truss-solve's picture of these results in format "svg", "png" or
        "pdf" (with tables=True the node and bar tables on A4 pages after it), in
        the result's units: the file's bytes, or with `path` written there whole
        (and nothing returned).  The title defaults to the model's title or the
        file's name; a model's picture adds the case or combination it shows,
        as truss-solve's does ("Roof: combination ULS")."""
        content = self._solution.picture(
            self._index, format, self._title if title is None else title, digits, self.units, tables
        )
        if path is None:
            return content
        _truss.write_file(_system_path(path), content)
        return None

    def _shown_in_a_notebook(self):
        limit = notebook_picture_bars
        return limit is None or self._counts[1] <= limit

    # A notebook's pictures: None above notebook_picture_bars, where it shows
    # __repr__ instead.
    def _repr_svg_(self):
        return self.picture("svg").decode("utf-8") if self._shown_in_a_notebook() else None

    def _repr_png_(self):
        return self.picture("png") if self._shown_in_a_notebook() else None

    def __repr__(self):
        kind = "combination" if self.combination else "case"
        named = f" {kind} {self.name!r}," if self.name else ""
        nodes, bars = self._counts
        return (
            f"<truss.{type(self).__name__}{named} {bars} bars, "
            f"{nodes} nodes, {self.precision} precision>"
        )


class Result(Case):
    """A solved structure file or model.  Its own tables and picture are those
    of the structure file, or of the model's result that truss-solve's picture
    shows: its first combination, else its first case (`name` says which);
    `cases` and `combinations` hold each of a model's results by name, a dict
    of name -> Case (the Result itself among them; empty for a structure
    file), `envelope` its envelopes (None for a structure file).

    title: the model's title ("" when it has none, and for a structure file);
    warnings: the warnings as truss-solve's JSON lists them, each a dict with
    its kind and text; statics: the degree of static indeterminacy (Statics)."""

    def __init__(self, solution, units, title):
        results = solution.results()
        shown = solution.shown()
        name, combination, factors = results[shown]
        super().__init__(solution, shown, name, combination, factors, units, title)
        self.title = solution.title()
        self.cases = {}
        self.combinations = {}
        if name:  # a model
            for index, (n, c, f) in enumerate(results):
                case = self if index == shown else Case(solution, index, n, c, f, units, title)
                (self.combinations if c else self.cases)[n] = case
        self._envelope = None
        self.warnings = solution.warnings()
        self.statics = Statics(**solution.statics())

    @property
    def envelope(self):
        """A model's envelopes (an Envelope), None for a structure file."""
        if self._envelope is None:
            columns = self._solution.envelope(self.units)
            if columns is None:
                return None
            self._envelope = Envelope(columns)
        return self._envelope

    def to_json(self):
        """truss-solve's JSON document for the same input and precision (in N, m
        and Pa whatever the units)."""
        return self._solution.json()

    def to_dict(self):
        """truss-solve's JSON document as Python's json module reads it."""
        return _model_of_text(self._solution.json())


def _json_value(value):
    """numpy's numbers and arrays in a model dict, as JSON takes them."""
    if hasattr(value, "tolist"):
        return value.tolist()
    raise TypeError(f"{type(value).__name__} is not a number, text, list or dict of a model")


def _number_fault(value):
    """Why a number of a model's dict cannot be a number of its JSON text, or
    None."""
    if isinstance(value, float) and not _math.isfinite(value):
        return "must be a finite number"
    if isinstance(value, int) and not isinstance(value, bool):
        try:
            float(value)
        except OverflowError:
            return "beyond double precision"
    return None


def _faulty_number(data, where=""):
    """The first number of a model's dict that its JSON text cannot hold, as
    (where, why) with the model reader's paths ("bars[3].E"), or None."""
    if hasattr(data, "tolist") and not isinstance(data, (str, bytes)):
        data = data.tolist()  # numpy's numbers and arrays
    if isinstance(data, dict):
        items = ((f"{where}.{key}" if where else str(key), value) for key, value in data.items())
    elif isinstance(data, (list, tuple)):
        items = ((f"{where}[{k}]", value) for k, value in enumerate(data))
    else:
        why = _number_fault(data)
        return None if why is None else (where, why)
    for place, value in items:
        found = _faulty_number(value, place)
        if found is not None:
            return found
    return None


def _raise_faulty_number(data):
    """ModelError for the first number of `data` that JSON cannot hold, if there
    is one."""
    found = _faulty_number(data)
    if found is not None:
        where, why = found
        error = ModelError(f"{where}: {why}")
        error.where, error.why = where, why
        raise error


# json is imported where a model or a document needs it: a solve of a file
# does without it, and so starts sooner.
def _model_text(data, indent=None):
    """The JSON text of a model's dict for the model reader; ModelError for a
    number that JSON cannot hold (not a number, infinite), by its place."""
    import json

    try:
        return json.dumps(data, indent=indent, default=_json_value, allow_nan=False)
    except ValueError as error:
        if "Out of range float" in str(error):
            _raise_faulty_number(data)
        raise


def _read_model_text(read, data, text):
    """read(text) by the native module, `text` being the JSON text of the model's
    dict `data`.  A fault the reader can only place in that text (a whole number
    beyond double precision, at a line and column the caller never wrote) is
    named by its place in `data` instead."""
    try:
        return read(text)
    except ModelError as error:
        if error.where.startswith("line "):
            _raise_faulty_number(data)
        raise


def _model_of_text(text):
    import json

    return json.loads(text)


def _copy(data):
    """A copy of a model's dict in JSON's lists and dicts, its numbers not
    checked yet."""
    import json

    return json.loads(json.dumps(data, default=_json_value))


def _system_path(path):
    """A path as open() takes it (str, bytes or os.PathLike), as the bytes the
    system is given; ValueError for a NUL in it, as open() gives."""
    encoded = _os.fsencode(path)
    if b"\0" in encoded:
        raise ValueError("embedded null byte")
    return encoded


def _has_extension(path, extension):
    """Whether the path (bytes) ends in `extension` (bytes), in any case."""
    return path.lower().endswith(extension)


def _given(entry, **values):
    """`entry` with each of `values` that is given (not None) put in it."""
    for key, value in values.items():
        if value is not None:
            entry[key] = value
    return entry


class LoadCase:
    """One load case of a Model, as Model.add_case gives it, to add loads to in
    a chain: model.add_case("dead").self_weight().load("C", y=-10e3).  Each
    method adds to the case's entry of the model's `cases` and gives the case
    back.  Forces in N, displacements in m, temperature changes in K."""

    def __init__(self, model, entry):
        self._model = model
        self._entry = entry

    @property
    def name(self):
        """The case's name."""
        return self._entry["name"]

    def load(self, node, x=None, y=None):
        """A force on the node named `node`, in x and y (either left out is
        none)."""
        self._entry.setdefault("loads", []).append(_given({"node": node}, x=x, y=y))
        return self

    def self_weight(self):
        """The bars' own weight, density x gravity x A x L of each bar, half on
        each of its end nodes."""
        self._entry["selfWeight"] = True
        return self

    def temperature(self, bar, change):
        """A bar heated by `change` K (cooled when negative): the bar by its
        number (1 for the first added) or by the name of a bar already added."""
        if isinstance(bar, str):
            numbers = [k for k, b in enumerate(self._model.bars, 1) if b.get("name") == bar]
            if not numbers:
                raise KeyError(f"no bar named {bar!r}")
            bar = numbers[0]
        self._entry.setdefault("temperature", []).append({"bar": bar, "change": change})
        return self

    def settlement(self, node, x=None, y=None):
        """A support that settles: the prescribed displacement of a fixed
        direction of the node named `node` in x, in y or both (one left out
        keeps its place)."""
        self._entry.setdefault("settlements", []).append(_given({"node": node}, x=x, y=y))
        return self

    def __repr__(self):
        return f"LoadCase({self.name!r})"


class Model:
    """A JSON structure model: nodes, bars, load cases and combinations (see
    truss-solve's JSON model), in N, m, Pa, kg/m3, 1/K and K.  Model() is an
    empty one, to build with add_node, add_bar, set_defaults, set_gravity,
    add_case and add_combination; Model(dict) is the model of that dict (a copy
    of it).  `nodes`, `bars`, `cases` and `combinations` are the lists of the
    model's dict, to change in place; to_json() is its text.  The model is
    checked when it is solved or saved: a ModelError then names the member at
    fault ("bars[3].to: no node "X"", "nodes[2].x: must be a finite number")."""

    def __init__(self, data=None):
        if data is None:
            data = {}
        if isinstance(data, Model):
            data = data.to_dict()
        if not isinstance(data, dict):
            raise TypeError("a model is a dict of the JSON model")
        self._data = _copy(data)

    def set_defaults(self, *, E=None, A=None, density=None, alpha=None):
        """The properties of every bar that gives none of its own: E (Pa), A
        (m2), density (kg/m3, for the self weight) and alpha (1/K, for a
        temperature change).  The defaults are those given: one left out is
        none."""
        self._data["defaults"] = _given({}, E=E, A=A, density=density, alpha=alpha)

    def set_gravity(self, gravity):
        """The acceleration of gravity for the self weight, m/s2 (9.81 unless
        set)."""
        self._data["gravity"] = gravity

    def add_node(self, name, x, y, fix=None):
        """A node named `name` at (x, y), m; fix "x", "y" or "xy" for a support
        fixed in those directions, None for a free node."""
        self.nodes.append(_given({"name": name, "x": x, "y": y}, fix=fix or None))

    def add_bar(self, start, end, *, E=None, A=None, density=None, alpha=None, name=None):
        """A bar from the node named `start` to the one named `end`, with its own
        E, A, density and alpha where given (the model's defaults where not) and
        its own name (unique among the bars) if given.  Gives the bar's number:
        1 for the first bar."""
        bar = _given({}, name=name)
        bar.update({"from": start, "to": end})
        self.bars.append(_given(bar, E=E, A=A, density=density, alpha=alpha))
        return len(self.bars)

    def add_case(self, name):
        """A new load case named `name`, as a LoadCase to add its loads to."""
        entry = {"name": name}
        self.cases.append(entry)
        return LoadCase(self, entry)

    def add_combination(self, name, factors=None, /, **by_keyword):
        """A combination named `name`: the factored sum of the cases named, with
        the factors as a dict (case name -> factor, for any name, such as
        {"snow load": 1.5}) or as keywords (dead=1.35), or both, in the order
        given."""
        named = dict(factors or {})
        for case in by_keyword:
            if case in named:
                raise ValueError(f"a factor for {case!r} is given twice")
        named.update(by_keyword)
        self.combinations.append({"name": name, "factors": named})

    @property
    def title(self):
        """The model's title ("" when it has none), to read or set."""
        return self._data.get("title", "")

    @title.setter
    def title(self, text):
        self._data["title"] = text

    # A list the model does not hold yet is added to it, empty, when asked for.
    @property
    def nodes(self):
        """The model's list of nodes, each a dict (name, x, y, fix)."""
        return self._data.setdefault("nodes", [])

    @property
    def bars(self):
        """The model's list of bars, each a dict (from, to, and name, E, A,
        density, alpha where given)."""
        return self._data.setdefault("bars", [])

    @property
    def cases(self):
        """The model's list of load cases ("loadCases"), each a dict (name,
        loads, selfWeight, temperature, settlements)."""
        return self._data.setdefault("loadCases", [])

    @property
    def combinations(self):
        """The model's list of combinations, each a dict (name, factors)."""
        return self._data.setdefault("combinations", [])

    def to_dict(self):
        """A copy of the model's dict, as Python's json module reads its text."""
        return _copy(self._data)

    def to_json(self, indent=None):
        """The model's JSON text, as truss-solve reads it."""
        return _model_text(self._data, indent)

    def save(self, path):
        """Writes the model whole to `path` (a str, bytes or os.PathLike): a
        name ending in .kce (in any case) gets a structure file (of a model of
        one case of nodal loads only, in single precision, as the truss program
        saves one), any other the JSON model."""
        path = _system_path(path)
        text = self.to_json(indent=2)
        if _has_extension(path, b".kce"):
            content = _read_model_text(_truss.structure_file_of_model, self._data, text)
        else:
            _read_model_text(_truss.check_model, self._data, text)
            content = (text + "\n").encode("utf-8")
        _truss.write_file(path, content)

    def solve(self, precision="double", units=None, threads=None):
        """truss.solve(model, precision, units, threads)."""
        return solve(self, precision, units, threads)

    def __repr__(self):
        def count(items, name):
            return f"{len(items)} {name}{'' if len(items) == 1 else 's'}"

        title = f"{self.title!r}, " if self.title else ""
        return (
            f"Model({title}{count(self._data.get('nodes', []), 'node')}, "
            f"{count(self._data.get('bars', []), 'bar')}, "
            f"{count(self._data.get('loadCases', []), 'case')}, "
            f"{count(self._data.get('combinations', []), 'combination')})"
        )


def _units_text(units):
    """The units as the text "FORCE,LENGTH", from that text or a pair."""
    if units is None or isinstance(units, str):
        return units
    if not isinstance(units, (tuple, list)):
        raise TypeError(f"units are 'FORCE,LENGTH' or (FORCE, LENGTH), not {units!r}")
    if len(units) != 2 or not all(isinstance(unit, str) for unit in units):
        raise ValueError(f"units are (FORCE, LENGTH), two texts, not {units!r}")
    return ",".join(units)


def _is_model_file(path):
    return _has_extension(path, b".json")


def read(path):
    """The model of a structure file (NAME.kce: its nodes named by their numbers,
    its loads as one case named "file") or of a JSON model file (a name ending
    in .json, in any case; checked by the model reader).  The path is a str,
    bytes or os.PathLike."""
    path = _system_path(path)
    if _is_model_file(path):
        text = _truss.read_file(path)
        _truss.check_model(text)
        return Model(_model_of_text(text))
    return Model(_model_of_text(_truss.structure_file_model(path)))


def _thread_count(threads):
    """The threads of a solve as the library takes them: 0 for its own choice."""
    if threads is None:
        return 0
    if isinstance(threads, bool) or not isinstance(threads, int) or threads < 1:
        raise ValueError(f"threads is a whole number of at least 1 or None, not {threads!r}")
    return threads


def solve(model, precision="double", units=None, threads=None):
    """Solves `model`: a path (str, bytes or os.PathLike) of a structure file
    (or of a JSON model when its name ends in .json, in any case), a dict of a
    JSON model, or a Model.  Ctrl+C stops the solve (KeyboardInterrupt) when it
    runs on the main thread.

    precision: "double" (the default) or "single" (the truss program's own
    arithmetic, for a structure file or a model of one case of nodal loads).
    units: "FORCE,LENGTH" or the pair ("FORCE", "LENGTH") (FORCE one of N, kN,
    MN, LENGTH one of m, cm, mm) for the tables, envelopes and pictures (the
    result's `units` is the text); to_dict() stays in N, m and Pa.
    threads: how many threads the solve's parallel loops may have (None, the
    default: the cores the machine leaves idle); the results are the same to
    the bit for any number."""
    threads = _thread_count(threads)
    units = _units_text(units)
    _truss.unit_names(units)  # wrong units are refused before the solve
    if isinstance(model, (Model, dict)):
        data = model._data if isinstance(model, Model) else model
        solution = _read_model_text(
            lambda text: _truss.solve_model_text(text, precision, threads), data, _model_text(data))
        title = ""
    else:
        path = _system_path(model)
        if _is_model_file(path):
            solution = _truss.solve_model_file(path, precision, threads)
        else:
            solution = _truss.solve_structure_file(path, precision, threads)
        # The file's name as a text (a byte that is not UTF-8 shown as U+FFFD).
        title = _os.path.basename(path).decode("utf-8", "replace")
    return Result(solution, units, solution.title() or title)
