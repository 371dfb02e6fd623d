"""What the module takes from its caller: paths as open() takes them (str,
bytes, os.PathLike; a NUL refused; a .json name in any case), and a model's
numbers that its JSON text cannot hold named by their place in the model, as
the model reader names its members."""

import json
import math
import os
import pathlib
import shutil

import numpy as np
import pytest

import truss
from conftest import SOURCE

HOWE = SOURCE / "examples" / "howe.kce"
ROOF = SOURCE / "examples" / "roof-cases.json"
GIRDER = pathlib.Path(__file__).resolve().parent / "named-girder.json"


class BytesPath:
    """An os.PathLike whose path is bytes."""

    def __init__(self, path):
        self.path = os.fsencode(path)

    def __fspath__(self):
        return self.path


def open_refusal(path):
    with pytest.raises(ValueError) as refused:
        open(path)
    return str(refused.value)


@pytest.mark.parametrize(
    "call",
    [lambda d: truss.solve(f"{HOWE}\0x"), lambda d: truss.solve(bytes(HOWE) + b"\0x"),
     lambda d: truss.solve(f"{ROOF}\0.kce"), lambda d: truss.read(f"{ROOF}\0x"),
     lambda d: truss.read(f"{HOWE}\0.json"), lambda d: truss.read(BytesPath(f"{HOWE}\0x")),
     lambda d: truss.read(ROOF).save(d / "a.json\0.kce"),
     lambda d: truss.read(HOWE).save(os.fsencode(d / "a.kce\0.json")),
     lambda d: truss.solve(HOWE).picture("svg", path=d / "a.svg\0x"),
     lambda d: truss._truss.solve_structure_file(f"{HOWE}\0x"),
     lambda d: truss._truss.write_file(f"{d}/a.kce\0x", b"")],
    ids=["solve", "solve bytes", "solve a model named .kce after the NUL", "read",
         "read a structure file named .json after the NUL", "read a bytes PathLike",
         "save a model named .kce after the NUL", "save a structure file named .json after the NUL",
         "picture", "native solve", "native write"])
def test_a_path_with_a_nul_is_refused_as_open_refuses_it(call, tmp_path):
    with pytest.raises(ValueError) as refused:
        call(tmp_path)
    assert str(refused.value) == open_refusal(f"{HOWE}\0x") == "embedded null byte"
    assert list(tmp_path.iterdir()) == []  # nothing written under the name cut short


@pytest.mark.parametrize("kind", [os.fsencode, BytesPath, str, pathlib.Path],
                         ids=["bytes", "bytes PathLike", "str", "pathlib"])
def test_paths_are_str_bytes_or_pathlike(kind, tmp_path):
    expected = truss.solve(str(HOWE)).to_dict()
    assert truss.solve(kind(HOWE)).to_dict() == expected
    assert truss.solve(kind(ROOF)).to_dict() == truss.solve(str(ROOF)).to_dict()
    assert truss.read(kind(ROOF)).to_dict() == truss.read(str(ROOF)).to_dict()
    assert truss.read(kind(HOWE)).to_dict() == truss.read(str(HOWE)).to_dict()
    truss.read(HOWE).save(kind(tmp_path / "again.kce"))
    truss.read(ROOF).save(kind(tmp_path / "again.json"))
    assert truss.solve(tmp_path / "again.kce").to_dict() == expected
    assert truss.read(tmp_path / "again.json").to_dict() == truss.read(ROOF).to_dict()
    truss.solve(HOWE).picture("png", path=kind(tmp_path / "howe.png"))
    assert (tmp_path / "howe.png").read_bytes().startswith(b"\x89PNG")
    with pytest.raises(truss.FileError) as missing:
        truss.solve(kind(tmp_path / "missing.json"))
    assert missing.value.path == str(tmp_path / "missing.json")


def test_a_name_the_system_holds_as_bytes_that_are_not_utf8(tmp_path):
    folder = os.fsencode(tmp_path)
    shutil.copy(HOWE, folder + b"/\xff.kce")
    result = truss.solve(folder + b"/\xff.kce")
    assert result.to_dict() == truss.solve(HOWE).to_dict()
    # The picture's title is the file's name, the byte that is not UTF-8 as U+FFFD.
    assert result._solution.picture_title(result._index, result._title) == "\ufffd.kce"
    assert result.picture("svg").startswith(b"<?xml")
    assert truss.solve(os.fsdecode(folder + b"/\xff.kce")).to_dict() == result.to_dict()
    with pytest.raises(truss.FileError) as missing:
        truss.solve(folder + b"/\xfe.kce")
    assert missing.value.path == os.fsdecode(folder + b"/\xfe.kce")


@pytest.mark.parametrize("name", ["big.kce", "big.json"])
def test_a_file_beyond_what_is_solved_is_told_too_large(name, tmp_path):
    path = tmp_path / name
    with open(path, "wb") as big:
        big.truncate((256 << 20) + 1)  # sparse: no disk is used
    for call in (truss.solve, truss.read):
        with pytest.raises(truss.FileError) as refused:
            call(path)
        assert str(refused.value).startswith("File too large (the limit is 256 MB)")
        assert refused.value.path == str(path)


