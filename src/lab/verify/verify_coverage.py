#!/usr/bin/python3
"""What verify's cases cover, per instruction form: each status bit the
makers define for it seen going to 1 from 0 and to 0 from 1 (a sticky
flag: staying 1), and each operand class met. Every hole is either filled
by a case or listed in HOLES with the reason it cannot occur (the makers'
manuals: Intel SDM vol. 2, "FPU Flags Affected" and "Floating-Point
Exceptions"; AMD APM vol. 5).

Reads verify's exported cases (x87lab verify --export FILE); prints the
matrix, and each hole neither filled nor listed, and each listed hole a
case now fills; exit 1 when there is either.

Usage: verify_coverage.py EXPORT"""

import json
import re
import sys

BITS = {"C0": 0x0100, "C1": 0x0200, "C2": 0x0400, "C3": 0x4000, "IE": 0x0001, "DE": 0x0002, "ZE": 0x0004,
        "OE": 0x0008, "UE": 0x0010, "PE": 0x0020, "SF": 0x0040}
CONDITIONS = ("C0", "C1", "C2", "C3")
CLASSES = ("zero", "denormal", "pseudo-denormal", "unnormal", "infinity", "QNaN", "SNaN", "pseudo-NaN", "empty")

# Instructions that load or clear the status word as a whole: their cases
# judge the word they leave, not bits they raise.
WHOLE_STATE = re.compile(r"^(fldcw|fldenv|fnstenv|fnsave|fxsave|fninit|fnclex|ffree|fincstp|fdecstp)")
# Sequences of the unmasked group: the instruction and the waiting one.
SEQUENCES = re.compile(r"; (fwait|fld1|fnclex)")


def form(instruction):
    """The instruction form a case's text names: a note in parentheses
    (what the set-up does) and the pushes before an exchange dropped."""
    text = re.sub(r" \((empty|stack full|st\(0\) freed)\)$", "", instruction)
    return {"fadd st(0), st(2)": "fadd", "fld1; fxch st(2)": "fxch st(2)", "fbstp m80bcd; fbld": "fbstp m80bcd"}.get(
        text, text)


def operand_class(operand):
    """The class of a floating-point operand's bits; None for an integer
    or BCD operand, or a normal number."""
    kind, digits = operand["type"], operand["hex"]
    if kind == "real80":
        se, m = int(digits[:4], 16), int(digits[4:], 16)
        exponent, integer, fraction = se & 0x7FFF, m >> 63, m & ((1 << 63) - 1)
        if exponent == 0:
            return "zero" if m == 0 else "pseudo-denormal" if integer else "denormal"
        if exponent == 0x7FFF:
            if not integer:
                return "pseudo-NaN" if fraction else "pseudo-infinity"
            return "infinity" if fraction == 0 else "QNaN" if fraction >> 62 else "SNaN"
        return None if integer else "unnormal"
    widths = {"real32": (8, 23), "real64": (11, 52)}
    if kind not in widths:
        return None
    exponent_bits, fraction_bits = widths[kind]
    bits = int(digits, 16)
    exponent, fraction = bits >> fraction_bits & ((1 << exponent_bits) - 1), bits & ((1 << fraction_bits) - 1)
    if exponent == 0:
        return "zero" if fraction == 0 else "denormal"
    if exponent == (1 << exponent_bits) - 1:
        return "infinity" if fraction == 0 else "QNaN" if fraction >> (fraction_bits - 1) else "SNaN"
    return None


