#!/usr/bin/python3
"""verify's prepared group (condition codes, flags and SF set before the
instruction) against what an Intel did from the same states: a record of
every exported case run natively from FNINIT's zeros, with C0-C3 set, and
with C0-C3, the six flags and SF set (tests/fixtures/hardware, family 6
model 167). Each prepared case's expected status, under its mask, must be
what that processor left.

Usage: verify_prepared_test.py X87LAB [LAUNCHER...]"""

import json
import lzma
import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
RECORD = os.path.join(HERE, "fixtures", "hardware", "intel-xeon-6-167-1-prepared-state.json.xz")
RUNS = {"4700": "c0-c3", "477f": "c0-c3+flags+sf"}
C1 = 0x0200


def original(case):
    """The name of the case a prepared one repeats."""
    name = case["name"]
    if name.endswith(")"):  # the same text in two groups: the group added
        name = name[:name.rindex(" (")]
    return name[:name.rindex(", C0-C3")]


class Prepared(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        result = subprocess.run(LAUNCHER + [X87LAB, "verify", "--group", "prepared", "--export", "-"],
                                capture_output=True, text=True, timeout=600)
        # 1: the cases exported, some failed on this x87 (judged elsewhere).
        assert result.returncode in (0, 1), result.stderr
        cls.cases = json.loads(result.stdout)["cases"]
        with lzma.open(RECORD, "rt") as stream:
            entries = json.load(stream)["entries"]
        cls.record = {(e["name"], e["control_word"], e["a"], e["b"]): e for e in entries}

    def test_every_state_is_prepared(self):
        self.assertGreater(len(self.cases), 0)
        self.assertEqual({case["status_before"] for case in self.cases}, set(RUNS))

    def test_expectations_hold_on_the_intel_record(self):
        wrong, missing = [], []
        for case in self.cases:
            key = (original(case), case["control_word"], case["a"]["hex"], case["b"]["hex"])
            entry = self.record.get(key)
            if entry is None:
                missing.append(case["name"])
                continue
            after = entry["runs"][RUNS[case["status_before"]]]["after"]
            status = after["sw"]
            if "env_after_fbstp" in after:  # the status before the FBLD
                image = bytes.fromhex(after["env_after_fbstp"])
                status = "%04x" % int.from_bytes(image[4:6], "little")
            expected = case["expected"]
            mask = int(expected["status_mask"], 16)
            # C1 following the result: judged where the result is the one given.
            if expected["c1_follows_result"] and after["st"][0] != expected.get("st0", {}).get("hex"):
                mask &= ~C1
            if (int(status, 16) ^ int(expected["status"], 16)) & mask:
                wrong.append("%s: expected %s/%04x, the Intel left %s" % (case["name"], expected["status"], mask,
                                                                           status))
        self.assertEqual(missing, [])
        self.assertEqual(wrong, [])


if __name__ == "__main__":
    X87LAB, LAUNCHER = sys.argv[1], sys.argv[2:]
    unittest.main(argv=sys.argv[:1])
