#!/usr/bin/python3
"""verify's expectations against a reference of their own: exact rational
arithmetic (Python's fractions, no MPFR), rounded once as the x87 rounds,
the control word read afresh from each case. Every arithmetic (in every
operand form), load, store (floating, integer and BCD), FRNDINT and FSCALE
case is recomputed: result bits, the bytes a store writes, the judged status
bits (flags, C1, TOP) and the tag word."""

import math
import os
import re
import sys
import unittest
from fractions import Fraction

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "lab", "verify"))
import verify_cases as g  # noqa: E402
import verify_table  # noqa: E402

IE, DE, ZE, OE, UE, PE = 1, 2, 4, 8, 16, 32
ES, B = 0x0080, 0x8000
C1 = 0x200
INF = "inf"
PRECISION = {0: 24, 2: 53, 3: 64}
MODE = {0: "rn", 1: "rd", 2: "ru", 3: "rz"}


def decode(e):
    """(negative, class, value) of an 80-bit pattern."""
    negative, exponent = bool(e.se & 0x8000), e.se & 0x7FFF
    # Pseudo-NaN, pseudo-infinity, unnormal: formats the 387 and later reject.
    if exponent != 0 and not e.m >> 63:
        return negative, "unsupported", None
    if exponent == 0x7FFF:
        return negative, ("inf" if e.m == 1 << 63 else "nan"), None
    value = Fraction(e.m) * Fraction(2) ** (max(exponent, 1) - 16383 - 63)
    kind = "zero" if e.m == 0 else "denormal" if exponent == 0 else "normal"
    return negative, kind, value


def floor_log2(v):
    e = v.numerator.bit_length() - v.denominator.bit_length()
    if Fraction(2) ** e > v:
        e -= 1
    return e


def encode(negative, v):
    """The pattern of a value the format holds (v >= 0, or INF)."""
    sign = 0x8000 if negative else 0
    if v == INF:
        return sign | 0x7FFF, 1 << 63
    if v == 0:
        return sign, 0
    e = max(floor_log2(v), -16382)
    m = v / Fraction(2) ** (e - 63)
    assert m.denominator == 1 and m.numerator < 1 << 64
    return sign | (e + 16383 if m.numerator >> 63 else 0), m.numerator


def to_multiple(v, quantum, mode, negative):
    k = v / quantum
    low = math.floor(k)
    rest = k - low
    if mode == "rn":
        up = rest > Fraction(1, 2) or (rest == Fraction(1, 2) and low % 2 == 1)
    elif mode == "rz":
        up = False
    else:
        up = rest > 0 and (mode == "ru") != negative
    return (low + up) * quantum


def round_once(v, p, mode, negative, normal=-16382, emax=16384):
    """|value| v > 0 rounded to p bits: (magnitude or INF, flags)."""
    e = floor_log2(v)
    unbounded = to_multiple(v, Fraction(2) ** (e - p + 1), mode, negative)
    r = to_multiple(v, Fraction(2) ** (max(e, normal) - p + 1), mode, negative)
    flags = 0
    if unbounded >= Fraction(2) ** emax:
        toward_infinity = mode == "rn" or (mode == "ru") != negative and mode != "rz"
        return (INF, OE | PE | C1) if toward_infinity else ((2 ** p - 1) * Fraction(2) ** (emax - p), OE | PE)
    if r != v:
        flags |= PE | (C1 if r > v else 0)
        if unbounded < Fraction(2) ** normal:
            flags |= UE
    return r, flags


