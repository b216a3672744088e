#!/usr/bin/env python3
"""How much of a run is measurement: runs x87bench once (output to a pipe,
input empty), converts the 27 printed figures back into time-stamp ticks and
compares their time with the run's wall time.

Usage: tools/measure-run.py BUILT-PROGRAM [LAUNCHER...]
Needs gcc, to read the time-stamp counter's rate.
"""

import os
import re
import subprocess
import sys
import tempfile
import time

PASSES = 10_000_000

PROBE = r"""
#include <stdio.h>
#include <time.h>
#include <x86intrin.h>
int main(void) {
  struct timespec a, b, pause = {0, 500000000};
  clock_gettime(CLOCK_MONOTONIC, &a);
  unsigned long long t0 = __rdtsc();
  nanosleep(&pause, 0);
  unsigned long long t1 = __rdtsc();
  clock_gettime(CLOCK_MONOTONIC, &b);
  printf("%f\n", (t1 - t0) / ((b.tv_sec - a.tv_sec) + (b.tv_nsec - a.tv_nsec) / 1e9));
  return 0;
}
"""


def tsc_rate():
    with tempfile.TemporaryDirectory() as folder:
        source, program = os.path.join(folder, "probe.c"), os.path.join(folder, "probe")
        with open(source, "w") as out:
            out.write(PROBE)
        subprocess.run(["gcc", "-O2", source, "-o", program], check=True)
        return float(subprocess.run([program], check=True, stdout=subprocess.PIPE, text=True).stdout)


def main():
    command = sys.argv[2:] + [os.path.abspath(sys.argv[1])]
    rate = tsc_rate()
    start = time.monotonic()
    report = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, check=True).stdout
    wall = time.monotonic() - start
    figures = re.findall(rb"[\b ]([0-9]+[.,][0-9]{2}) / ([0-9]+[.,][0-9]{2}) / ([0-9]+[.,][0-9]{2})\r\n", report)
    values = [float(f.replace(b",", b".")) for row in figures for f in row]
    if len(values) != 27:
        sys.exit("expected 27 figures, found %d" % len(values))
    timed = sum(values) * PASSES / rate
    print("time-stamp counter: %.1f MHz" % (rate / 1e6))
    print("timed loops: %.3f s (27 figures x %d passes)" % (timed, PASSES))
    print("whole run:   %.3f s" % wall)
    print("outside the timed loops: %.3f s (%.1f%%)" % (wall - timed, 100 * (wall - timed) / wall))


if __name__ == "__main__":
    try:
        sys.exit(main())
    except BrokenPipeError:
        # The reader took what it wanted (| head): end quietly.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