def matrix(cases):
    """Per form: the cells a case fills ("IE 1": raised from 0, "C1 0":
    cleared from 1, "PE kept": left set; an operand class by name) and the
    cells its definition asks for."""
    rows = {}
    for case in cases:
        instruction = case["instruction"]
        if WHOLE_STATE.match(instruction) or SEQUENCES.search(instruction):
            continue
        row = rows.setdefault(form(instruction), {"filled": set(), "judged": set(), "reads": False})
        expected = case["expected"]
        mask, status = int(expected["status_mask"], 16), int(expected["status"], 16)
        if expected["c1_follows_result"]:
            mask &= ~BITS["C1"]
        before = int(case["status_before"], 16)
        for name, bit in BITS.items():
            if not mask & bit:
                continue
            row["judged"].add(name)
            if status & bit and not before & bit:
                row["filled"].add(name + " 1")
            elif not status & bit and before & bit:
                row["filled"].add(name + " 0")
            elif status & bit and before & bit:
                row["filled"].add(name + " kept")
        for operand in case["operands"]:
            if operand["type"].startswith("real"):
                row["reads"] = True
            found = operand_class(operand)
            if found:
                row["filled"].add(found)
        noted = instruction != form(instruction) and ("empty" in instruction or "freed" in instruction)
        if case["free_before"] or noted:
            row["filled"].add("empty")
    for row in rows.values():
        wanted = set()
        for name in row["judged"]:
            wanted |= {name + " 1", name + (" 0" if name in CONDITIONS else " kept")}
        if row["reads"]:
            wanted |= set(CLASSES)
        row["wanted"] = wanted
    return rows


def reasons(name, cell):
    """The reasons HOLES gives for a form's cell."""
    return [reason for forms, cells, reason in HOLES if re.fullmatch(forms, name) and cell in cells.split(", ")]


def holes(rows):
    """(form, cell) neither filled nor listed; (form, cell) listed but
    filled."""
    open_, stale = [], []
    for name, row in sorted(rows.items()):
        for cell in sorted(row["wanted"]):
            listed = reasons(name, cell)
            if cell not in row["filled"] and not listed:
                open_.append((name, cell))
            elif cell in row["filled"] and listed:
                stale.append((name, cell))
    return open_, stale


