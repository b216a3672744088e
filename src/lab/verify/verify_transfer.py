"""verify's data-transfer cases: FLD, FST and FSTP in every width and from a
register, the integer loads and stores (FILD, FIST, FISTP, FISTTP), the
packed BCD ones (FBLD, FBSTP), FXCH and the eight FCMOVcc. A store is
judged on the bytes it wrote as well as on the status word and the stack.

The model, from the manuals (Intel SDM vol. 2, each instruction's results
table and "FPU Flags Affected"; vol. 1 chapters 4 and 8 on the integer and
BCD indefinites, 8.5.1 on the masked invalid response; AMD APM vol. 5),
the development machine agreeing: a load is exact (DE for a single or double denormal, IE and the NaN
quieted for a single or double SNaN; nothing for an m80 or a register);
FST to m32/m64 rounds once to the format's width and exponent range in the
rounding mode, with PE, C1 (magnitude rounded up), UE (tiny after rounding
and inexact) and OE (infinity or the largest finite by the mode), a NaN
keeps its top fraction bits and is quieted (IE for an SNaN); FIST rounds
by the mode, FISTTP truncates, FBSTP rounds by the mode to 18 digits; out
of range, infinities and NaNs store the indefinite with IE alone (C1 set
when the integer's magnitude was rounded up). A stack fault (a store from
an empty register, FXCH with one, a load onto a full stack) gives IE with
SF, C1 telling which, and the format's indefinite.
"""

import re

import verify_cases as g

IE, DE, ZE, OE, UE, PE, SF = 0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040
C0, C1, C2, C3 = 0x0100, 0x0200, 0x0400, 0x4000

LOAD = (C0 | C2 | C3, "loads define C1 (0, or 1 on stack overflow) only")
STORE = (C0 | C2 | C3, "stores define C1 (rounding up; 0 on stack underflow) only")
INTEGER_STORE = (C0 | C2 | C3, "FIST/FISTP/FBSTP define C1 (rounding up; 0 on stack underflow) only")
TRUNCATING = (C0 | C2 | C3, "FISTTP clears C1; C0, C2, C3 undefined")
EXCHANGE = (C0 | C2 | C3, "FXCH sets C1 to 0; C0, C2, C3 undefined")
CONDITIONAL = (C0 | C2 | C3, "FCMOVcc: C1 0 (stack underflow), C0, C2, C3 undefined")
UNDEFINED = {
    **{op: LOAD for op in ("FldM32", "FldM80", "FildM16", "FildM32", "Fbld", "FldSt1")},
    **{op: STORE for op in ("FstpM32", "FstpM64", "FstpM80", "FstSt1", "FstpSt1", "FstpM32Empty")},
    "FldM32Full": LOAD,
    "FistpM16Empty": INTEGER_STORE,
    "FbstpEmpty": INTEGER_STORE,
    **{op: INTEGER_STORE for op in ("FistM16", "FistM32", "FistpM16", "FistpM32", "FistpM64", "Fbstp",
                                    "FbstpFbld")},
    **{op: TRUNCATING for op in ("FisttpM16", "FisttpM32", "FisttpM64")},
    **{op: EXCHANGE for op in ("Fxch", "FxchSt2", "FxchEmpty")},
    **{op: CONDITIONAL for op in ("Fcmovb", "Fcmove", "Fcmovbe", "Fcmovu", "Fcmovnb", "Fcmovne",
                                  "Fcmovnbe", "Fcmovnu")},
}
g.UNDEFINED.update(UNDEFINED)

BCD_INDEFINITE = bytes(7) + b"\xc0\xff\xff"
MODES = ("rn", "rd", "ru", "rz")


def mnemonic(op):
    """FistpM16: fistp m16."""
    return re.sub(r"M(\d+)$", r" m\1", op).lower()


def load_float(bits, width):
    """FLD m32/m64 of bits: the pattern and the flags."""
    fraction, exponent_bits, normal, _ = g.FORMATS[width]
    negative = bits >> (width - 1) & 1
    exponent = bits >> fraction & ((1 << exponent_bits) - 1)
    low = bits & ((1 << fraction) - 1)
    sign = 0x8000 if negative else 0
    if exponent == (1 << exponent_bits) - 1:
        if low == 0:
            return g.Ext(sign | 0x7FFF, 1 << 63), 0
        quiet = low >> (fraction - 1)
        return g.Ext(sign | 0x7FFF, 1 << 63 | 1 << 62 | low << (63 - fraction)), 0 if quiet else IE
    if exponent == 0 and low == 0:
        return g.Ext(sign, 0), 0
    scale = max(exponent, 1) - 1 + normal - fraction  # a denormal at the smallest normal's scale
    value = g.number(low | (1 << fraction if exponent else 0)) * g.two(scale)
    return g.ext(-value if negative else value), DE if exponent == 0 else 0


