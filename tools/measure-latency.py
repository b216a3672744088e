#!/usr/bin/env python3
"""How far x87lab latency can be trusted here, and what it finds:

1. run to run: RUNS back-to-back default runs (five unless told); per
   latency figure of 3 cycles or more, its largest deviation from its median
   over the runs; the share within 2 % and within 5 %, and the figures the
   runs flagged as unsettled;
2. honesty of the calibration: FADD and FMUL latencies are whole numbers of
   cycles on every x86 design; each run's, against the nearest whole number;
3. the default table's wall time, and the machine's load before and after;
4. findings: FDIV and FSQRT by precision control, the cost of a denormal
   operand, FSIN by argument, and how much of the report's row 2 (x87bench
   cells) the memory round trip plus FADD explains.

Usage: tools/measure-latency.py BUILD-FOLDER [RUNS] [--busy CPU] [--streams]

--busy CPU keeps a busy loop running on that processor (not the one x87lab
binds to, CPU 0) for the whole measurement.

--streams measures instead FADD and FMUL throughput (pc64, normal) on six,
seven and eight accumulators, RUNS times (five unless told), and prints
each run's figures and the fastest: where eight are enough, seven or six
may be slower but eight is no slower than seven.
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
    figures, flagged = {}, set()
    for b in results["benchmarks"]:
        if b.get("run_type") != "iteration" or "error_occurred" in b:
            continue
        # cells repeats each figure: the median of its repetitions.
        figures.setdefault(b["run_name"], []).append(b["cycles"])
        if b.get("settled") is False:
            flagged.add(b["run_name"])
    figures = {name: statistics.median(values) for name, values in figures.items()}
    return figures, flagged, time.monotonic() - started


def load():
    with open("/proc/loadavg") as stream:
        return stream.read().split()[0]


STREAMS = {"streams6": 6, "streams7": 7, "normal": 8}


def streams(build, count):
    """FADD and FMUL throughput by the number of accumulators."""
    names = ["throughput/%s/pc64/%s" % (instruction, operand)
             for instruction in ("fadd", "fmul") for operand in STREAMS]
    pattern = "^throughput/(fadd|fmul)/pc64/(%s)$" % "|".join(STREAMS)
    before = load()
    runs = [run(build, "latency", "--filter", pattern) for _ in range(count)]
    print("load average (1 min) %s before, %s after" % (before, load()))
    for name in names:
        values = [r[0][name] for r in runs]
        flagged = sum(name in r[1] for r in runs)
        print("%-32s %d streams: fastest %.3f cycles; runs %s%s"
              % (name, STREAMS[name.rsplit("/", 1)[1]], min(values), " ".join("%.3f" % v for v in values),
                 "; %d run(s) flagged" % flagged if flagged else ""))


def main():
    arguments = sys.argv[1:]
    if "--streams" in arguments:
        arguments.remove("--streams")
        streams(arguments[0], int(arguments[1]) if len(arguments) > 1 else 5)
        return
    busy = None
    if "--busy" in arguments:
        at = arguments.index("--busy")
        busy = int(arguments[at + 1])
        del arguments[at:at + 2]
    build = arguments[0]
    count = int(arguments[1]) if len(arguments) > 1 else 5
    before = load()
    spinner = None
    if busy is not None:
        spinner = subprocess.Popen(["taskset", "-c", str(busy), sys.executable, "-c", "while True: pass"])
    try:
        runs = [run(build, "latency") for _ in range(count)]
    finally:
        if spinner:
            spinner.kill()
            spinner.wait()
    print("load average (1 min) %s before, %s after%s"
          % (before, load(), "; a busy loop on CPU %d" % busy if busy is not None else ""))
    print("wall time of the default table: %s s" % ", ".join("%.1f" % r[2] for r in runs))
    for name in ("latency/fadd/pc64/normal", "latency/fmul/pc64/normal"):
        values = [r[0][name] for r in runs]
        worst = max(abs(v - round(v)) for v in values)
        print("%s: %s cycles; farthest from a whole number by %.3f" % (name, " ".join("%.3f" % v for v in values), worst))
    deviations = []
    for name in runs[0][0]:
        values = [r[0].get(name) for r in runs]
        if not name.startswith("latency/") or None in values:
            continue
        median = statistics.median(values)
        if median < 3:
            continue
        deviations.append((max(abs(v - median) for v in values) / median, name))
    deviations.sort(reverse=True)
    within = lambda limit: 100.0 * sum(1 for d in deviations if d[0] <= limit) / len(deviations)
    print("latency figures of 3 cycles or more: %d; largest deviation from their %d-run median: "
          "%.1f %% within 2 %%, %.1f %% within 5 %%" % (len(deviations), count, within(0.02), within(0.05)))
    for deviation, name in [d for d in deviations if d[0] > 0.02][:15]:
        print("  %-36s %.1f %%" % (name, 100 * deviation))
    flagged = [len(r[1]) for r in runs]
    print("figures flagged unsettled, per run: %s" % ", ".join(str(f) for f in flagged))
    for name in sorted(set().union(*(r[1] for r in runs)))[:15]:
        print("  %s (%d of %d runs)" % (name, sum(name in r[1] for r in runs), count))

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
    try:
        sys.exit(main())
    except BrokenPipeError:
        # The reader took what it wanted (| head): end quietly.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
