#!/usr/bin/python3
"""verify's expectations against what an Intel (family 6, model 167; its
records in tests/fixtures/hardware, not x87lab's output) did with the
same operands and states:

- the prepared group (condition codes, flags and SF set before the
  instruction): a record of every exported case run from FNINIT's zeros,
  with C0-C3 set, and with C0-C3, the six flags and SF set; each prepared
  case's expected status, under its mask, is what the processor left;
- the operand-classes group: a record of each form given each operand
  class, ST(0) or ST(1) emptied; each case's results, status under its
  mask, tags and EFLAGS are what the processor left;
- the 16-bit environment and save forms: the layouts the state group's
  cases expect are those the processor wrote.

Usage: verify_intel_records_test.py X87LAB [LAUNCHER...]"""

import json
import lzma
import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
RECORDS = os.path.join(HERE, "fixtures", "hardware", "intel-xeon-6-167-1-%s.json.xz")
RUNS = {"4700": "c0-c3", "477f": "c0-c3+flags+sf"}
C1 = 0x0200


def exported(group):
    result = subprocess.run(LAUNCHER + [X87LAB, "verify", "--group", group, "--export", "-"], capture_output=True,
                            text=True, timeout=600)
    # 1: the cases exported, some failed on this x87 (judged elsewhere).
    assert result.returncode in (0, 1), result.stderr
    return json.loads(result.stdout)["cases"]


def entries(record):
    with lzma.open(RECORDS % record, "rt") as stream:
        return json.load(stream)["entries"]


def original(case):
    """The name of the case a prepared one repeats."""
    name = case["name"]
    if name.endswith(")"):  # the same text in two groups: the group added
        name = name[:name.rindex(" (")]
    return name[:name.rindex(", C0-C3")]


