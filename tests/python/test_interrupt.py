"""Ctrl+C during a long solve: SIGINT to a process solving on its main thread
stops the solve at once with KeyboardInterrupt, a later solve in the same
process gives the numbers of one never stopped, and the interpreter's own
handler is back after it."""

import json
import queue
import signal
import subprocess
import sys
import threading
import time

from conftest import lattice_model

# The process under test: it solves the model once whole and tells how long
# that took, then again until it is interrupted and tells when that came (from
# the start of the solve), then solves the first cases alone and compares them,
# then sleeps until the next SIGINT.
CHILD = r"""
import json, sys, time
import numpy as np
import truss

model = json.loads(open(sys.argv[1]).read())
start = time.monotonic()
whole = truss.solve(model)
print(time.monotonic() - start, flush=True)
print("solving", flush=True)
start = time.monotonic()
try:
    truss.solve(model)
    print("finished", time.monotonic() - start, flush=True)
except KeyboardInterrupt:
    print("interrupted", time.monotonic() - start, flush=True)
first = dict(model, loadCases=model["loadCases"][:2])
again = truss.solve(first)
name = model["loadCases"][1]["name"]
same = np.array_equal(again.cases[name].bars.force, whole.cases[name].bars.force)
print("same" if same else "different", flush=True)
try:
    # Told inside the try: a SIGINT that comes before the sleep begins is caught too.
    print("sleeping", flush=True)
    time.sleep(120)
    print("slept", flush=True)
except KeyboardInterrupt:
    print("woken", flush=True)
"""


def many_cases(columns, rows, count):
    """The lattice under `count` cases of one load each: a solve of a few
    seconds from a small text."""
    model = lattice_model(columns, rows)
    edge = [node["name"] for node in model["nodes"] if node["x"] == columns]
    model["loadCases"] = [
        {"name": f"load {k}", "loads": [{"node": edge[k % len(edge)], "y": -1000.0 - k}]}
        for k in range(count)
    ]
    del model["combinations"]
    return model


def lines_of(process):
    """The lines the process writes, each as soon as it is written."""
    lines = queue.Queue()
    threading.Thread(target=lambda: [lines.put(line.strip()) for line in process.stdout],
                     daemon=True).start()
    return lambda: lines.get(timeout=120)


def test_ctrl_c_stops_a_long_solve_at_once(tmp_path):
    path = tmp_path / "many-cases.json"
    path.write_text(json.dumps(many_cases(400, 26, 400)))
    child = subprocess.Popen([sys.executable, "-c", CHILD, str(path)], stdout=subprocess.PIPE,
                             text=True)
    next_line = lines_of(child)
    try:
        whole = float(next_line())
        assert next_line() == "solving"
        time.sleep(whole / 5)
        child.send_signal(signal.SIGINT)
        outcome, seconds = next_line().split()
        assert outcome == "interrupted", f"the solve of {whole:.2f} s ran to its end"
        # A solve of some ten milliseconds a case stops within one; half the
        # whole solve is far beyond what a busy machine adds.
        assert float(seconds) < whole / 2, f"stopped after {seconds} s of {whole:.2f} s"
        assert next_line() == "same"
        assert next_line() == "sleeping"
        child.send_signal(signal.SIGINT)
        assert next_line() == "woken"
    finally:
        child.kill()
        child.wait()
