#!/usr/bin/python3
"""Each deviation an x87 emulation is known for, or could have, applied to
verify's model or to its expectations: some generated case must then be
judged failing. A deviation that no case notices is a hole in the cases."""

import contextlib
import os
import sys
import unittest
from fractions import Fraction
from unittest import mock

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "lab", "verify"))
import gmpy2  # noqa: E402
import verify_cases as g  # noqa: E402
import verify_table  # noqa: E402
import verify_transfer as t  # noqa: E402
import verify_compare as c  # noqa: E402
import verify_trigonometric  # noqa: E402

ROUND = g.round_flags
TRANSCENDENTAL = g.transcendental


def register(normal):
    return normal == g.SMALLEST_NORMAL_EXPONENT


def precision_ignored(fn, precision, rc, normal=g.SMALLEST_NORMAL_EXPONENT, emax=16384):
    return ROUND(fn, 64 if register(normal) else precision, rc, normal, emax)


def in_doubles(fn, precision, rc, normal=g.SMALLEST_NORMAL_EXPONENT, emax=16384):
    return ROUND(fn, min(precision, 53) if register(normal) else precision, rc, normal, emax)


def rounded_twice(fn, precision, rc, normal=g.SMALLEST_NORMAL_EXPONENT, emax=16384):
    if not register(normal) or precision == 64:
        return ROUND(fn, precision, rc, normal, emax)
    first = ROUND(fn, 64, rc)[0]
    if first.se & 0x7FFF == 0x7FFF:
        return ROUND(fn, precision, rc, normal, emax)
    value = first.value()
    return ROUND(lambda: +value, precision, rc, normal, emax)


def flushed(fn, precision, rc, normal=g.SMALLEST_NORMAL_EXPONENT, emax=16384):
    result, flags = ROUND(fn, precision, rc, normal, emax)
    if g.is_denormal(result):
        result = g.Ext(result.se & 0x8000, 0)
    return result, flags


def nearest_mode_only(fn, precision, rc, normal=g.SMALLEST_NORMAL_EXPONENT, emax=16384):
    return ROUND(fn, precision, "rn", normal, emax)


def argument_as_double(op, a, b, name, info):
    TRANSCENDENTAL(op, g.rounded(a.value(), 53), b, name, info)
    g.CASES[-1]["a"] = a


STORE_INTEGER = t.store_integer


def fist_to_nearest(a, rc, lowest, highest):
    return STORE_INTEGER(a, "rn", lowest, highest)


def fist_saturating(a, rc, lowest, highest):
    n, flags = STORE_INTEGER(a, rc, lowest, highest)
    if n is None and not g.is_nan(a):
        n = highest if not a.se & 0x8000 else lowest
    return n, flags


def operands_of(reversed_op, plain_op):
    table = dict(g.OPERATIONS)
    table[reversed_op] = g.OPERATIONS[plain_op]
    return mock.patch.object(g, "OPERATIONS", table)


def operand_denormal_unnoticed(kind, bits, pc, rc):
    return c.memory_operand(kind, bits)[0], False


def forms_of(table, changes):
    return mock.patch.object(c, table, {**getattr(c, table), **changes})