class Prepared(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cases = exported("prepared")
        cls.record = {(e["name"], e["control_word"], e["a"], e["b"]): e for e in entries("prepared-state")}

    def test_every_state_is_prepared(self):
        self.assertGreater(len(self.cases), 0)
        self.assertEqual({case["status_before"] for case in self.cases}, set(RUNS))

    def test_expectations_hold_on_the_intel_record(self):
        wrong, missing, found = [], [], 0
        for case in self.cases:
            key = (original(case), case["control_word"], case["a"]["hex"], case["b"]["hex"])
            entry = self.record.get(key)
            if entry is None:
                missing.append(case["name"])
                continue
            found += 1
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
        # The record holds the cases of its day; those added since (the
        # forms' overflow and underflow, the operand classes) are not in
        # it, the others are.
        self.assertGreater(found, len(missing), missing)
        self.assertEqual(wrong, [])


# The record's names of the register forms verify names by mnemonic.
ASSEMBLER = {**{op: op + " st(0), st(1)" for op in ("fadd", "fsub", "fsubr", "fmul", "fdiv", "fdivr")},
             "faddp": "faddp st(1), st(0)"}


TOP = 0x3800
QUARTER = "3ffd8000000000000000"


def logical_tag(word, top):
    """ST(0)'s tag in a tag word (hex)."""
    return int(word, 16) >> 2 * top & 3


def operands_key(places):
    return tuple(sorted(places))


class OperandClasses(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cases = exported("operand-classes")
        cls.record = {}
        cls.recorded = set()
        for e in entries("operand-classes"):
            cls.recorded.add(e["instruction"])
            places = [(o["place"].rstrip("i"), o["hex"]) for o in e["operands"]]  # m16i: an integer
            cls.record[(e["instruction"], e["control_word"], operands_key(places))] = e

    def test_expectations_hold_on_the_intel_record(self):
        wrong, missing = [], []
        for case in self.cases:
            freed = case["free_before"].split()
            places = [(o["place"], None if o["place"] in freed else o["hex"]) for o in case["operands"]]
            instruction = ASSEMBLER.get(case["instruction"], case["instruction"])
            # Loads onto a full stack are not in it (its prepared-state
            # record has two, FLDPI and FLD m32, judged above), nor FXCH;
            # it gives FYL2XP1 an x of 1.5, outside its domain (verify 0.25).
            if case["pushes_before"] or instruction not in self.recorded or QUARTER in case["operands"][0]["hex"]:
                continue
            entry = self.record.get((instruction, case["control_word"], operands_key(places)))
            # The copies' record lists the one operand they read.
            for place in places if entry is None else ():
                entry = entry or self.record.get((instruction, case["control_word"], operands_key([place])))
            if entry is None:
                missing.append(case["name"])
                continue
            after, expected = entry["after"], case["expected"]
            differs = []
            mask = int(expected["status_mask"], 16)
            # The record loads ST(1) only for the forms that read it (FSQRT,
            # FTST do not): then only TOP and ST(1)'s tag differ.
            top = int(expected["status"], 16) >> 11 & 7
            if after["top"] != top:
                mask &= ~TOP
            if (int(after["sw"], 16) ^ int(expected["status"], 16)) & mask:
                differs.append("status %s, expected %s/%04x" % (after["sw"], expected["status"], mask))
            tags = (after["tw"], expected["tags"])
            fewer = after["top"] != top
            if fewer:
                tags = (logical_tag(after["tw"], after["top"]), logical_tag(expected["tags"], top))
            # A pop leaves the record's stack empty where verify's has B.
            emptied_there = fewer and tags[0] == 3
            if tags[0] != tags[1] and not emptied_there:
                differs.append("tags %s, expected %s" % tags)
            for index, key in enumerate(("st0", "st1")):
                # The record reads an emptied ST(0) as it is held, verify
                # stores it (the indefinite); ST(1) is another register
                # where the record loaded fewer.
                if key == "st0" and ("st(0)" in freed or emptied_there) or key == "st1" and fewer:
                    continue
                # FST m32/m64's routine loads back what it stored; the
                # record reads the register (the stored bytes are judged).
                if instruction in ("fst m32", "fst m64"):
                    continue
                if key in expected and after["st"][index] != expected[key]["hex"]:
                    differs.append("%s %s, expected %s" % (key, after["st"][index], expected[key]["hex"]))
            if "stored" in expected and entry.get("stored") != expected["stored"]:
                differs.append("stored %s, expected %s" % (entry.get("stored"), expected["stored"]))
            if "eflags" in expected and (int(after["eflags"], 16) ^ int(expected["eflags"], 16)) & int(
                    expected["eflags_mask"], 16):
                differs.append("eflags %s, expected %s" % (after["eflags"], expected["eflags"]))
            if differs:
                wrong.append("%s: %s" % (case["name"], "; ".join(differs)))
        self.assertEqual(missing, [])
        self.assertEqual(wrong, [])


class ComputingModel(unittest.TestCase):
    """The model of the transcendental, remainder, scaling, extracting and
    rounding instructions against every entry of the operand-classes
    record for them (each class in each place, the NaN pairs and the
    mixed pairs: more than the cases verify generates): the results, and
    the status bits the makers define. An approximation's result must be
    the nearest, as the Intel's is; its C1, and PE of an exact one, are
    not judged; a partial remainder is judged by its status."""

    def test_the_model_gives_what_the_intel_did(self):
        sys.path.insert(0, os.path.join(HERE, "..", "src", "lab", "verify"))
        import verify_cases as g
        import verify_classes as classes
        ops = {op.lower(): op for op in classes.ONE_OPERAND + classes.TWO_OPERANDS}
        wrong, judged = [], 0
        for e in entries("operand-classes"):
            op = ops.get(e["instruction"])
            if op is None or e["control_word"] != "037f":
                continue
            values = {o["place"]: o["hex"] for o in e["operands"]}
            if None in values.values():  # an empty register: the routine's case, judged above
                continue
            ext = lambda h: g.Ext(int(h[:4], 16), int(h[4:], 16))
            a, b = ext(values["st(0)"]), ext(values.get("st(1)", "3fffc000000000000000"))
            # Outside their domains the makers leave F2XM1 and FYL2XP1 undefined.
            inside = g.is_nan(a) or g.is_unsupported(a) or not g.is_inf(a) and abs(a.value()) < {
                "F2xm1": 1.01, "Fyl2xp1": 0.29}.get(op, 2 ** 63)
            if not inside:
                continue
            model = classes.model_computing(op, a, b)
            after = e["after"]
            status = int(after["sw"], 16)
            mask = g.compared_bits(op, model["flags"]) & 0x47FF
            if "residuals" in model:
                mask &= ~g.C1 & ~(0 if model["flags"] & g.PE else g.PE)
            got = [after["st"][0], after["st"][1]][:len(model["results"])]
            want = [None if r is None else r.hex() for r in model["results"]]
            if want[0] is None:  # the processor's partial remainder
                got, want = got[1:], want[1:]
            judged += 1
            if got != want or (status ^ model["flags"]) & mask:
                wrong.append("%s %s: expected %s %04x/%04x, the Intel gave %s %04x" % (
                    e["instruction"], " ".join("%s=%s" % (o["place"], o["class"]) for o in e["operands"]), want,
                    model["flags"] & mask, mask, got, status & mask))
        self.assertGreater(judged, 500)
        self.assertEqual(wrong, [])


class Environment16(unittest.TestCase):
    """The layouts the state group's 16-bit cases expect (control, status
    and tag words at bytes 0, 2, 4; 14 and 94 bytes written, FNSAVE's
    registers from byte 14, ten bytes each), in the Intel's record of the
    prefixed FNSTENV and FNSAVE, in 32- and 64-bit code."""

    def test_the_record_has_the_layouts_expected(self):
        seen = 0
        for e in entries("env16"):
            size = {"fnstenv16": 14, "fnsave16": 94}.get(e["name"])
            if size is None:
                continue
            seen += 1
            area, before = bytes.fromhex(e["area"]["after_fill_a5"]), e["before"]
            words = [int.from_bytes(area[place:place + 2], "little") for place in (0, 2, 4)]
            self.assertEqual(words, [int(before[key], 16) for key in ("cw", "sw", "tw")], e["mode"])
            self.assertEqual(area[size:size + 2], b"\xa5\xa5", e["name"] + " " + e["mode"])
            self.assertNotEqual(area[size - 2:size], b"\xa5\xa5")
            for index in range(8 if size == 94 else 0):
                register = area[14 + 10 * index:24 + 10 * index][::-1].hex()
                self.assertEqual(register, before["phys"][(before["top"] + index) & 7], e["mode"])
        self.assertEqual(seen, 4)


if __name__ == "__main__":
    X87LAB, LAUNCHER = sys.argv[1], sys.argv[2:]
    unittest.main(argv=sys.argv[:1])
