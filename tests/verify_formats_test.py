#!/usr/bin/env python3
"""x87lab verify's --junit, --export, --list and --filter.

Arguments: the x87lab binary, the verify_replay helper, then optionally a
launcher (Wine, for the Windows build) that runs both.

The exported cases are replayed by verify_replay, a program that shares no
code with x87lab, against this x87. JUnit output is read back with
xml.etree and held against the JSON of the same run, natively and, where
qemu-user is installed for a Linux build, under the emulator (which fails
checks, so that failures are compared too).
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
from fractions import Fraction

LAB = None
REPLAY = None
LAUNCHER = []

# verify_replay's forms, as the export names the instructions.
REPLAYED = ["fadd", "fsub", "fsubr", "fmul", "fdiv", "fdivr", "fsqrt", "frndint", "fscale",
            "fld m32", "fld m64", "fild m16", "fild m32", "fild m64", "fadd m32", "fadd m64",
            "fmul m64", "fdiv m32", "fiadd m16", "fimul m32"]


def lab(*args, emulator=()):
    return subprocess.run(list(emulator) + LAUNCHER + [LAB] + list(args), stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=900)


def emulator():
    """qemu-user for this Linux build, or None."""
    if LAUNCHER:
        return None
    with open(LAB, "rb") as binary:
        header = binary.read(5)
    if header[:4] != b"\x7fELF":
        return None
    return shutil.which("qemu-x86_64" if header[4] == 2 else "qemu-i386")


def value80(text):
    """An 80-bit pattern's value as a Fraction; None for infinities, NaNs and unsupported ones."""
    bits = int(text, 16)
    sign, exponent, significand = bits >> 79, (bits >> 64) & 0x7FFF, bits & (2**64 - 1)
    if exponent == 0x7FFF or (exponent != 0 and significand >> 63 == 0):
        return None
    value = Fraction(significand) * Fraction(2) ** (max(exponent, 1) - 16383 - 63)
    return -value if sign else value


class Junit(unittest.TestCase):
    def runs(self, folder, *args, emulator=()):
        json_path, junit_path = os.path.join(folder, "v.json"), os.path.join(folder, "v.xml")
        result = lab("verify", "--quiet", *args, "--json", json_path, "--junit", junit_path, emulator=emulator)
        self.assertIn(result.returncode, (0, 1), result.stderr)
        with open(json_path) as stream:
            checks = json.load(stream)
        return result, checks, ElementTree.parse(junit_path).getroot()

    def check_counts(self, checks, root):
        summary = checks["summary"]
        total = summary["pass"] + summary["fail"] + summary["info"]
        self.assertEqual(root.tag, "testsuites")
        self.assertEqual(int(root.get("tests")), total)
        self.assertEqual(int(root.get("failures")), summary["fail"])
        groups = sorted({check["group"] for check in checks["checks"]})
        self.assertEqual(sorted(suite.get("name") for suite in root.findall("testsuite")), groups)
        for suite in root.findall("testsuite"):
            group = [check for check in checks["checks"] if check["group"] == suite.get("name")]
            cases = suite.findall("testcase")
            self.assertEqual(int(suite.get("tests")), len(group))
            self.assertEqual(int(suite.get("failures")), sum(check["status"] == "fail" for check in group))
            self.assertEqual([case.get("name") for case in cases], [check["name"] for check in group])
            for case, check in zip(cases, group):
                failure = case.find("failure")
                self.assertEqual(failure is not None, check["status"] == "fail", check["name"])
                if failure is not None:
                    self.assertIn(check["name"], failure.text)
                    for field in check["got"].values():
                        if isinstance(field, str):
                            self.assertIn(field, failure.text)
                    self.assertTrue(failure.get("message"))
                self.assertEqual(case.find("system-out") is not None, check["status"] == "info")

    def test_counts_equal_the_json(self):
        with tempfile.TemporaryDirectory() as folder:
            _, checks, root = self.runs(folder, "--group", "special", "--group", "transcendental",
                                        "--group", "kernels", "--filter", "special|pi|row1")
            self.check_counts(checks, root)

    def test_failures_under_an_emulator(self):
        qemu = emulator()
        if qemu is None:
            self.skipTest("no qemu-user for this build")
        with tempfile.TemporaryDirectory() as folder:
            result, checks, root = self.runs(folder, "--group", "special", "--group", "transfer",
                                             emulator=[qemu])
            self.assertEqual(result.returncode, 1)
            self.assertGreater(checks["summary"]["fail"], 0)
            self.check_counts(checks, root)

    def test_junit_on_standard_output_stands_alone(self):
        result = lab("verify", "--quiet", "--group", "range", "--junit", "-")
        self.assertEqual(result.returncode, 0, result.stderr)
        root = ElementTree.fromstring(result.stdout)
        self.assertEqual([suite.get("name") for suite in root], ["range"])