def sqrt_sticky(v, p):
    """A value that rounds at p bits (and compares with any of them) as sqrt(v) does."""
    k = 2 * p + 80 - floor_log2(v) // 2
    scaled = v * Fraction(2) ** (2 * k)
    root = math.isqrt(scaled.numerator // scaled.denominator)
    exact = Fraction(root) ** 2 == scaled
    return (2 * root + (0 if exact else 1)) / Fraction(2) ** (k + 1)


def finite_result(value, negative, p, mode, zero_negative):
    if value == 0:
        return encode(zero_negative, 0), 0
    r, flags = round_once(value, p, mode, negative)
    if r == 0:
        return encode(negative, 0), flags
    return encode(negative, r), flags


def invalid_or_nan(operands):
    """(pattern, flags) where an unsupported encoding or a NaN decides the
    result: the indefinite with IE; the quiet NaN of the larger
    significand, quieted, IE where one signals. None otherwise."""
    decoded = [decode(x) for x in operands]
    if any(d[1] == "unsupported" for d in decoded):
        return (0xFFFF, 0xC000000000000000), IE
    nans = [x for x, d in zip(operands, decoded) if d[1] == "nan"]
    if nans:
        signalling = [x for x in nans if not x.m >> 62 & 1]
        quiet = [x for x in nans if x.m >> 62 & 1]
        pick = max(quiet or nans, key=lambda x: x.m)
        return (pick.se, pick.m | 1 << 62), IE if signalling else 0
    return None


def arithmetic(case):
    """(pattern, flags) of an arithmetic routine by IEEE 754's rules."""
    op, a, b, cw = case["op"], case["a"], case["b"], case["cw"]
    p, mode = PRECISION[cw >> 8 & 3], MODE[cw >> 10 & 3]
    operands = [a] if op == "Fsqrt" else [a, b]
    decoded = [decode(x) for x in operands]
    given = invalid_or_nan(operands)
    if given:
        return given
    flags = DE if any(d[1] == "denormal" for d in decoded) else 0
    indefinite = (0xFFFF, 0xC000000000000000)
    (na, ka, va) = decoded[0]
    if op == "Fsqrt":
        if na and ka != "zero":
            return indefinite, IE
        if ka == "inf":
            return encode(False, INF), flags
        if ka == "zero":
            return encode(na, 0), flags
        result, rounding = finite_result(sqrt_sticky(va, p), False, p, mode, False)
        return result, flags | rounding
    (nb, kb, vb) = decoded[1]
    # x op y with x = ST(0) unless the form is reversed.
    reverse = op in ("Fsubr", "Fdivr", "Faddp")
    (nx, kx, vx), (ny, ky, vy) = ((nb, kb, vb), (na, ka, va)) if reverse else ((na, ka, va), (nb, kb, vb))
    kind = {"Fadd": "+", "Faddp": "+", "Fsub": "-", "Fsubr": "-", "Fmul": "*", "Fdiv": "/", "Fdivr": "/"}[op]
    if kind == "-":
        ny, kind = not ny, "+"
    if kind == "+":
        if kx == "inf" or ky == "inf":
            if kx == "inf" and ky == "inf" and nx != ny:
                return indefinite, IE
            return encode(nx if kx == "inf" else ny, INF), flags
        exact = (-vx if nx else vx) + (-vy if ny else vy)
        # An exact zero: two zeros of one sign keep it, else +0 (-0 rounding down).
        zero_negative = nx if (kx == ky == "zero" and nx == ny) else mode == "rd"
        result, rounding = finite_result(abs(exact), exact < 0, p, mode, zero_negative)
        return result, flags | rounding
    negative = nx != ny
    if kind == "*":
        if (kx == "inf" and ky == "zero") or (kx == "zero" and ky == "inf"):
            return indefinite, IE
        if "inf" in (kx, ky):
            return encode(negative, INF), flags
        result, rounding = finite_result(vx * vy, negative, p, mode, negative)
        return result, flags | rounding
    if (kx, ky) in (("inf", "inf"), ("zero", "zero")):
        return indefinite, IE
    if kx == "inf":
        return encode(negative, INF), flags
    if ky == "inf":
        return encode(negative, 0), flags
    if ky == "zero":  # a zero divide outranks a denormal operand
        return encode(negative, INF), ZE
    result, rounding = finite_result(vx / vy, negative, p, mode, negative)
    return result, flags | rounding


# The memory formats: significand bits, exponent bits, smallest normal exponent.
FLOATS = {32: (24, 8, -126), 64: (53, 11, -1022)}


def float_bytes(negative, kind, magnitude, width, nan_significand=0):
    """The m32/m64 bytes of a value the format holds (a NaN: the 80-bit
    significand's top fraction bits)."""
    p, exponent_bits, normal = FLOATS[width]
    ones = (1 << exponent_bits) - 1
    if kind == "nan":
        fields = ones << (p - 1) | (nan_significand >> (64 - p)) & ((1 << (p - 1)) - 1)
    elif magnitude == INF:
        fields = ones << (p - 1)
    elif magnitude == 0:
        fields = 0
    else:
        e = floor_log2(magnitude)
        if e >= normal:
            m = magnitude / Fraction(2) ** (e - p + 1)
            fields = (e - normal + 1) << (p - 1) | m.numerator - (1 << (p - 1))
        else:
            m = magnitude / Fraction(2) ** (normal - p + 1)
            fields = m.numerator
        assert m.denominator == 1
    return ((negative << (width - 1)) | fields).to_bytes(width // 8, "little")


def float_store(case, width):
    """FST/FSTP m32/m64: the bytes, the value read back, the flags."""
    a = case["a"]
    negative, kind, v = decode(a)
    mode = MODE[case["cw"] >> 10 & 3]
    p, _, normal = FLOATS[width]
    if kind == "unsupported":  # invalid: the format's indefinite
        indefinite = 0xC000000000000000
        return float_bytes(True, "nan", None, width, indefinite), (0xFFFF, indefinite), IE
    if kind == "nan":
        data = float_bytes(negative, kind, None, width, a.m | 1 << 62)
        return data, (a.se | 0x7FFF, a.m & ~((1 << (64 - p)) - 1) | 1 << 62), 0 if a.m >> 62 & 1 else IE
    if kind in ("inf", "zero"):
        return float_bytes(negative, kind, v if kind == "zero" else INF, width), (a.se, a.m), 0
    r, flags = round_once(v, p, mode, negative, normal, -normal + 2)
    return float_bytes(negative, kind, r, width), encode(negative, r), flags


def float_load(case, width):
    """FLD m32/m64 of A's low bytes: the pattern and the flags."""
    p, exponent_bits, normal = FLOATS[width]
    bits = case["a"].m & ((1 << width) - 1)
    negative, exponent = bool(bits >> (width - 1)), bits >> (p - 1) & ((1 << exponent_bits) - 1)
    fraction = bits & ((1 << (p - 1)) - 1)
    if exponent == (1 << exponent_bits) - 1:
        if fraction == 0:
            return encode(negative, INF), 0
        significand = 3 << 62 | fraction << (64 - p)
        return ((0x8000 if negative else 0) | 0x7FFF, significand), 0 if fraction >> (p - 2) else IE
    v = Fraction(fraction + (1 << (p - 1) if exponent else 0)) * Fraction(2) ** (max(exponent, 1) + normal - p)
    return encode(negative, v), DE if exponent == 0 and fraction else 0


def integer_store(case, bits, truncating=False, bcd=False):
    """FIST/FISTP/FISTTP/FBSTP: the bytes and the flags."""
    negative, kind, v = decode(case["a"])
    mode = "rz" if truncating else MODE[case["cw"] >> 10 & 3]
    limit = 10 ** 18 if bcd else 2 ** (bits - 1)
    n, flags = None, IE
    if kind not in ("nan", "inf", "unsupported"):
        r = to_multiple(v, Fraction(1), mode, negative)
        n = -r if negative else r
        flags = (PE | (C1 if r > v else 0)) if r != v else 0
        if not -limit <= n < limit or (bcd and n == -limit):
            n, flags = None, IE
    if bcd:
        if n is None:
            return bytes(7) + bytes([0xC0, 0xFF, 0xFF]), flags
        digits = "%018d" % abs(n)
        packed = bytes(int(digits[16 - 2 * i: 18 - 2 * i], 16) for i in range(9))
        return packed + bytes([0x80 if negative else 0]), flags
    n = -limit if n is None else int(n)
    return n.to_bytes(bits // 8, "little", signed=True), flags


def bcd_load(case):
    data = case["a"].m.to_bytes(8, "little") + case["a"].se.to_bytes(2, "little")
    n = int("".join("%02x" % data[i] for i in reversed(range(9))))
    return encode(bool(data[9] & 0x80), Fraction(n)), 0


def store(case, width):
    data, reloaded, flags = float_store(case, width)
    return reloaded, flags, data


def popping(store_bytes):
    """A store that pops: B is left on top."""
    def reference(case):
        data, flags = store_bytes(case)
        return (case["b"].se, case["b"].m), flags, data
    return reference


def keeping(store_bytes):
    def reference(case):
        data, flags = store_bytes(case)
        return (case["a"].se, case["a"].m), flags, data
    return reference


def m80_bytes(case):
    return case["a"].m.to_bytes(8, "little") + case["a"].se.to_bytes(2, "little"), 0


def load_double(case):
    return float_load(case, 64)


def load_integer(case, bits=64):
    n = case["a"].m & ((1 << bits) - 1)
    n -= 1 << bits if n >> (bits - 1) else 0
    return encode(n < 0, Fraction(abs(n))), 0


def frndint(case):
    given = invalid_or_nan([case["a"]])
    if given:
        return given
    negative, kind, v = decode(case["a"])
    if kind == "inf":
        return (case["a"].se, case["a"].m), 0
    mode = MODE[case["cw"] >> 10 & 3]
    r = to_multiple(v, Fraction(1), mode, negative)
    flags = (PE | (C1 if r > v else 0)) if r != v else 0
    return encode(negative, r), flags | (DE if kind == "denormal" else 0)


def fscale(case):
    """ST(0) x 2^trunc(ST(1)); by an infinite scale a zero or an infinity
    (0 x inf and inf x 0 invalid)."""
    given = invalid_or_nan([case["a"], case["b"]])
    if given:
        return given
    negative, kind, v = decode(case["a"])
    scale_negative, scale_kind, scale = decode(case["b"])
    denormal = DE if "denormal" in (kind, scale_kind) else 0
    if scale_kind == "inf":
        if kind == "zero" and not scale_negative or kind == "inf" and scale_negative:
            return (0xFFFF, 0xC000000000000000), IE
        return encode(negative, 0 if scale_negative else INF), denormal
    if kind == "inf":
        return encode(negative, INF), denormal
    mode = MODE[case["cw"] >> 10 & 3]
    n = math.floor(scale) * (-1 if scale_negative else 1)
    if v == 0:
        return encode(negative, 0), denormal
    r, flags = round_once(v * Fraction(2) ** n, 64, mode, negative)
    return encode(negative, r), flags | denormal


def memory_pattern(kind, bits):
    """(pattern, denormal in its own format) of a memory operand."""
    if kind in ("i16", "i32"):
        width = int(kind[1:])
        n = bits - (1 << width) if bits >> (width - 1) else bits
        return encode(n < 0, Fraction(abs(n))), False
    exponent_bits, fraction_bits = {"m32": (8, 23), "m64": (11, 52)}[kind]
    negative = bool(bits >> (exponent_bits + fraction_bits))
    exponent = bits >> fraction_bits & ((1 << exponent_bits) - 1)
    fraction = bits & ((1 << fraction_bits) - 1)
    if exponent == (1 << exponent_bits) - 1:
        return ((0x8000 if negative else 0) | 0x7FFF, 1 << 63 | fraction << (63 - fraction_bits)), False
    bias = (1 << (exponent_bits - 1)) - 1
    v = Fraction(fraction + (1 << fraction_bits if exponent else 0)) * Fraction(2) ** (
        max(exponent, 1) - bias - fraction_bits)
    return encode(negative, v), exponent == 0 and fraction != 0


def form(op):
    """How the manuals define each other operand form: fop dest, src puts
    dest op src in dest (the R forms src op dest); the register forms'
    destination is ST(1) and source ST(0) (the P forms pop after); the
    memory forms' destination is ST(0) and source the memory operand."""
    match = re.match(r"^F(i?)(add|sub|mul|div)(r?)(p?)(St1|M16|M32|M64|)$", op)
    if not match or not (match.group(5) or match.group(4)) or op == "Faddp":
        return None
    integer, operator, reverse, pops, where = match.groups()
    kind = None if where in ("", "St1") else ("i" if integer else "m") + where[1:]
    return operator, bool(reverse), kind, not kind and not pops


def other_form(case):
    operator, reverse, kind, keeps = form(case["op"])
    a, b = (case["a"].se, case["a"].m), (case["b"].se, case["b"].m)
    denormal = False
    if kind:  # ST(0) is B, the operand A's low bytes
        (source, denormal), destination = memory_pattern(kind, case["a"].m), b
    else:
        source, destination = a, b
    x, y = (source, destination) if reverse else (destination, source)
    plain = {"op": "F" + operator, "a": g.Ext(*x), "b": g.Ext(*y), "cw": case["cw"]}
    result, flags = arithmetic(plain)
    if denormal and decode(g.Ext(*destination))[1] != "nan":
        flags |= DE
    return result, flags


def unmasked(case):
    """An arithmetic routine under exceptions the control word unmasks: an
    invalid operation or zero divide leaves the destination; an overflow
    delivers the result scaled by 2^-24576 (Intel SDM vol. 1, 4.9.1.4 and
    8.5); either sets ES and B."""
    op = {"UnmaskedFdivFld1": "Fdiv"}.get(case["op"], case["op"][len("Unmasked"):])
    result, flags = arithmetic(dict(case, op=op))
    cw = case["cw"]
    if flags & ~cw & (IE | ZE):
        return (case["a"].se, case["a"].m), flags & (IE | ZE) | ES | B
    if flags & OE and not cw & OE:
        (na, _, va), (nb, _, vb) = decode(case["a"]), decode(case["b"])
        sign = -1 if na != nb else 1
        exact = {"Fadd": lambda: (-va if na else va) + (-vb if nb else vb), "Fmul": lambda: va * vb * sign,
                 "Fdiv": lambda: va / vb * sign}[op]()
        r, rounding = round_once(abs(exact) * Fraction(2) ** -24576, PRECISION[cw >> 8 & 3], MODE[cw >> 10 & 3],
                                 exact < 0)
        return encode(exact < 0, r), OE | rounding | ES | B
    return result, flags


REFERENCES = {
    "FstM32": lambda c: store(c, 32),
    "FstM64": lambda c: store(c, 64),
    "FldM64": load_double,
    "FildM64": load_integer,
    "Frndint": frndint,
    "Fscale": fscale,
}
for name in ("Fadd", "Fsub", "Fsubr", "Fmul", "Fdiv", "Fdivr", "Fsqrt", "Faddp"):
    REFERENCES[name] = arithmetic
REFERENCES.update({
    "FldM32": lambda c: float_load(c, 32),
    "FldM80": lambda c: ((c["a"].se, c["a"].m), 0),
    "FildM16": lambda c: load_integer(c, 16),
    "FildM32": lambda c: load_integer(c, 32),
    "Fbld": bcd_load,
    "FstpM32": popping(lambda c: float_store(c, 32)[::2]),
    "FstpM64": popping(lambda c: float_store(c, 64)[::2]),
    "FstpM80": popping(m80_bytes),
    "FistM16": keeping(lambda c: integer_store(c, 16)),
    "FistM32": keeping(lambda c: integer_store(c, 32)),
    "FistpM16": popping(lambda c: integer_store(c, 16)),
    "FistpM32": popping(lambda c: integer_store(c, 32)),
    "FistpM64": popping(lambda c: integer_store(c, 64)),
    "FisttpM16": popping(lambda c: integer_store(c, 16, truncating=True)),
    "FisttpM32": popping(lambda c: integer_store(c, 32, truncating=True)),
    "FisttpM64": popping(lambda c: integer_store(c, 64, truncating=True)),
    "Fbstp": popping(lambda c: integer_store(c, 80, bcd=True)),
    "ExcFldM32": lambda c: float_load(c, 32),
    "ExcFldM80": lambda c: ((c["a"].se, c["a"].m), 0),
})
for name in ("UnmaskedFadd", "UnmaskedFmul", "UnmaskedFdiv", "UnmaskedFsqrt", "UnmaskedFdivFld1"):
    REFERENCES[name] = unmasked
# The stack a store leaves: B alone once it pops, A over B when it keeps.
POPPING = {"FstpM32", "FstpM64", "FstpM80", "FistpM16", "FistpM32", "FistpM64", "FisttpM16", "FisttpM32",
           "FisttpM64", "Fbstp"}
KEEPING = {"FstM32", "FstM64", "FistM16", "FistM32"}
OPERATIONS = ("add", "sub", "subr", "mul", "div", "divr")
OTHER_FORMS = (["F%sSt1" % op for op in OPERATIONS] + ["F%sp" % op for op in OPERATIONS if op != "add"]
               + ["F%s%s" % (op, m) for op in OPERATIONS for m in ("M32", "M64")]
               + ["Fi%s%s" % (op, m) for op in OPERATIONS for m in ("M16", "M32")])
for name in OTHER_FORMS:
    REFERENCES[name] = other_form


def tag(pattern):
    se, m = pattern
    if se & 0x7FFF == 0 and m == 0:
        return 1
    return 2 if se & 0x7FFF in (0, 0x7FFF) or not m >> 63 else 0


def top_and_tags(case, result):
    """TOP and the tag word the routine leaves: the operand below stays."""
    b = (case["b"].se, case["b"].m)
    if form(case["op"]):  # ST(0) is kept where ST(1) is the destination
        stack = [(case["a"].se, case["a"].m), result] if form(case["op"])[3] else [result]
    elif case["op"] == "Faddp" or case["op"] in POPPING:
        stack = [result]
    elif case["op"] in KEEPING:
        stack = [(case["a"].se, case["a"].m), b]
    else:
        stack = [result, b]
    top = 8 - len(stack)
    tags = 0xFFFF
    for index, value in enumerate(stack):
        place = 2 * ((top + index) & 7)
        tags = tags & ~(3 << place) | tag(value) << place
    return top << 11, tags


class Reference(unittest.TestCase):
    def test_every_arithmetic_load_store_integer_bcd_and_rounding_case(self):
        checked = set()
        for case in verify_table.generate():
            reference = REFERENCES.get(case["op"])
            # A register emptied or a stack filled first: a stack fault, no
            # arithmetic (the Intel record's test judges those).
            if reference is None or case["check"] != "exact" or case["free_before"]:
                continue
            result, flags, *stored = reference(case)
            flags |= case["status_before"] & 0x7F  # the flags and SF set before stay
            top, tags = top_and_tags(case, result)
            label = "%s: %s" % (case["group"], case["name"])
            self.assertEqual(stored[0] if stored else None, case["stored"], label)
            # ST(1), where it is the destination.
            expected = case["expected2"] if form(case["op"]) and form(case["op"])[3] else case["expected"]
            self.assertEqual(result, (expected.se, expected.m), label)
            self.assertEqual((flags | top) & case["mask"], case["status"], label)
            self.assertEqual(tags, case["tags"], label)
            checked.add(case["op"])
        self.assertEqual(checked, set(REFERENCES))


if __name__ == "__main__":
    unittest.main(verbosity=2)
