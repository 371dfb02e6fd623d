#!/usr/bin/env python3
"""tools/check_layers.py on small source trees made here: what it lets pass and
what it refuses, with the line it prints for each fault.

Usage: check_layers_test.py CHECK_LAYERS_PY

Each case is a tree of src/ (its layers.txt and a few sources) and either no
fault (exit 0, nothing printed) or the faults it must print, each as a piece of
its line (exit 1).  Exit 0 when every case holds, 1 with the ones that do not.
"""
import pathlib
import subprocess
import sys
import tempfile

TABLE = """# lowest first
base:
console: base
platform/sdl: base, console
platform/web: base console
model: base
draw: base, console, model
engine: base, model
"""

# Sources that break no rule, present in every case unless a case replaces one.
CLEAN = {
    "base/fault.h": "#pragma once\n#include <string>\n",
    "base/fault.cpp": '#include "base/fault.h"\n#include <vector>\n',
    "console/console.h": '#pragma once\n#include "base/fault.h"\n',
    "platform/sdl/window.cpp": ('#include "platform/sdl/window.h"\n#include <SDL.h>\n'
                                '#include "console/console.h"\n'),
    "platform/sdl/window.h": "#pragma once\n",
    "platform/web/page.cpp": "#include <emscripten.h>\n#include <console/console.h>\n",
    "model/structure.h": '#pragma once\n#  include "base/fault.h"\n',
    "draw/viewport.cpp": '#include "draw/viewport.h"\n#include "model/structure.h"\n',
    "draw/viewport.h": '#pragma once\n#include <console/console.h>\n',
    "engine/analyse.cpp": ('#include "engine/analyse.h"\n#include <Eigen/Sparse>\n'
                           '#include <model/structure.h>\n'
                           '// #include "draw/viewport.h" (a comment, not an include)\n'),
    "engine/analyse.h": '#pragma once\n#include "model/structure.h"\n',
}

# (what the case shows, the files it adds or replaces, the table if not TABLE,
#  the pieces of the lines it must print; none: it passes)
CASES = [
    ("the clean tree passes", {}, None, []),
    ("a quoted include of a layer above", {"engine/solve.cpp": '#include "draw/viewport.h"\n'},
     None, ['engine/solve.cpp: includes "draw/viewport.h" of the layer draw; '
            "engine may use only engine, base, model"]),
    ("an include in angle brackets of a layer above",
     {"model/file.cpp": "#include <vector>\n#include <engine/analyse.h>\n"}, None,
     ["model/file.cpp: includes <engine/analyse.h> of the layer engine; "
      "model may use only model, base"]),
    ("an include of a layer below but not listed", {"console/x.cpp": '#include "model/structure.h"\n'},
     None, ['console/x.cpp: includes "model/structure.h" of the layer model']),
    ("an include from one platform of the other",
     {"platform/sdl/other.cpp": "#include <platform/web/page.h>\n"}, None,
     ["platform/sdl/other.cpp: includes <platform/web/page.h> of the layer platform/web"]),
    ("a header including upward", {"base/number.h": '#pragma once\n  #  include "console/console.h"\n'},
     None, ['base/number.h: includes "console/console.h" of the layer console']),
    ("an include by a path out of the folder",
     {"engine/up.cpp": '#include "../draw/viewport.h"\n'}, None,
     ['engine/up.cpp: includes "../draw/viewport.h", which is in no layer']),
    ("an include of a folder that is no layer",
     {"engine/odd.cpp": "#include <platform/other/x.h>\n"}, None,
     ["engine/odd.cpp: includes <platform/other/x.h>, which is in no layer"]),
    ("a source in no layer", {"tools/main.cpp": '#include "base/fault.h"\n'}, None,
     ["tools/main.cpp: in no layer"]),
    ("every fault of a file, not only the first",
     {"model/two.cpp": '#include "draw/viewport.h"\n#include <engine/analyse.h>\n'}, None,
     ['model/two.cpp: includes "draw/viewport.h"', "model/two.cpp: includes <engine/analyse.h>"]),
    ("a layer's folder of headers included by its path from the layer's folder",
     {"engine/face/analysis.h": '#pragma once\n#include "engine/analyse.h"\n',
      "engine/use.cpp": '#include "face/analysis.h"\n#include <face/analysis.h>\n'}, None, []),
    ("that folder's headers included from a layer below",
     {"engine/face/analysis.h": "#pragma once\n", "model/up.cpp": "#include <face/analysis.h>\n"},
     None, ["model/up.cpp: includes <face/analysis.h> of the layer engine"]),
    ("two layers with folders of headers of one name",
     {"engine/face/analysis.h": "#pragma once\n", "draw/face/picture.h": "#pragma once\n"}, None,
     ["engine/face: a folder of headers of draw has the same name"]),
    ("a row using a layer listed after it", {}, TABLE.replace("model: base\n", "") + "model: base\n",
     ["layers.txt:6: draw uses model, which is no layer listed before it",
      "layers.txt:7: engine uses model, which is no layer listed before it"]),
    ("a row leaving out what its layers use", {}, TABLE.replace("draw: base, console, model",
                                                                "draw: console, model"),
     ["draw uses console, which uses base, so draw must list base too",
      "draw uses model, which uses base, so draw must list base too"]),
    ("a layer listed twice", {}, TABLE + "base:\n", ["the layer base twice"]),
    ("a line that is no layer's", {}, TABLE + "report base model\n",
     ["not a layer's line: report base model"]),
    ("a row whose folder is not there yet", {}, TABLE + "report: base, model, engine\n", []),
]


def run_case(checker, files, table):
    with tempfile.TemporaryDirectory() as root:
        src = pathlib.Path(root) / "src"
        for name, text in {**CLEAN, **files}.items():
            (src / name).parent.mkdir(parents=True, exist_ok=True)
            (src / name).write_text(text)
        (src / "layers.txt").write_text(table)
        result = subprocess.run([sys.executable, checker, str(src)], capture_output=True, text=True)
        return result.returncode, result.stdout + result.stderr


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    checker = sys.argv[1]
    failures = 0
    for what, files, table, faults in CASES:
        status, output = run_case(checker, files, TABLE if table is None else table)
        lines = output.splitlines()
        wrong = []
        if status != (1 if faults else 0):
            wrong.append(f"exit status {status}")
        for fault in faults:
            if not any(fault in line for line in lines):
                wrong.append(f"no line with: {fault}")
        if len(lines) != len(faults):
            wrong.append(f"{len(lines)} lines printed for {len(faults)} faults")
        if wrong:
            failures += 1
            print(f"FAIL {what}: {'; '.join(wrong)}\n  printed: {output!r}")
    print(f"{len(CASES) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