# Deviations of the model: the cases generated again with it.
MODEL = {
    "precision control ignored": lambda: mock.patch.object(g, "round_flags", precision_ignored),
    "results rounded to 53 bits": lambda: mock.patch.object(g, "round_flags", in_doubles),
    "double rounding through 64 bits": lambda: mock.patch.object(g, "round_flags", rounded_twice),
    "denormal results flushed to zero": lambda: mock.patch.object(g, "round_flags", flushed),
    "rounding mode dropped": lambda: mock.patch.object(g, "round_flags", nearest_mode_only),
    "fsubr with fsub's operand order": lambda: operands_of("Fsubr", "Fsub"),
    "fdivr with fdiv's operand order": lambda: operands_of("Fdivr", "Fdiv"),
    "sin returning cos": lambda: mock.patch.object(gmpy2, "sin", gmpy2.cos),
    "transcendental argument read as a double": lambda: mock.patch.object(g, "transcendental", argument_as_double),
    "fist ignoring the rounding mode": lambda: mock.patch.object(t, "store_integer", fist_to_nearest),
    "out-of-range fist saturating instead of the indefinite": lambda: mock.patch.object(t, "store_integer",
                                                                                          fist_saturating),
    "fisttp rounding by the mode": lambda: mock.patch.object(t, "truncating_mode", lambda rc: rc),
    "bcd indefinite as the integer one": lambda: mock.patch.object(t, "BCD_INDEFINITE", bytes(9) + b"\x80"),
    "fcmovu moving on ZF": lambda: mock.patch.dict(t.CONDITIONS, Fcmovu=lambda f: bool(f & 0x40)),
    "fcmovnbe taken as fcmovnb": lambda: mock.patch.dict(t.CONDITIONS, Fcmovnbe=t.CONDITIONS["Fcmovnb"]),
    "memory operand rounded to the precision first": lambda: g.following({"operand_rounded": True}),
    "a memory operand's denormal raising no DE": lambda: mock.patch.object(c, "read_operand",
                                                                          operand_denormal_unnoticed),
    "fsub st(1), st(0) computing st(0) - st(1)": lambda: forms_of("ST1_FORMS", {"FsubSt1": "Fsub"}),
    "fdivrp computing st(1) / st(0)": lambda: forms_of("POP_FORMS", {"Fdivrp": "Fdivr"}),
    "fsubr m64 with fsub's operand order": lambda: forms_of("MEMORY_FORMS", {"FsubrM64": ("Fsub", "m64")}),
    "fidivr m16 with fidiv's operand order": lambda: forms_of("MEMORY_FORMS", {"FidivrM16": ("Fdiv", "i16")}),
    "fucom raising IE on a QNaN": lambda: mock.patch.object(c, "raises_on_quiet", lambda op: True),
    "fcom raising no IE on a QNaN": lambda: mock.patch.object(c, "raises_on_quiet", lambda op: False),
    "fcomi leaving PF unset on unordered": lambda: mock.patch.object(
        c, "EFLAGS", {**c.EFLAGS, "unordered": g.ZF | g.CF}),
    "compares with less and greater swapped": lambda: mock.patch.object(
        c, "CONDITION", {**c.CONDITION, "less": 0, "greater": g.C0}),
    "fxam ignoring the sign": lambda: mock.patch.object(c, "fxam_sign", lambda e: 0),
    "unsupported encodings taken as numbers": lambda: mock.patch.object(g, "is_unsupported", lambda e: False),
    "trigonometric reduction not the hardware's": lambda: mock.patch.object(verify_trigonometric, "reduced", lambda x: x),
}


def without(bits, ops=None):
    def apply(c):
        if ops is None or c["op"] in ops:
            c["status"] &= ~bits
    return apply


def fld_rounded_to_precision(c):
    if c["op"] == "FldM64":
        c["expected"] = g.rounded(c["expected"].value(), {0x000: 24, 0x200: 53, 0x300: 64}[c["cw"] & 0x300])


def top_not_moved(c):
    c["status"] = c["status"] & ~0x3800 | 6 << 11


def tags_always_valid(c):
    c["tags"] = sum((0 if c["tags"] >> place & 3 != 3 else 3) << place for place in range(0, 16, 2))


def eflags_left_alone(c):
    # OF, SF, AF entered set where cleared is expected (the routine's preset).
    c["flags"] |= c["flags_mask"] & (g.OF | g.SIGN_FLAG | g.AF)


def compare_c1_left_set(case):
    if case["op"] in c.REGISTER_COMPARES or case["op"] in c.MEMORY_COMPARES or case["op"] == "Ftst":
        case["status"] |= g.C1


def of(ops, change):
    def apply(c):
        if c["op"] in ops:
            change(c)
    return apply


def first_full_emptied(c):
    for place in range(0, 16, 2):
        if c["tags"] >> place & 3 != 3:
            c["tags"] |= 3 << place
            return


def loaded_tag_word_kept(c):
    c["tags"] = c["a"].m >> 32 & 0xFFFF


def result2(se, m=None):
    def change(c):
        c["expected2"] = g.Ext(se, c["expected2"].m if m is None else m)
    return change