# (forms, a regular expression; cells, comma-separated; the reason). The
# exception lists are the Intel SDM's and the AMD APM's for each instruction.
ADD_SUB_MUL = r"f(add|sub|subr|mul)(p?( st\(1\), st\(0\))?| m32| m64)?|fi(add|sub|subr|mul) m(16|32)"
COMPARES = r"f(u?com(p|pp)?( st\(1\)| m32| m64)?|icomp?( m16| m32)|u?comip?( st\(0\), st\(1\))|tst)"
COPIES = r"fld m80|fld st\(1\)|fst st\(1\)|fstp st\(1\)|fstp m80|fxch st\([12]\)|fcmovn?(b|e|be|u)"
CONSTANTS = r"fld(1|z|pi|l2e|l2t|lg2|ln2)"
INTEGER_STORES = r"fistt?p? m(16|32|64)|fbstp m80bcd"
NO_VALUE = "pseudo-NaN, pseudo-denormal, unnormal"
HOLES = [
    (ADD_SUB_MUL, "ZE 1", "only a division divides by zero: no #Z among the exceptions of FADD, FSUB, FSUBR, FMUL"),
    ("fsqrt", "OE 1, UE 1, ZE 1", "the square root of an extended value is within its range: #IS #IA #D #P only"),
    (COMPARES, "C1 1", "a comparison sets C1 to 0, on a stack underflow too"),
    (COMPARES, "OE 1, UE 1, ZE 1, PE 1", "a comparison rounds and divides nothing: #IS #IA #D only"),
    (r"f(u)?comip?( st\(0\), st\(1\))|fcmovn?(b|e|be|u)", "C1 0",
     "C1 from a set C1: Intel's manual clears it, AMD's leaves it undefined, an Intel leaves it as it was"),
    (r"fcmovn?(b|e|be|u)", "C1 1", "FCMOVcc sets C1 only to 0 (a stack underflow)"),
    (r"fxch st\([12]\)|fisttp m(16|32|64)", "C1 1", "the instruction sets C1 to 0"),
    (r"fst st\(1\)|fstp st\(1\)|fstp m80", "C1 1",
     "C1 tells a rounding up, and a copy to 80 bits rounds nothing; 0 on a stack underflow"),
    (COPIES, "DE 1, ZE 1, OE 1, UE 1, PE 1",
     "80 bits copied unchanged: no arithmetic and no rounding, only the stack faults (#IS)"),
    ("fld m80", "DE 1", "FLD m80 reads no denormal as an operand: #D does not occur for m80"),
    (r"fld m(32|64|80)|fild m(16|32|64)|fbld m80bcd|" + CONSTANTS, "empty", "reads no register"),
    (r"fld m(32|64)", NO_VALUE, "an m32 or m64 operand cannot hold it"),
    (r"fld m(32|64)", "OE 1, UE 1, ZE 1, PE 1", "the extended format holds every single and double value exactly"),
    (CONSTANTS, "DE 1, ZE 1, OE 1, UE 1, PE 1",
     "a constant load reads no operand and is not flagged inexact: #IS is its only exception"),
    (r"fild m(16|32|64)", "DE 1, ZE 1, OE 1, UE 1, PE 1",
     "an integer of 64 bits at most converts exactly: #IS is its only exception"),
    ("fbld m80bcd", "DE 1, ZE 1, OE 1, UE 1, PE 1",
     "18 BCD digits convert exactly (invalid digits give an undefined value, no #IA): #IS only"),
    (r"fstp? m(32|64)", "DE 1, ZE 1", "a store raises neither: #IS #IA #U #O #P"),
    (INTEGER_STORES, "DE 1, ZE 1, OE 1, UE 1", "an integer or BCD store: #IS #IA #P only"),
    ("fxam", "IE 1, DE 1, ZE 1, OE 1, UE 1, PE 1, SF 1", "FXAM raises no exception, of an empty register neither"),
    (r"fsin|fcos|fsincos|fptan|fpatan|f2xm1", "ZE 1, OE 1", "#IS #IA #D #U #P only"),
    ("fyl2xp1", "ZE 1", "#IS #IA #D #O #U #P: log2(1 + x) has no pole in its domain"),
    (r"fprem1?", "ZE 1, OE 1, PE 1", "the partial remainder is exact and no larger than the dividend; a zero "
     "divisor is #IA"),
    ("frndint", "ZE 1, OE 1, UE 1", "#IS #IA #D #P only"),
    ("fscale", "ZE 1", "#IS #IA #D #U #O #P: no division"),
    ("fxtract", "OE 1, UE 1, PE 1", "the exponent and significand are exact: #IS #IA #Z #D only"),
    (r"fsin|fcos|fpatan|f2xm1|fyl2xp1", "C1 1",
     "C1 1 says the approximation was rounded up: judged against the result given, where it lies 1/2 ulp or more "
     "from the exact value; no case can fix it beforehand, as the instruction neither pushes nor overflows"),
    ("fcos", "UE 1", "cos x is never tiny: below 2^63 (beyond, C2 and no result) a 64-bit significand cannot lie "
     "within 2^-16382 of an odd multiple of pi/2, some 16,000 bits past its last"),
    (r"fprem1?", "UE 1", "the remainder is exact, and a masked underflow is flagged only where a tiny result is "
     "inexact"),
    ("f2xm1", "infinity", "outside -1 to +1 the result is undefined in both manuals"),
    ("fyl2xp1", "OE 1", "|log2(1 + x)| < 1/2 within the domain, |x| < 1 - sqrt(2)/2: the result is smaller than "
     "ST(1); outside it, undefined"),
]

def main():
    with open(sys.argv[1]) as stream:
        rows = matrix(json.load(stream)["cases"])
    cells = ["%s %s" % (name, to) for name in BITS for to in ("1", "0", "kept")] + list(CLASSES)
    for name, row in sorted(rows.items()):
        marks = []
        for cell in cells:
            if cell in row["filled"]:
                marks.append(cell)
            elif cell in row["wanted"]:
                marks.append(cell + (" (cannot)" if reasons(name, cell) else " (HOLE)"))
        print("%s: %s" % (name, ", ".join(marks)))
    open_, stale = holes(rows)
    for name, cell in open_:
        print("hole: %s: %s" % (name, cell))
    for name, cell in stale:
        print("listed but filled: %s: %s" % (name, cell))
    print("%d forms; %d holes open, %d listed but filled" % (len(rows), len(open_), len(stale)))
    return 1 if open_ or stale else 0


if __name__ == "__main__":
    sys.exit(main())