def store_float(a, width, rc):
    """FST m32/m64 of a: the bits stored and the flags."""
    fraction, _, normal, emax = g.FORMATS[width]
    if g.is_unsupported(a):  # invalid: the format's indefinite
        return g.float_bits(g.INDEFINITE, width), IE
    if g.is_nan(a):
        quiet = g.Ext(a.se, a.m | 1 << 62)
        return g.float_bits(quiet, width), IE if g.is_snan(a) else 0
    if g.is_inf(a) or g.is_zero(a):
        return g.float_bits(a, width), 0
    x = a.value()
    stored, flags = g.round_flags(lambda: +x, fraction + 1, rc, normal, emax)
    return g.float_bits(stored, width), flags


def integer_rounded(x, rc):
    """x rounded to an integer in mode rc (an mpz)."""
    import gmpy2
    low, high = gmpy2.floor(x), gmpy2.ceil(x)
    if rc == "rd":
        n = low
    elif rc == "ru":
        n = high
    elif rc == "rz":
        n = gmpy2.trunc(x)
    else:
        twice = 2 * (x - low)
        n = low if twice < 1 or (twice == 1 and int(low) % 2 == 0) else high
    return int(n)


def store_integer(a, rc, lowest, highest):
    """FIST (FISTTP with rc "rz") of a into [lowest, highest]: the integer,
    or None for the indefinite, and the flags."""
    if g.is_nan(a) or g.is_inf(a) or g.is_unsupported(a):
        return None, IE
    if g.is_zero(a):
        return 0, 0
    x = a.value()
    n = integer_rounded(x, rc)
    if not lowest <= n <= highest:
        return None, IE
    flags = 0
    if n != x:
        flags |= PE | (C1 if abs(n) > abs(x) else 0)
    return n, flags


def truncating_mode(rc):
    """FISTTP's rounding whatever the control word says."""
    return "rz"


# When each FCMOVcc moves, on SAHF's byte: CF 0x01, PF 0x04, ZF 0x40.
CONDITIONS = {"Fcmovb": lambda f: bool(f & 0x01), "Fcmove": lambda f: bool(f & 0x40),
              "Fcmovbe": lambda f: bool(f & 0x41), "Fcmovu": lambda f: bool(f & 0x04),
              "Fcmovnb": lambda f: not f & 0x01, "Fcmovne": lambda f: not f & 0x40,
              "Fcmovnbe": lambda f: not f & 0x41, "Fcmovnu": lambda f: not f & 0x04}


def bcd_bytes(n, negative):
    digits = "%018d" % abs(n)
    packed = bytes(int(digits[16 - 2 * i]) << 4 | int(digits[17 - 2 * i]) for i in range(9))
    return packed + (b"\x80" if negative else b"\x00")


def bcd_value(data):
    digits = "".join("%d%d" % (data[i] >> 4, data[i] & 15) for i in reversed(range(9)))
    return int(digits), bool(data[9] & 0x80)


