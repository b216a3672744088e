#!/usr/bin/python3
"""verify's coverage matrix (src/lab/verify/verify_coverage.py) over the
cases this build exports: every hole filled or listed with the reason it
cannot occur; and the matrix itself, shown a case taken away or added.

Usage: verify_coverage_test.py X87LAB [LAUNCHER...]"""

import copy
import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, "..", "src", "lab", "verify", "verify_coverage.py")
sys.path.insert(0, os.path.dirname(TOOL))
import verify_coverage  # noqa: E402


class Coverage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.path = os.path.join(cls.folder.name, "cases.json")
        result = subprocess.run(LAUNCHER + [X87LAB, "verify", "--quiet", "--skip", "kernels", "--export", cls.path],
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=600)
        assert result.returncode in (0, 1), result.stderr
        with open(cls.path) as stream:
            cls.cases = json.load(stream)["cases"]

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_no_hole_unaccounted(self):
        result = subprocess.run([sys.executable, TOOL, self.path], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        self.assertRegex(result.stdout, r"; 0 holes open, 0 listed but filled\n$")

    def holes(self, cases):
        return verify_coverage.holes(verify_coverage.matrix(cases))

    def test_a_hole_opens_when_its_cases_go(self):
        # FDIV's zero divides: ZE raised from a clear flag.
        kept = [c for c in self.cases if not (c["instruction"] == "fdiv" and int(c["expected"]["status"], 16) & 4
                                              and not int(c["status_before"], 16) & 4)]
        self.assertLess(len(kept), len(self.cases))
        self.assertEqual(self.holes(kept), ([("fdiv", "ZE 1")], []))
        # The prepared cases alone show a C1 going to 0 from 1.
        kept = [c for c in self.cases if c["status_before"] == "0000"]
        open_, _ = self.holes(kept)
        self.assertIn(("fadd", "C1 0"), open_)
        self.assertIn(("fadd", "PE kept"), open_)
        # The operand-classes group alone gives FADD an empty register.
        kept = [c for c in self.cases if c["group"] != "operand-classes"]
        self.assertIn(("fadd m32", "empty"), self.holes(kept)[0])

    def test_a_listed_hole_filled_is_named(self):
        fdiv = next(c for c in self.cases if c["instruction"] == "fdiv" and int(c["expected"]["status"], 16) & 4)
        # FADD cannot divide by zero; FPREM's exact remainder, no masked underflow.
        for instruction, cell in (("fadd", "ZE 1"), ("f2xm1", "ZE 1"), ("fprem", "UE 1")):
            case = copy.deepcopy(fdiv)
            case["instruction"] = instruction
            case["expected"]["status"] = "%04x" % verify_coverage.BITS[cell.split()[0]]
            case["expected"]["status_mask"] = "ffff"
            _, stale = self.holes(self.cases + [case])
            self.assertIn((instruction, cell), stale)


if __name__ == "__main__":
    X87LAB, LAUNCHER = sys.argv[1], sys.argv[2:]
    unittest.main(argv=sys.argv[:1])