class Export(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "cases.json")
            result = lab("verify", "--quiet", "--skip", "kernels", "--group", "arithmetic", "--group",
                         "operand-forms", "--group", "transfer", "--group", "integer-and-scale",
                         "--group", "special", "--export", path)
            assert result.returncode == 0, result.stderr
            with open(path) as stream:
                cls.exported = json.load(stream)

    def test_replayed_against_this_x87(self):
        lines, replayed = [], []
        for case in self.exported["cases"]:
            masked = int(case["control_word"], 16) & 0x3F == 0x3F
            if (case["instruction"] not in REPLAYED or case["check"] != "exact" or not masked
                    or case["expected"]["c1_follows_result"]):
                continue
            places = {operand["place"]: operand["hex"] for operand in case["operands"]}
            memory = [hex_ for place, hex_ in places.items() if place.startswith("m")]
            form = case["instruction"].replace(" ", "_")
            if memory:
                lines.append("%s %s %s %s" % (form, case["control_word"], memory[0], case["b"]["hex"]))
            else:
                self.assertEqual(places["st(0)"], case["a"]["hex"])
                lines.append("%s %s %s %s" % (form, case["control_word"], case["a"]["hex"], case["b"]["hex"]))
            replayed.append(case)
        self.assertEqual(sorted({case["instruction"] for case in replayed}), sorted(REPLAYED))
        result = subprocess.run(LAUNCHER + [REPLAY], input="\n".join(lines) + "\n", capture_output=True,
                                text=True, timeout=600)
        self.assertEqual(result.returncode, 0, result.stderr)
        outputs = result.stdout.split()
        self.assertEqual(len(outputs), 3 * len(replayed))
        wrong = []
        for index, case in enumerate(replayed):
            got, status, tags = outputs[3 * index:3 * index + 3]
            expected = case["expected"]
            mask = int(expected["status_mask"], 16)
            if (got != expected["st0"]["hex"] or (int(status, 16) ^ int(expected["status"], 16)) & mask
                    or tags != expected["tags"]):
                wrong.append((case["name"], got, status, tags, expected))
        self.assertEqual(wrong, [])

    def test_fields_agree(self):
        for case in self.exported["cases"]:
            self.assertEqual(set(case) - {"basis"}, {"name", "group", "instruction", "control_word", "a", "b",
                                                     "flags_before", "status_before", "free_before", "pushes_before",
                                                     "operands", "check", "expected"})
            expected = case["expected"]
            for key in ("status", "status_mask", "tags"):
                self.assertRegex(expected[key], "^[0-9a-f]{4}$")
            self.assertEqual(int(expected["status"], 16) & ~int(expected["status_mask"], 16), 0)
            for operand in case["operands"]:
                self.assertIn(operand["place"], ("st(0)", "st(1)", "m16", "m32", "m64", "m80"))
                if operand["place"].startswith("m"):
                    self.assertEqual(len(operand["hex"]), int(operand["place"][1:]) // 4)
                    self.assertTrue(case["a"]["hex"].endswith(operand["hex"]))

    def test_decimals_give_the_bits_back(self):
        """A value's decimal text, read back and rounded to 64 bits, is its pattern's value."""
        seen = 0
        for case in self.exported["cases"]:
            values = [case["a"], case["b"]] + [case["expected"][k] for k in ("st0", "st1") if k in case["expected"]]
            for value in values:
                exact = value80(value["hex"])
                if exact is None or exact == 0:
                    continue
                read = Fraction(value["decimal"])
                # Within half a unit in the last of 64 bits: nearer to it than to any neighbour.
                self.assertLessEqual(abs(read - exact), abs(exact) / 2**64, (value, case["name"]))
                seen += 1
        self.assertTrue(seen)
        # Integers as the instruction reads them.
        ints = [(operand, case["instruction"]) for case in self.exported["cases"]
                for operand in case["operands"] if operand["type"].startswith("int")]
        self.assertTrue(ints)
        for operand, _ in ints:
            bits = int(operand["type"][3:])
            raw = int(operand["hex"], 16)
            self.assertEqual(int(operand["decimal"]), raw - (1 << bits) if raw >> (bits - 1) else raw)


class ListAndFilter(unittest.TestCase):
    def listed(self, *args):
        result = lab("verify", "--list", *args)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.decode().splitlines()

    def test_list_is_what_runs(self):
        names = self.listed("--group", "range")
        self.assertTrue(names)
        result = lab("verify", "--quiet", "--group", "range", "--json", "-")
        checks = json.loads(result.stdout)["checks"]
        self.assertEqual(names, ["%s/%s" % (check["group"], check["name"]) for check in checks])

    def test_filter_selects_what_list_shows(self):
        for pattern in ("fsqrt pc53", "^compare/fucomi", "kernels/row[23]/single"):
            names = self.listed("--filter", pattern)
            self.assertTrue(names, pattern)
            result = lab("verify", "--quiet", "--filter", pattern, "--json", "-")
            self.assertEqual(result.returncode, 0, result.stderr)
            checks = json.loads(result.stdout)["checks"]
            self.assertEqual(names, ["%s/%s" % (check["group"], check["name"]) for check in checks], pattern)

    def test_a_whole_name_selects_that_check_alone(self):
        # Regular expression characters in it stand for themselves.
        for name in ("arithmetic/fadd pc24 rn: 1 + 2^-30", "fadd pc24 rn: 1 + 2^-30"):
            result = lab("verify", "--quiet", "--filter", name, "--json", "-")
            self.assertEqual(result.returncode, 0, result.stderr)
            checks = json.loads(result.stdout)["checks"]
            self.assertEqual([check["name"] for check in checks], ["fadd pc24 rn: 1 + 2^-30"])

    def test_usage_errors(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "out")
            for args, message in (
                    (["--filter", "no such check"], b"--filter: nothing matches no such check"),
                    (["--filter", "fsqrt", "--group", "compare"], b"--filter: nothing matches fsqrt"),
                    (["--filter", "("], b"--filter: not a regular expression"),
                    (["--junit", "-", "--json", "-"], b"--json and --junit cannot both go to standard output"),
                    (["--export", path, "--junit", os.path.join(folder, ".", "out")], b"name the same file"),
                    (["--export", folder], b"--export: cannot write"),
                    (["--junit", ""], b"empty file name")):
                result = lab("verify", "--group", "range", "--csv", os.path.join(folder, "csv"), *args)
                self.assertEqual(result.returncode, 2, (args, result.stderr))
                self.assertIn(message, result.stderr, args)
                self.assertEqual(result.stdout, b"", args)
                self.assertEqual(os.listdir(folder), [], args)


if __name__ == "__main__":
    LAB, REPLAY, LAUNCHER = sys.argv[1], sys.argv[2], sys.argv[3:]
    unittest.main(argv=[sys.argv[0]])
