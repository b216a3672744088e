#!/usr/bin/env python3
"""What x87lab cells is worth against x87bench, on this machine:

1. agreement: x87bench and `x87lab cells --repeat 1` alternated (RUNS times
   each); the geometric mean of the 27 ratios of their medians;
2. stability: three `cells --repeat 5` runs; per cell the spread of the
   medians across the runs, and the spread of the calibration;
3. overhead: each run's wall time against its timed loops plus its
   calibrations.

Usage: tools/measure-cells.py BUILD-FOLDER [RUNS]
"""

import json
import math
import os
import re
import statistics
import subprocess
import sys
import time

PASSES = 10_000_000


def x87bench_figures(build):
    output = subprocess.run([os.path.join(build, "x87bench")], stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, check=True).stdout
    figures = []
    for line in re.findall(rb"([-\d.E]+) / ([-\d.E]+) / ([-\d.E]+)\r\n", output):
        figures += [float(value) for value in line]
    assert len(figures) == 27, output
    return figures


def lab_cells(build, repeat):
    started = time.monotonic()
    output = subprocess.run([os.path.join(build, "x87lab"), "cells", "--quiet", "--repeat", str(repeat),
                             "--json", "-"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, check=True).stdout
    wall = time.monotonic() - started
    results = json.loads(output)
    medians = [b["ticks"] for b in results["benchmarks"] if b.get("aggregate_name") == "median"]
    cycles = [b["cycles"] for b in results["benchmarks"] if b.get("aggregate_name") == "median"]
    iterations = [b for b in results["benchmarks"] if b["run_type"] == "iteration"]
    timed = sum(b["ticks"] for b in iterations) * PASSES / (results["context"]["tsc_mhz"] * 1e6)
    return medians, results["context"], wall, timed, cycles


def spread(values):
    return (max(values) - min(values)) / statistics.median(values)


def main():
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    bench, lab = [], []
    for _ in range(runs):
        bench.append(x87bench_figures(build))
        lab.append(lab_cells(build, 1)[0])
    ratios = [statistics.median(l[i] for l in lab) / statistics.median(b[i] for b in bench) for i in range(27)]
    print("agreement over %d alternated runs: geometric mean of lab/x87bench = %.4f (cells %.3f to %.3f)"
          % (runs, math.exp(sum(map(math.log, ratios)) / 27), min(ratios), max(ratios)))

    big = [lab_cells(build, 5) for _ in range(3)]
    for unit, index in (("TSC ticks", 0), ("core cycles", 4)):
        per_cell = [spread([run[index][i] for run in big]) for i in range(27)]
        print("stability over 3 runs of --repeat 5, medians in %s: spread rows 2-9 max %.2f %%, median %.2f %%;"
              " row 1 max %.2f %%" % (unit, 100 * max(per_cell[3:]), 100 * statistics.median(per_cell[3:]),
                                      100 * max(per_cell[:3])))
        print("  above 3 %%: %s" % (", ".join("row%d/%s %.1f %%" % (i // 3 + 1, ("single", "double", "extended")[i % 3],
                                                                    100 * value)
                                             for i, value in enumerate(per_cell) if value > 0.03) or "none"))
    calibrations = [run[1][key] for run in big for key in ("cycles_per_tick_before", "cycles_per_tick_after")]
    print("calibration: cycles per tick %s; spread %.2f %%"
          % (" ".join("%.4f" % c for c in calibrations), 100 * spread(calibrations)))
    for medians, context, wall, timed, _ in big:
        print("overhead: wall %.2f s, timed loops %.2f s + calibration %.2f s: ratio %.3f"
              % (wall, timed, context["calibration_seconds"], wall / (timed + context["calibration_seconds"])))


if __name__ == "__main__":
    try:
        sys.exit(main())
    except BrokenPipeError:
        # The reader took what it wanted (| head): end quietly.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