def cases():
    """The data-transfer cases."""
    cw = g.control_word(64, "rn")
    one, two = g.pattern(1), g.pattern(2)
    snan = g.Ext(0x7FFF, 0x8000000000001234)
    nsnan = g.Ext(0xFFFF, 0xA000000000000000)
    qnan = g.Ext(0x7FFF, 0xC0000000000ABCDE)
    inf, ninf = g.Ext(0x7FFF, 1 << 63), g.Ext(0xFFFF, 1 << 63)
    denormal = g.p2(-16400)

    def case(name, op, word, a, b, expected, stack, status=0, expected2=None, stored=None, flags=0, top=None):
        g.case("transfer", name, op, word, a, b, expected, expected2, status=status, stack=stack,
               stored=stored, flags_before=flags, top=top)

    # FLD m32 / m64: exact, whatever the precision and mode.
    singles = [0x3F800000, 0xBDCCCCCD, 0x7F7FFFFF, 0x00800000, 0x00000001, 0x807FFFFF, 0x00400000, 0x00000000,
               0x80000000, 0x7F800000, 0xFF800000, 0x7FC00001, 0xFFC12345, 0x7F800001, 0x7FBFFFFF, 0xFF812345]
    doubles = [0x3FF0000000000000, 0xBFB999999999999A, 0x7FEFFFFFFFFFFFFF, 0x0010000000000000,
               0x0000000000000001, 0x800FFFFFFFFFFFFF, 0x0008000000000000, 0x8000000000000000,
               0x7FF0000000000000, 0xFFF0000000000000, 0x7FF8000000000001, 0xFFF8123456789ABC,
               0x7FF0000000000001, 0x7FF7FFFFFFFFFFFF, 0xFFF4000000000000]
    for width, op, values in ((32, "FldM32", singles), (64, "FldM64", doubles)):
        for word in (cw, g.control_word(24, "rz")):
            for bits in values:
                loaded, flags = load_float(bits, width)
                case("fld m%d %0*x cw %04x" % (width, width // 4, bits, word), op, word, g.Ext(0, bits), two,
                     loaded, [loaded, two], flags)
    # FLD m80 and FLD ST(i): no exception, not even for an SNaN or a denormal.
    for name, value in (("1/3", g.rounded(g.number(1) / 3)), ("snan", snan), ("-snan", nsnan), ("qnan", qnan),
                        ("denormal", denormal), ("-0", g.Ext(0x8000, 0)), ("-inf", ninf),
                        ("largest", g.Ext(0x7FFE, (1 << 64) - 1))):
        case("fld m80 %s" % name, "FldM80", cw, value, two, value, [value, two])
        case("fld st(1) %s" % name, "FldSt1", cw, two, value, value, [value, two, value], expected2=two)
        case("fstp m80 %s" % name, "FstpM80", cw, value, two, two, [two], stored=g.little(value.m, 8)
             + g.little(value.se, 2))
        case("fst st(1) %s" % name, "FstSt1", cw, value, two, value, [value, value], expected2=value)
        case("fstp st(1) %s" % name, "FstpSt1", cw, value, two, value, [value])

    # FST / FSTP m32 and m64: once to the format, in each mode.
    def narrowing(width):
        fraction, _, normal, emax = g.FORMATS[width]
        p = fraction + 1
        n, t = g.number, g.two
        largest = (2 - t(1 - p)) * t(emax - 1)
        values = [
            ("1 + half ulp (tie)", 1 + t(-p)),
            ("1 + 3 half ulps (tie, odd)", 1 + 3 * t(-p)),
            ("above the tie", 1 + t(-p) + t(-p - 30)),
            ("below the tie", 1 + t(-p) - t(-63)),
            ("-(1 + half ulp)", -(1 + t(-p))),
            ("-(above the tie)", -(1 + t(-p) + t(-p - 30))),
            ("0.1", g.rounded(n("0.1")).value()),
            ("-0.1", -g.rounded(n("0.1")).value()),
            ("largest finite", largest),
            ("largest + half ulp (tie to 2^emax)", largest + t(emax - 1 - p)),
            ("largest + a quarter ulp", largest + t(emax - 2 - p)),
            ("-2^(emax+1)", -t(emax + 1)),
            ("2^16000", t(16000)),
            ("smallest normal", t(normal)),
            ("smallest normal less a little (not tiny after rounding)", t(normal) - t(normal - p - 5)),
            ("exact denormal", 3 * t(normal - 4)),
            ("inexact denormal", t(normal - 4) + t(normal - p - 10)),
            ("half the smallest denormal (tie to 0)", t(normal - p)),
            ("-0.75 of the smallest denormal", -3 * t(normal - p - 1)),
            ("2^-16000", t(-16000)),
        ]
        patterns = [(name, g.rounded(v)) for name, v in values]
        patterns += [("denormal (80-bit)", denormal), ("+inf", inf), ("-inf", ninf), ("+0", g.Ext(0, 0)),
                     ("-0", g.Ext(0x8000, 0)), ("qnan", qnan), ("snan", snan), ("-snan", nsnan),
                     ("indefinite", g.INDEFINITE)]
        return patterns

    for width in (32, 64):
        size = width // 8
        for name, a in narrowing(width):
            for rc in MODES:
                word = g.control_word(64, rc)
                bits, flags = store_float(a, width, rc)
                stored = g.little(bits, size)
                case("fstp m%d %s %s" % (width, rc, name), "FstpM%d" % width, word, a, two, two, [two], flags,
                     stored=stored)
                reloaded, _ = load_float(bits, width)
                case("fst m%d %s %s" % (width, rc, name), "FstM%d" % width, word, a, two, reloaded, [a, two],
                     flags, stored=stored)
            # The precision field does not narrow a store.
            bits, flags = store_float(a, width, "rn")
            case("fstp m%d pc24 %s" % (width, name), "FstpM%d" % width, g.control_word(24, "rn"), a, two, two,
                 [two], flags, stored=g.little(bits, size))

    # FILD m16 / m32: exact, whatever the precision.
    for op, size, values in (("FildM16", 2, (0, 1, -1, 32767, -32768, 12345, -2)),
                             ("FildM32", 4, (0, -1, 0x7FFFFFFF, -0x80000000, 16777217, -16777219, 100000)),
                             ("FildM64", 8, ((1 << 63) - 1, -(1 << 63), -1, (1 << 53) + 1))):
        for word in (cw, g.control_word(24, "rz")):
            for n in values:
                loaded = g.ext(g.number(n))
                case("%s %d cw %04x" % (mnemonic(op), n, word), op, word, g.Ext(0, n & ((1 << 8 * size) - 1)), two,
                     loaded, [loaded, two])

    # FIST / FISTP / FISTTP: by the mode (FISTTP: truncating), the integer
    # indefinite out of range.
    def integer_values(bits):
        n = g.number
        high = 2 ** (bits - 1)
        values = [(v, n(v)) for v in ("0.5", "-0.5", "1.5", "2.5", "-2.5", "-1.5", "0.3", "-0.3", "1.75",
                                      "-1.75", "12345")]
        if bits < 64:
            values += [("%d.4" % (high - 1), high - 1 + n("0.4")), ("%d.5" % (high - 1), high - 1 + n("0.5")),
                       ("%d.75" % (high - 1), high - n("0.25")), ("%d" % high, n(high)),
                       ("-%d" % high, -n(high)), ("-%d.5" % high, -n(high) - n("0.5")),
                       ("-%d.75" % high, -n(high) - n("0.75")), ("-%d" % (high + 1), -n(high) - 1),
                       ("1e10", n(10 ** 10))]
        else:  # the significand holds no fraction at 2^63
            values += [("2^63 - 1", n(high - 1)), ("2^63", n(high)), ("-2^63", -n(high)),
                       ("-(2^63 + 1)", -n(high) - 1), ("2^70", n(2 ** 70)), ("2^62 + 0.5", n(2 ** 62) + n("0.5")),
                       ("2^62 + 1.5", n(2 ** 62) + n("1.5")), ("-(2^62 + 0.5)", -n(2 ** 62) - n("0.5"))]
        patterns = [(name, g.rounded(v)) for name, v in values]
        return patterns + [
            ("+0", g.Ext(0, 0)), ("-0", g.Ext(0x8000, 0)), ("denormal", denormal), ("+inf", inf),
            ("-inf", ninf), ("qnan", qnan), ("snan", snan), ("indefinite", g.INDEFINITE)]

    for bits, ops in ((16, ("FistM16", "FistpM16", "FisttpM16")), (32, ("FistM32", "FistpM32", "FisttpM32")),
                      (64, ("FistpM64", "FisttpM64"))):
        size, high = bits // 8, 2 ** (bits - 1)
        for name, a in integer_values(bits):
            for rc in MODES:
                word = g.control_word(64, rc)
                for op in ops:
                    truncating = op.startswith("Fisttp")
                    n, flags = store_integer(a, truncating_mode(rc) if truncating else rc, -high, high - 1)
                    stored = g.little(high if n is None else n, size)
                    popping = op.startswith("Fistp") or truncating
                    case("%s %s %s" % (mnemonic(op), rc, name), op, word, a, two, two if popping else a,
                         [two] if popping else [a, two], flags, stored=stored)

    # FBLD / FBSTP.
    for n, negative in ((0, False), (0, True), (1, False), (123456789012345678, False), (10 ** 17, True),
                        (10 ** 18 - 1, False), (10 ** 18 - 1, True), (90, True)):
        data = bcd_bytes(n, negative)
        loaded = g.ext(g.number(-n if negative else n)) if n else g.Ext(0x8000 if negative else 0, 0)
        a = g.Ext(int.from_bytes(data[8:], "little"), int.from_bytes(data[:8], "little"))
        case("fbld %s%d" % ("-" if negative else "", n), "Fbld", cw, a, two, loaded, [loaded, two])
    largest = 10 ** 18 - 1
    bcd_values = [("+0", g.Ext(0, 0)), ("-0", g.Ext(0x8000, 0)), ("+inf", inf), ("-inf", ninf), ("qnan", qnan),
                  ("snan", snan), ("denormal", denormal)]
    for v in ("0.5", "-0.5", "-0.3", "1.5", "2.5", "-2.5", "123456789.75", "-987654321012345678",
              str(largest), str(-largest), str(largest) + ".5", str(largest) + ".25", str(-largest) + ".5",
              str(largest + 1), "1e19", "-1e30"):
        value = g.number(v)
        bcd_values.append((v, g.rounded(value)))
    for name, a in bcd_values:
        for rc in MODES:
            n, flags = store_integer(a, rc, -largest, largest)
            stored = BCD_INDEFINITE if n is None else bcd_bytes(n, bool(a.se & 0x8000))
            case("fbstp %s %s" % (rc, name), "Fbstp", g.control_word(64, rc), a, two, two, [two], flags,
                 stored=stored)
    # Round trips: FBLD of what FBSTP stored gives the integer back.
    for v in ("7", "-999999999999999999", "5000000000000000", "-0", "0.5", "-2.5", "123456789012345678"):
        for rc in ("rn", "ru"):
            a = g.rounded(g.number(v))
            n, flags = store_integer(a, rc, -largest, largest)
            if n is None:  # out of range: only under a deviation's model
                continue
            data = bcd_bytes(n, bool(a.se & 0x8000))
            back, negative = bcd_value(data)
            loaded = g.ext(g.number(-back if negative else back)) if back else g.Ext(0x8000 if negative else 0, 0)
            case("fbstp; fbld %s %s" % (rc, v), "FbstpFbld", g.control_word(64, rc), a, two, loaded, [two], flags,
                 expected2=two, stored=data)

    # Stack faults, masked: a store from an empty register writes the
    # format's indefinite, a load onto a full stack pushes the real one;
    # IE with SF, C1 telling which.
    for pc, rc in ((64, "rn"), (24, "rz")):
        word = g.control_word(pc, rc)
        for op, data in (("FstpM32Empty", g.little(0xFFC00000, 4)), ("FistpM16Empty", g.little(0x8000, 2)),
                         ("FbstpEmpty", BCD_INDEFINITE)):
            case("%s pc%d %s: underflow" % (mnemonic(op.replace("Empty", "")), pc, rc), op, word, one, two, two,
                 [two], IE | SF, stored=data)
        case("fld m32 onto a full stack pc%d %s: overflow" % (pc, rc), "FldM32Full", word, g.Ext(0, 0x3F800000),
             two, g.INDEFINITE, [g.INDEFINITE] + [one] * 6 + [g.Ext(0, 0x3F800000)], IE | SF | C1, expected2=one,
             top=7)

    # FXCH.
    for name, a, b in (("1 and 2", one, two), ("snan and -0", snan, g.Ext(0x8000, 0)),
                       ("denormal and inf", denormal, inf)):
        case("fxch st(1) %s" % name, "Fxch", cw, a, b, b, [b, a], expected2=a)
        case("fxch st(2) %s" % name, "FxchSt2", cw, a, b, b, [b, a, one], expected2=a)
    case("fxch st(2) empty: underflow", "FxchEmpty", cw, one, two, g.INDEFINITE,
         [g.INDEFINITE, two, one], IE | SF, expected2=two, top=6)

    # FCMOVcc, on each flag state (SF and AF beside them change nothing).
    a, b = g.pattern("1.5"), g.pattern("-3")
    for op, taken in CONDITIONS.items():
        for flags in (0x00, 0x01, 0x40, 0x04, 0x41, 0x45, 0x90, 0xD5):
            result = b if taken(flags) else a
            state = (op.lower(), flags, flags & 1, flags >> 2 & 1, flags >> 6 & 1)
            case("%s on flags %02x (cf %d pf %d zf %d)" % state, op, cw,
                 a, b, result, [result, b], expected2=b, flags=flags)
