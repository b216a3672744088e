#!/usr/bin/python3
"""tools/verify-failures.py: each failed check's findings, and --before."""

import contextlib
import io
import json
import os
import runpy
import subprocess
import sys
import tempfile
import types
import unittest

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "verify-failures.py")
# The tool's file name has a hyphen: read as a script, not imported.
tool = types.SimpleNamespace(**runpy.run_path(TOOL))


def check(name, expected, got, status="fail", **more):
    return dict(group="arithmetic", name=name, instruction="fadd", expected=expected, got=got, status=status, **more)


# C1 expected set and found clear; PE found set where the mask judges it
# clear; the result's bits; TOP 6 for 7; the tag word; a far ulp result;
# a bit outside the mask that differs and is no finding.
CASES = [
    (check("c1", "3fff8000010000000000 status 3220/baff tags 0fff", "3fff8000010000000000 status 3020 tags 0fff"),
     ["C1 missing"]),
    (check("pe", "3fff8000000000000000 status 3800/baff tags 3fff", "3fff8000000000000000 status 3820 tags 3fff"),
     ["PE extra"]),
    (check("bits", "3fff8000000000000000 4000c000000000000000 status 3000/baff tags 0fff",
           "3fff8000000000000000 4000c000000000000001 status 3000 tags 0fff"), ["second result"]),
    (check("top", "status 3400/bcff tags 4fff", "status 3000 tags 0fff"),
     ["C2 missing", "tag word"]),
    (check("stack", "3fff8000000000000000 status 3800/baff tags 3fff", "3fff8000000000000000 status 3000 tags 3fff"),
     ["TOP 6 not 7"]),
    (check("far", "3fff8000000000000000 status 3820/baff tags 3fff", "3fff8000000000000000 status 3820 tags 3fff",
           ulp_error=None), ["result far"]),
    (check("near", "3fff8000000000000000 status 3820/baff tags 3fff", "3fff8000000000000001 status 3820 tags 3fff",
           ulp_error=0.9), ["?"]),
    (check("bytes", "3fff8000000000000000 status 3800/baff tags 3fff stored 3f800000",
           "3fff8000000000000000 status 3800 tags 3fff stored 3f800001"), ["stored bytes"]),
    (check("refused", "3fff8000000000000000 status 3800/baff tags 3fff", "an illegal instruction (SIGILL)"),
     ["refused: an illegal instruction (SIGILL)"]),
    (check("eflags", "status 3000/baff tags 0fff eflags 0001/08d5", "status 3000 tags 0fff eflags 0890"),
     ["EFLAGS CF missing", "EFLAGS AF extra", "EFLAGS SF extra", "EFLAGS OF extra"]),
    (check("masked", "3fff8000000000000000 status 3800/38ff tags 3fff", "3fff8000000000000000 status 3800 tags 3fff"),
     ["?"]),
    # The objects of the current format.
    (check("objects", dict(st0="3fff8000010000000000", status="3220", status_mask="baff", tags="0fff", eflags="0001",
                           eflags_mask="08d5"),
           dict(st0="3fff8000010000000001", status="3020", tags="0fff", eflags="0890", fault=None)),
     ["result", "C1 missing", "EFLAGS CF missing", "EFLAGS AF extra", "EFLAGS SF extra", "EFLAGS OF extra"]),
    (check("refused object", dict(st0="3fff8000000000000000", status="3800", status_mask="baff", tags="3fff"),
           dict(fault=dict(at="instruction", exception="illegal instruction"))), ["refused: illegal instruction"]),
    (check("no fault", dict(st0="00000000000000000000", fault=dict(at="wait", exception="zero divide"), status="b084",
                            status_mask="baff", tags="5fff"),
           dict(st0="00000000000000000000", fault=dict(at="never", exception="none"), status="b084", tags="5fff")),
     ["fault"]),
]


class Findings(unittest.TestCase):
    def test_each_difference_named(self):
        for case, expected in CASES:
            with self.subTest(case["name"]):
                self.assertEqual(tool.findings(case), expected)

    def test_before_leaves_out_earlier_failures(self):
        now = [check("old", "status 3000/baff tags 3fff", "status 3020 tags 3fff"),
               check("new", "status 3200/baff tags 3fff", "status 3000 tags 3fff"),
               check("passed", "status 3000/baff tags 3fff", "status 3000 tags 3fff", status="pass")]
        before = [now[0]]
        with tempfile.TemporaryDirectory() as folder:
            paths = []
            for label, checks in (("now", now), ("before", before)):
                paths.append(os.path.join(folder, label + ".json"))
                with open(paths[-1], "w") as out:
                    json.dump({"checks": checks}, out)
            text = io.StringIO()
            with contextlib.redirect_stdout(text):
                self.assertEqual(tool.main([paths[0], "--before", paths[1]]), 0)
        lines = text.getvalue().splitlines()
        self.assertEqual(len(lines), 2, lines)
        self.assertIn("C1 missing", lines[0])
        self.assertIn("new", lines[0])
        self.assertEqual(lines[1], "1 failed checks")

    def test_a_reader_that_stops_ends_it_quietly(self):
        # More lines than a pipe holds, read one: no traceback, exit 0.
        checks = [dict(check("c%d" % n, "status 3200/baff tags 3fff", "status 3000 tags 3fff"), instruction="op%d" % n)
                  for n in range(4000)]
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "results.json")
            with open(path, "w") as out:
                json.dump({"checks": checks}, out)
            proc = subprocess.Popen([sys.executable, TOOL, path], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            proc.stdout.readline()
            proc.stdout.close()
            error = proc.stderr.read()
            proc.stderr.close()
            self.assertEqual((proc.wait(), error), (0, b""))


if __name__ == "__main__":
    unittest.main(verbosity=2)
