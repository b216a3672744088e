#!/usr/bin/python3
"""x87lab verify (the i386 build) under the emulators this machine has: the
deviations they are known for (by hand checks) are the ones named, and
they explain nearly every failure. An emulator that is missing skips; one
that no longer shows a deviation (a newer version fixed it) fails, saying
so.

Usage: verify_emulators_test.py X87LAB"""

import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

X87LAB = None

# What each emulator is known to do, as verify names it (qemu-i386 7.2,
# valgrind 3.19 --tool=none).
EMULATORS = {
    "qemu-i386": (["qemu-i386"], {
        "c1-never-set", "de-never-set", "trigonometry-in-double", "load-rounded", "operand-rounded",
        "double-rounding-53", "quotient-bits-missing", "fldcw-reserved-kept", "unmasked-never-fault",
        "fcomi-flags-unchanged", "c1-kept", "empty-read-as-held", "full-stack-overwritten"}),
    "valgrind": (["valgrind", "--tool=none", "--quiet"], {
        "results-in-doubles", "precision-ignored", "double-rounding-53", "double-rounding-64", "denormals-flushed",
        "rounding-mode-ignored", "trigonometry-in-double", "nan-payload-lost",
        "unmasked-never-fault", "c1-never-set", "pe-never-set", "ue-never-set", "oe-never-set", "ze-never-set",
        "de-never-set", "ie-never-set", "sf-never-set", "es-never-set", "b-never-set", "tags-valid", "c1-kept",
        "empty-read-as-held", "stack-fault-default-nan"}),
}


def run(command, *arguments):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "verify.json")
        result = subprocess.run(command + [X87LAB, "verify", "--quiet", "--skip", "kernels", "--json", path]
                                + list(arguments), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        with open(path) as stream:
            return result, json.load(stream)


class Emulators(unittest.TestCase):
    def check(self, name):
        command, known = EMULATORS[name]
        if not shutil.which(command[0]):
            self.skipTest(name + " is not installed")
        result, results = run(command)
        self.assertEqual(result.returncode, 1)
        failed = [c for c in results["checks"] if c["status"] == "fail"]
        unexplained = [c for c in failed if not c["deviations"]]
        found = {d["name"] for d in results["deviations"]}
        self.assertFalse(known - found, "%s no longer shows these deviations (a newer version fixed them?): %s"
                         % (name, ", ".join(sorted(known - found))))
        self.assertFalse(found - known, "%s now shows deviations not known of it (a newer version, or a "
                         "deviation named for another's failures): %s" % (name, ", ".join(sorted(found - known))))
        self.assertGreaterEqual(len(failed) - len(unexplained), 0.95 * len(failed),
                                "%s: %d of %d failures unexplained" % (name, len(unexplained), len(failed)))
        # Each deviation's count is the failures that name it.
        for deviation in results["deviations"]:
            self.assertEqual(deviation["count"], sum(deviation["name"] in c["deviations"] for c in failed))
        # Its record judged natively (--judge): the same verdicts and deviations.
        with tempfile.TemporaryDirectory() as folder:
            recorded, judged_path = os.path.join(folder, "emulated.json"), os.path.join(folder, "judged.json")
            with open(recorded, "w") as stream:
                json.dump(results, stream)
            judging = subprocess.run([X87LAB, "verify", "--quiet", "--skip", "kernels", "--judge", recorded,
                                      "--json", judged_path], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            self.assertEqual(judging.returncode, result.returncode, judging.stderr)
            with open(judged_path) as stream:
                judged = json.load(stream)
        self.assertEqual([(c["name"], c["status"], c.get("deviations")) for c in judged["checks"]],
                         [(c["name"], c["status"], c.get("deviations")) for c in results["checks"]])
        # The example's operation is printed in decimal by the x87 that ran
        # it: under valgrind, through doubles.
        for deviations in (judged["deviations"], results["deviations"]):
            for deviation in deviations:
                del deviation["example"]["operation"]
        self.assertEqual(judged["deviations"], results["deviations"])
        self.assertEqual(judged["summary"], results["summary"])
        text = result.stdout.decode()
        # Unexplained failures first, at most 20; the explained count last.
        self.assertEqual(len(re.findall(r"(?m)^FAIL ", text)), min(20, len(unexplained)))
        if unexplained:
            self.assertLess(text.index("FAIL "), text.index("\ngroup "))
        self.assertEqual(text.splitlines()[-1], "explained: %d of the %d failures by the deviations above"
                         % (len(failed) - len(unexplained), len(failed)))
        for deviation in results["deviations"]:
            self.assertRegex(text, r"(?m)^  %s: %d failures? " % (re.escape(deviation["name"]), deviation["count"]))
        return command, unexplained

    def test_qemu(self):
        command, unexplained = self.check("qemu-i386")
        # --all: every unexplained failure printed.
        result, results = run(command, "--all")
        text = result.stdout.decode()
        self.assertEqual(len(re.findall(r"(?m)^FAIL ", text)), len(unexplained))
        # Explained failures in full under their deviation, each header one --filter takes.
        explained = [c for c in results["checks"] if c["status"] == "fail" and c["deviations"]]
        headers = re.findall(r"(?m)^      FAIL (.*)$", text)
        self.assertEqual(set(headers), {c["group"] + "/" + c["name"] for c in explained})
        # Every header, pasted into --filter (natively: the table is the same), selects its case alone.
        unexplained_headers = re.findall(r"(?m)^FAIL (.*)$", text)
        self.assertEqual(set(unexplained_headers), {c["group"] + "/" + c["name"] for c in unexplained})

        def listed(header):
            return subprocess.run([X87LAB, "verify", "--list", "--filter", header],
                                  stdout=subprocess.PIPE).stdout.decode().splitlines()
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            for header, names in zip(headers + unexplained_headers, pool.map(listed, headers + unexplained_headers)):
                self.assertEqual(names, [header])

    def test_valgrind(self):
        self.check("valgrind")


if __name__ == "__main__":
    X87LAB = sys.argv.pop(1)
    unittest.main(verbosity=2)
