#!/usr/bin/env python3
"""How far x87lab latency can be trusted here, and what it finds:

1. honesty of the calibration: FADD and FMUL latencies are whole numbers of
   cycles on every x86 design; their medians over RUNS runs, against the
   nearest whole number;
2. stability: per figure of 10 cycles or more, the spread of its median
   across the runs;
3. findings: FDIV and FSQRT by precision control, the cost of a denormal
   operand, FSIN by argument, and how much of the report's row 2 (x87bench
   cells) the memory round trip plus FADD explains.

Usage: tools/measure-latency.py BUILD-FOLDER [RUNS]
"""

import json
import os
import statistics
import subprocess
import sys
import time


def run(build, *args):
    started = time.monotonic()
    output = subprocess.run([os.path.join(build, "x87lab")] + list(args) + ["--quiet", "--json", "-"],
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, check=True).stdout
    results = json.loads(output)
    medians = {b["run_name"]: b["cycles"] for b in results["benchmarks"] if b.get("aggregate_name") == "median"}
    return medians, results["context"], time.monotonic() - started


def main():
    build = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    runs = [run(build, "latency") for _ in range(count)]
    print("wall time of the default table: %s s" % ", ".join("%.1f" % r[2] for r in runs))
    for name in ("latency/fadd/pc64/normal", "latency/fmul/pc64/normal"):
        values = [r[0][name] for r in runs]
        worst = max(abs(v - round(v)) for v in values)
        print("%s: %s cycles; farthest from a whole number by %.3f" % (name, " ".join("%.3f" % v for v in values), worst))
    spreads = []
    for name in runs[0][0]:
        values = [r[0].get(name) for r in runs]
        if None in values or statistics.median(values) < 10:
            continue
        spreads.append(((max(values) - min(values)) / statistics.median(values), name))
    spreads.sort(reverse=True)
    over = [s for s in spreads if s[0] > 0.03]
    print("figures of 10 cycles or more: %d; spread of the median over %d runs: median %.2f %%, %d above 3 %%"
          % (len(spreads), count, 100 * statistics.median(s[0] for s in spreads), len(over)))
    for spread, name in over[:12]:
        print("  %-36s %.1f %%" % (name, 100 * spread))

    medians = {name: statistics.median(r[0][name] for r in runs) for name in runs[0][0]}
    print("findings (median of the runs' medians, core cycles per instruction):")
    for instruction in ("fdiv", "fsqrt"):
        print("  %s latency by precision control: %s" % (instruction, ", ".join(
            "pc%d %.1f" % (pc, medians["latency/%s/pc%d/normal" % (instruction, pc)]) for pc in (24, 53, 64))))
    for instruction in ("fadd", "fmul", "fdiv", "fsqrt"):
        print("  %s pc64 latency: normal %.1f, denormal %.1f" % (
            instruction, medians["latency/%s/pc64/normal" % instruction],
            medians["latency/%s/pc64/denormal" % instruction]))
    print("  fsin latency by argument: %s" % ", ".join(
        "%s %.1f" % (arg, medians["latency/fsin/pc64/%s" % arg])
        for arg in ("x0", "x1e-10", "x0.1", "x1.0", "x3.14", "x1e6", "x9.2e18")))
    cells, _, _ = run(build, "cells", "--repeat", "3")
    for width, kind in (("m32", "single"), ("m64", "double"), ("m80", "extended")):
        trip = medians["latency/fstp-fld-%s/pc64/normal" % width]
        add = medians["latency/fadd/pc64/normal"]
        row = cells["cells/row2/%s" % kind]
        print("  row 2 %s: %.1f cycles a pass; round trip %s %.1f + FADD %.1f = %.1f (%.0f %%)"
              % (kind, row, width, trip, add, trip + add, 100 * (trip + add) / row))


if __name__ == "__main__":
    main()