@pytest.mark.parametrize("name", ["ROOF.JSON", "roof.Json"])
def test_a_json_name_in_any_case_is_a_model(name, tmp_path):
    shutil.copy(ROOF, tmp_path / name)
    assert truss.solve(tmp_path / name).to_dict() == truss.solve(ROOF).to_dict()
    assert truss.read(tmp_path / name).to_dict() == truss.read(ROOF).to_dict()


def test_a_kce_name_in_any_case_is_saved_as_a_structure_file(tmp_path):
    truss.read(HOWE).save(tmp_path / "HOWE.KCE")
    assert (tmp_path / "HOWE.KCE").read_bytes() == \
        truss._truss.structure_file_of_model(truss.read(HOWE).to_json())
    assert truss.solve(tmp_path / "HOWE.KCE").to_dict() == truss.solve(HOWE).to_dict()


# Members of the girder's model: the keys to each, and its place as the model
# reader names it.
MEMBERS = [
    (("nodes", 2, "x"), "nodes[2].x"),
    (("bars", 3, "E"), "bars[3].E"),
    (("loadCases", 0, "loads", 1, "y"), "loadCases[0].loads[1].y"),
    (("loadCases", 3, "temperature", 1, "change"), "loadCases[3].temperature[1].change"),
    (("loadCases", 4, "settlements", 0, "y"), "loadCases[4].settlements[0].y"),
    (("defaults", "alpha"), "defaults.alpha"),
    (("gravity",), "gravity"),
    (("combinations", 0, "factors", "snow load"), "combinations[0].factors.snow load"),
]

# Numbers that JSON cannot hold, and what is said of them.
NOT_JSON = [(math.nan, "must be a finite number"), (math.inf, "must be a finite number"),
            (-math.inf, "must be a finite number"), (np.float32("nan"), "must be a finite number"),
            (10**400, "beyond double precision")]
NOT_JSON_IDS = ["nan", "inf", "-inf", "numpy float32 nan", "10**400"]


def with_member(keys, value):
    model = json.loads(GIRDER.read_text())
    entry = model
    for key in keys[:-1]:
        entry = entry[key]
    entry[keys[-1]] = value
    return model


def refusal(call):
    with pytest.raises(truss.ModelError) as refused:
        call()
    return refused.value.where, refused.value.why, str(refused.value)


@pytest.mark.parametrize("value, why", NOT_JSON, ids=NOT_JSON_IDS)
@pytest.mark.parametrize("keys, where", MEMBERS, ids=[where for _, where in MEMBERS])
def test_a_number_json_cannot_hold_is_named_by_its_member(keys, where, value, why, tmp_path):
    # The model reader's own name of the member, for a text where a number belongs.
    reader = refusal(lambda: truss.solve(with_member(keys, "text")))
    assert reader[:2] == (where, "must be a number")
    model = with_member(keys, value)
    expected = (where, why, f"{where}: {why}")
    assert refusal(lambda: truss.solve(model)) == expected
    assert refusal(lambda: truss.Model(model).solve()) == expected
    assert refusal(lambda: truss.Model(model).save(tmp_path / "model.json")) == expected
    assert refusal(lambda: truss.Model(model).save(tmp_path / "model.kce")) == expected
    assert list(tmp_path.iterdir()) == []


# The builders of a Model on the girder, each putting `value` in one member.
BUILT = [
    (lambda m, v: m.add_node("U4", v, 3), "nodes[8].x"),
    (lambda m, v: m.add_bar("L0", "U2", A=v), "bars[14].A"),
    (lambda m, v: m.add_case("more").load("U1", y=v), "loadCases[5].loads[0].y"),
    (lambda m, v: m.add_case("warm").temperature("top-1", v), "loadCases[5].temperature[0].change"),
    (lambda m, v: m.add_case("sink").settlement("L4", y=v), "loadCases[5].settlements[0].y"),
    (lambda m, v: m.set_defaults(E=v, A=0.002), "defaults.E"),
    (lambda m, v: m.set_gravity(v), "gravity"),
    (lambda m, v: m.add_combination("more", dead=v), "combinations[2].factors.dead"),
]


@pytest.mark.parametrize("value, why", NOT_JSON, ids=NOT_JSON_IDS)
@pytest.mark.parametrize("build, where", BUILT, ids=[where for _, where in BUILT])
def test_a_builders_number_json_cannot_hold_is_named_by_its_member(build, where, value, why,
                                                                   tmp_path):
    m = truss.Model(json.loads(GIRDER.read_text()))
    build(m, value)
    expected = (where, why, f"{where}: {why}")
    assert refusal(m.solve) == expected
    assert refusal(lambda: m.save(tmp_path / "model.json")) == expected
    assert list(tmp_path.iterdir()) == []
    if isinstance(value, float):
        assert refusal(m.to_json) == expected