def faulting(change):
    def apply(c):
        if c["group"] == "unmasked" and c["expected2"].se == 1:
            change(c)
    return apply


def overflow_masked(c):
    if c["group"] == "unmasked" and c["expected2"].m == 3:
        c["expected"] = g.Ext(c["expected"].se & 0x8000 | 0x7FFF, 1 << 63)


def abridged_as_full_low_byte(c):
    c["expected"] = g.Ext(0, c["expected"].m & ~(0xFF << 32) | (c["tags"] & 0xFF) << 32)


def control_word_as_written(c):
    c["expected"] = g.Ext(0, c["cw"])


def snan_not_quieted(c):
    if c["op"] == "ExcFldM32" and c["status"] & g.IE:
        c["expected"] = g.Ext(c["expected"].se, c["expected"].m & ~(1 << 62))


def masked_response(c):
    if c["group"] == "unmasked" and c["expected2"].se == 1 and c["expected2"].m in (1, 2):
        c["expected"] = g.INDEFINITE if c["expected2"].m == 1 else g.Ext(0x7FFF, 1 << 63)


def not_tagged_empty(c):
    c["tags"] = 0x0FFF


# Deviations of what the x87 reports: applied to the expectations.
REPORTED = {
    "PE never set": without(g.PE),
    "UE never set": without(g.UE),
    "OE never set": without(g.OE),
    "DE never set": without(g.DE),
    "ZE never set": without(g.ZE),
    "IE never set": without(g.IE),
    "C1 never set": without(g.C1),
    "SF never set": without(g.SF),
    "C2 never set for an argument out of range": without(g.C2, ("Fsin", "Fcos", "Fsincos", "Fptan")),
    "fprem status bits zeroed": without(g.C0 | g.C1 | g.C2 | g.C3, ("Fprem", "Fprem1")),
    "fld m64 rounded to the precision field": fld_rounded_to_precision,
    "TOP not moved by a push or pop": top_not_moved,
    "zeros and specials tagged valid": tags_always_valid,
    "fst m32 not setting C1": without(g.C1, ("FstM32", "FstpM32")),
    "fld m32/m64 of an SNaN without IE": without(g.IE, ("FldM32", "FldM64")),
    "fld m32/m64 of a denormal without DE": without(g.DE, ("FldM32", "FldM64")),
    "fbstp rounding without C1": without(g.C1, ("Fbstp",)),
    "fst m64 without UE": without(g.UE, ("FstM64", "FstpM64")),
    "fxch from an empty register without SF": without(g.SF, ("FxchEmpty",)),
    "fcomi leaving OF, SF, AF as they were": eflags_left_alone,
    "compares leaving C1 set": compare_c1_left_set,
    "ZF never set by fcomi": lambda c: c.update(flags=c["flags"] & ~g.ZF),
    "frstor losing a register's tag": of(("Frstor",), first_full_emptied),
    "fxrstor losing a register's tag": of(("Fxrstor",), first_full_emptied),
    "fnstenv's tag word as loaded, not rebuilt": of(("Fldenv",), loaded_tag_word_kept),
    "fninit leaving a tag": of(("Fninit",), not_tagged_empty),
    "fnclex leaving SF": of(("Fnclex", "FnclexStack"), lambda c: c.update(status=c["status"] | g.SF)),
    "ffree popping the stack": of(("FfreeSt1", "FfreeSt0"), lambda c: c.update(status=c["status"] + (1 << 11))),
    "fincstp freeing the register it leaves": of(("Fincstp",), first_full_emptied),
    "fldcw keeping the reserved bits": of(("Fldcw",), control_word_as_written),
    "fxsave storing the full tag word's low byte": of(("Fxsave",), abridged_as_full_low_byte),
    "a signalling NaN loaded from m32 not quieted": snan_not_quieted,
    "an unmasked exception raised at the instruction itself": faulting(result2(0)),
    "an unmasked exception never raised": faulting(result2(2, 0)),
    "an unmasked exception reported as another": faulting(lambda c: result2(1, c["expected2"].m % 3 + 1)(c)),
    "ES never set": without(0x0080),
    "B never set": without(0x8000),
    "unmasked overflow given the masked response": overflow_masked,
    "unmasked invalid or zero divide given the masked response": masked_response,
    "C1 left set where the instruction clears it": lambda c: c.update(status=c["status"] | c["status_before"] & g.C1),
    "a flag set before the instruction cleared by it": lambda c: c.update(status=c["status"] & ~c["status_before"]),
    "an empty register read as the value it holds": lambda c: c.update(c.get("held", {})),
    "a push onto a full stack overwriting a register": lambda c: c.update(c.get("overwritten", {})),
    "a stack fault answered with the default NaN": lambda c: c["status"] & g.SF and c.update(
        status=c["status"] & ~(g.IE | g.SF | g.C1),
        expected=g.Ext(0x7FFF, 0xC000000000000000) if c["expected"].se == 0xFFFF else c["expected"]),
    "fsin of a denormal read as a double, zero": of(("Fsin",), lambda c: g.is_denormal(c["a"]) and c.update(
        expected=g.Ext(c["a"].se & 0x8000, 0))),
    "the 16-bit environment stored in the 32-bit layout": of(("Fnstenv16",), lambda c: c.update(
        expected=g.Ext(0, c["expected"].m & 0xFFFF | 0xFFFF << 16 | (c["expected"].m >> 16 & 0xFFFF) << 32))),
    "the 16-bit save area's registers where the 32-bit layout has them": of(("Fnsave16",), lambda c: c.update(
        expected2=c["expected2"] and g.Ext(0, 0))),
}


