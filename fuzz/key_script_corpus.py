#!/usr/bin/env python3
"""Turns key-token scripts (truss-play's keys files) into key_script corpus files.

Each token becomes the byte of its index in kTokens of key_script_fuzz.cpp; a
token the table does not hold is typed character by character, as truss-play
types it.  Usage: key_script_corpus.py OUTPUT_FOLDER KEYS_FILE...
"""
import pathlib
import re
import sys

HERE = pathlib.Path(__file__).resolve().parent


def token_table():
    source = (HERE / "key_script_fuzz.cpp").read_text()
    body = re.search(r"kTokens\[\] = \{(.*?)\};", source, re.S).group(1)
    return [bytes(t, "ascii").decode("unicode_escape") for t in re.findall(r'"((?:[^"\\]|\\.)*)"', body)]


def tokens_of(text):
    for line in text.splitlines():
        yield from line.split("#", 1)[0].split()


def encode(text, table):
    index = {}
    for i, token in enumerate(table):
        index.setdefault(token, i)
    out = bytearray()
    for token in tokens_of(text):
        if token in index:
            out.append(index[token])
            continue
        for c in token:
            if c not in index:
                raise SystemExit(f"no token types {c!r} (in {token!r})")
            out.append(index[c])
    return bytes(out)


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    table = token_table()
    folder = pathlib.Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for name in sys.argv[2:]:
        path = pathlib.Path(name)
        data = encode(path.read_text(), table)
        if len(data) > 600:
            raise SystemExit(f"{name}: {len(data)} keys, more than a run takes")
        (folder / path.stem).write_bytes(data)


if __name__ == "__main__":
    main()