def snapshot():
    return [dict(c) for c in verify_table.generate()]


def ulps_apart(x, y):
    """Whether x lies a whole ulp of y or more from y (patterns)."""
    if (x.se, x.m) == (y.se, y.m):
        return False
    if 0x7FFF in (x.se & 0x7FFF, y.se & 0x7FFF):
        return True
    ulp = Fraction(2) ** (max(y.se & 0x7FFF, 1) - g.BIAS - 63)
    return abs(Fraction(*x.value().as_integer_ratio()) - Fraction(*y.value().as_integer_ratio())) >= ulp


def judged_failing(expected, deviated):
    """verify's judgement, in short, of an x87 that gives what the deviated
    case expects."""
    if (expected["a"].se, expected["a"].m, expected["b"].se, expected["b"].m, expected["cw"]) != (
            deviated["a"].se, deviated["a"].m, deviated["b"].se, deviated["b"].m, deviated["cw"]):
        return False  # not the same case
    if (expected["status"] ^ deviated["status"]) & expected["mask"] or expected["tags"] != deviated["tags"]:
        return True
    if expected["stored"] != deviated["stored"]:
        return True
    if (expected["flags"] ^ deviated["flags"]) & expected["flags_mask"]:
        return True
    pairs = [(expected["expected"], deviated["expected"])]
    if expected["expected2"] and deviated["expected2"]:
        pairs.append((expected["expected2"], deviated["expected2"]))
    if expected["check"] == "exact":
        return any((e.se, e.m) != (d.se, d.m) for e, d in pairs)
    if expected["check"] == "ulp":
        return any(ulps_apart(d, e) for e, d in pairs)
    return False


class Deviations(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cases = snapshot()

    def caught(self, deviated):
        by_name = {(c["group"], c["name"]): c for c in deviated}
        return [c["name"] for c in self.cases if judged_failing(c, by_name.get((c["group"], c["name"]), c))]

    def test_each_model_deviation_fails_some_case(self):
        for name, patch in MODEL.items():
            with self.subTest(name), contextlib.ExitStack() as stack:
                stack.enter_context(patch())
                deviated = snapshot()
            self.assertTrue(self.caught(deviated), name)

    def test_each_reported_deviation_fails_some_case(self):
        for name, apply in REPORTED.items():
            with self.subTest(name):
                deviated = [dict(c) for c in self.cases]
                for c in deviated:
                    apply(c)
                self.assertTrue(self.caught(deviated), name)

    def test_the_model_as_it_is_fails_nothing(self):
        self.assertEqual(self.caught(snapshot()), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
