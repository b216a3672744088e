"""verify's operand-classes group: each arithmetic, comparison, copy,
conditional move and store form given each class of operand in each place
it reads one, the other operand 1.5 (an integer: 3): zeros, denormals, a
pseudo-denormal, the encodings the x87 refuses (unnormal, pseudo-infinity,
pseudo-NaN), infinities, quiet and signalling NaNs, and an empty register
(emptied by FFREE once the operands are loaded); and each load onto a full
stack.

Expectations from the same models as the forms' other cases. Both
makers' manuals: an unsupported encoding is invalid in every computation
(IE, the real indefinite) and unordered in every comparison; an empty
operand is a stack underflow: IE with SF, C1 0, the real indefinite in
the destination (comparisons: unordered).
"""

import gmpy2

import verify_cases as g
import verify_compare as c
import verify_transfer as t
import verify_trigonometric

GROUP = "operand-classes"

# The register classes (the values an Intel's record of them uses).
REGISTER = [("+0", 0x0000, 0), ("-0", 0x8000, 0), ("+denormal-min", 0x0000, 1),
            ("-denormal-max", 0x8000, 0x7FFFFFFFFFFFFFFF), ("+pseudo-denormal", 0x0000, 0x8000000000000001),
            ("unnormal", 0x3FFF, 0x4000000000000000), ("pseudo-infinity", 0x7FFF, 0),
            ("pseudo-nan", 0x7FFF, 0x4123456789ABCDEF), ("+inf", 0x7FFF, 1 << 63), ("-inf", 0xFFFF, 1 << 63),
            ("+qnan", 0x7FFF, 0xC123456789ABCDEF), ("-snan", 0xFFFF, 0xA123456789ABCDEF)]
# The memory classes, by format: bits.
MEMORY = {
    "m32": [("+0", 0x00000000), ("-0", 0x80000000), ("+denormal-min", 0x00000001), ("-inf", 0xFF800000),
            ("+qnan", 0x7FC12345), ("-snan", 0xFFA12345)],
    "m64": [("+0", 0x0000000000000000), ("-denormal-max", 0x800FFFFFFFFFFFFF), ("+inf", 0x7FF0000000000000),
            ("+qnan", 0x7FF82468ACF13579), ("-snan", 0xFFF42468ACF13579)],
    "i16": [("0", 0x0000), ("-1", 0xFFFF), ("max", 0x7FFF), ("min", 0x8000)],
    "i32": [("0", 0x00000000), ("-1", 0xFFFFFFFF), ("max", 0x7FFFFFFF), ("min", 0x80000000)],
}
ORDINARY = {"m32": 0x3FC00000, "m64": 0x3FF8000000000000, "i16": 3, "i32": 3}
ST0, ST1 = 1, 2  # free_before's bits


def emptied(free, memory, held_case, empty_case):
    """An empty operand's case (empty_case() adds it), with beside it what
    an implementation that reads the register's held value (held_case()
    adds that case, taken back) would expect: that value's result, no stack
    fault, the emptied register still tagged empty. A (ST(0)) is in R6 and B
    (ST(1)) in R7; a memory form pops A, so that ST(0) is R7."""
    held_case()
    held = g.CASES.pop()
    empty_case()
    physical = 7 if memory or free == ST1 else 6
    g.CASES[-1]["held"] = dict(expected=held["expected"], expected2=held["expected2"], status=held["status"],
                               tags=held["tags"] | 3 << 2 * physical)


def arithmetic(cw):
    """The register forms: ST(0) op ST(1) into ST(0), FSQRT, FADDP; the
    ST(1) forms and the popping ones."""
    one = g.pattern("1.5")
    indefinite, fault = g.INDEFINITE, g.IE | g.SF
    for op in ("Fadd", "Fsub", "Fsubr", "Fmul", "Fdiv", "Fdivr", "Fsqrt", "Faddp"):
        places = ("st(0)",) if op == "Fsqrt" else ("st(0)", "st(1)")
        for place in places:
            for name, se, m in REGISTER:
                a, b = (g.Ext(se, m), one) if place == "st(0)" else (one, g.Ext(se, m))
                result, flags = g.model_arith(op, a, b, 64, "rn")
                g.case(GROUP, "%s: %s = %s" % (c.mnemonic(op), place, name), op, cw, a, b, result, status=flags)
            stack = [indefinite] if op == "Faddp" else [indefinite, None if place == "st(1)" else one]
            free = ST0 if place == "st(0)" else ST1
            value, flags = g.model_arith(op, one, one, 64, "rn")
            emptied(free, False, lambda: g.case(GROUP, "", op, cw, one, one, value, status=flags),
                    lambda: g.case(GROUP, "%s: %s empty" % (c.mnemonic(op), place), op, cw, one, one, indefinite,
                                   status=fault, stack=stack, free_before=free))
    for op, base in list(c.ST1_FORMS.items()) + list(c.POP_FORMS.items()):
        pops = op in c.POP_FORMS
        for place in ("st(0)", "st(1)"):
            for name, se, m in REGISTER:
                a, b = (g.Ext(se, m), one) if place == "st(0)" else (one, g.Ext(se, m))
                result, flags = g.model_arith(base, a, b, 64, "rn")
                if pops:
                    g.case(GROUP, "%s: %s = %s" % (c.mnemonic(op), place, name), op, cw, a, b, result,
                           status=flags, stack=[result])
                else:
                    g.case(GROUP, "%s: %s = %s" % (c.mnemonic(op), place, name), op, cw, a, b, a, result,
                           status=flags, stack=[a, result])
            # What the routine reads back of an emptied ST(0) is the
            # indefinite too (a masked underflow of its own store).
            first, free = (indefinite, ST0) if place == "st(0)" else (one, ST1)
            value, flags = g.model_arith(base, one, one, 64, "rn")
            name = "%s: %s empty" % (c.mnemonic(op), place)
            if pops:
                emptied(free, False, lambda: g.case(GROUP, "", op, cw, one, one, value, status=flags, stack=[value]),
                        lambda: g.case(GROUP, name, op, cw, one, one, indefinite, status=fault, stack=[indefinite],
                                       free_before=free))
            else:
                emptied(free, False,
                        lambda: g.case(GROUP, "", op, cw, one, one, one, value, status=flags, stack=[one, value]),
                        lambda: g.case(GROUP, name, op, cw, one, one, first, indefinite, status=fault,
                                       stack=[None if free == ST0 else one, indefinite], free_before=free))


def memory(cw):
    """ST(0) op m: ST(0) given each register class, the memory operand each
    of its format's."""
    one = g.pattern("1.5")
    for op, (_, kind) in c.MEMORY_FORMS.items():
        for name, se, m in REGISTER:
            st0 = g.Ext(se, m)
            result, flags = c.model_memory(op, st0, ORDINARY[kind], 64, "rn")
            g.case(GROUP, "%s: st(0) = %s" % (c.mnemonic(op), name), op, cw, g.Ext(0, ORDINARY[kind]), st0, result,
                   status=flags, stack=[result])
        for name, bits in MEMORY[kind]:
            result, flags = c.model_memory(op, one, bits, 64, "rn")
            g.case(GROUP, "%s: %s = %s" % (c.mnemonic(op), kind.replace("i", "m"), name), op, cw, g.Ext(0, bits),
                   one, result, status=flags, stack=[result])
        value, flags = c.model_memory(op, one, ORDINARY[kind], 64, "rn")
        emptied(ST0, True,
                lambda: g.case(GROUP, "", op, cw, g.Ext(0, ORDINARY[kind]), one, value, status=flags, stack=[value]),
                lambda: g.case(GROUP, "%s: st(0) empty" % c.mnemonic(op), op, cw, g.Ext(0, ORDINARY[kind]), one,
                               g.INDEFINITE, status=g.IE | g.SF, stack=[g.INDEFINITE], free_before=ST0))


def compares(cw):
    """The comparisons: each class in each place; an empty operand is
    unordered, IE with SF."""
    one = g.pattern("1.5")
    unordered = c.CONDITION["unordered"]
    for op, kind in c.REGISTER_COMPARES.items():
        for place in ("st(0)", "st(1)"):
            for name, se, m in REGISTER:
                a, b = (g.Ext(se, m), one) if place == "st(0)" else (one, g.Ext(se, m))
                c.compare_case(op, a, b, "%s = %s" % (place, name), group=GROUP)
            free = ST0 if place == "st(0)" else ST1
            kept = [None if free == ST0 else one, None if free == ST1 else one]
            stack = {"keep": kept, "pop": kept[1:], "pop2": []}[kind]
            eflags = c.EFLAGS["unordered"] if op in c.WITH_EFLAGS else None
            emptied(free, False, lambda: c.compare_case(op, one, one, "", group=GROUP),
                    lambda: g.case(GROUP, "%s: %s empty" % (c.mnemonic(op), place), op, cw, one, one,
                                   status=g.IE | g.SF | (0 if eflags is not None else unordered), check="status",
                                   stack=stack, eflags=eflags, free_before=free))
    for op, kind in c.MEMORY_COMPARES.items():
        for name, se, m in REGISTER:
            c.compare_case(op, None, g.Ext(se, m), "st(0) = %s" % name, memory=ORDINARY[kind], group=GROUP)
        for name, bits in MEMORY[kind]:
            c.compare_case(op, None, one, "%s = %s" % (kind.replace("i", "m"), name), memory=bits, group=GROUP)
        pops = op.startswith("Fcomp") or op.startswith("Ficomp")
        emptied(ST0, True, lambda: c.compare_case(op, None, one, "", memory=ORDINARY[kind], group=GROUP),
                lambda: g.case(GROUP, "%s: st(0) empty" % c.mnemonic(op), op, cw, g.Ext(0, ORDINARY[kind]), one,
                               status=g.IE | g.SF | unordered, check="status", stack=[] if pops else [None],
                               free_before=ST0))
    relation, flags = c.model_compare("Ftst", one, g.Ext(0, 0))
    emptied(ST0, False,
            lambda: g.case(GROUP, "", "Ftst", cw, one, one, status=flags | c.CONDITION[relation], check="status",
                           stack=[one, one]),
            lambda: g.case(GROUP, "ftst: st(0) empty", "Ftst", cw, one, one, status=g.IE | g.SF | unordered,
                           check="status", stack=[None, one], free_before=ST0))


def copies(cw):
    """80 bits moved unchanged, whatever the class (an SNaN too), no
    exception; an empty source gives IE with SF and the indefinite."""
    other, indefinite, fault = g.pattern("1.5"), g.INDEFINITE, g.IE | g.SF
    for name, se, m in REGISTER:
        v = g.Ext(se, m)
        g.case(GROUP, "fld m80: m80 = %s" % name, "FldM80", cw, v, other, v, stack=[v, other])
        g.case(GROUP, "fld st(1): st(1) = %s" % name, "FldSt1", cw, other, v, v, other, stack=[v, other, v])
        g.case(GROUP, "fstp m80: st(0) = %s" % name, "FstpM80", cw, v, other, other, stack=[other],
               stored=extended_bytes(v))
        g.case(GROUP, "fst st(1): st(0) = %s" % name, "FstSt1", cw, v, other, v, v, stack=[v, v])
        g.case(GROUP, "fstp st(1): st(0) = %s" % name, "FstpSt1", cw, v, other, v, stack=[v])
        g.case(GROUP, "fxch st(1): st(0) = %s" % name, "Fxch", cw, v, other, other, v, stack=[other, v])
        g.case(GROUP, "fxch st(1): st(1) = %s" % name, "Fxch", cw, other, v, v, other, stack=[v, other])
        # FLD1 first: ST(2) is B.
        g.case(GROUP, "fxch st(2): st(2) = %s" % name, "FxchSt2", cw, other, v, v, other,
               stack=[v, other, g.pattern(1)])
    # Each with its source emptied (FXCH: either register, replaced by the
    # indefinite, then exchanged); beside it, the copy of the value held.
    # A and B 1.5, as the other operand is.
    a, b = other, other
    rows = [("fld st(1): st(1) empty", "FldSt1", ST1, (b, a, [b, a, b]), (indefinite, a, [indefinite, a, None])),
            ("fst st(1): st(0) empty", "FstSt1", ST0, (a, a, [a, a]), (indefinite, indefinite, [None, indefinite])),
            ("fstp st(1): st(0) empty", "FstpSt1", ST0, (a, None, [a]), (indefinite, None, [indefinite])),
            ("fxch st(1): st(0) empty", "Fxch", ST0, (b, a, [b, a]), (b, indefinite, [b, indefinite])),
            ("fxch st(1): st(1) empty", "Fxch", ST1, (b, a, [b, a]), (indefinite, a, [indefinite, a]))]
    for name, op, free, (held, held2, held_stack), (first, second, stack) in rows:
        emptied(free, False, lambda: g.case(GROUP, "", op, cw, a, b, held, held2, stack=held_stack),
                lambda: g.case(GROUP, name, op, cw, a, b, first, second, status=fault, stack=stack,
                               free_before=free))
    emptied(ST0, False,
            lambda: g.case(GROUP, "", "FstpM80", cw, a, b, b, stack=[b], stored=extended_bytes(a)),
            lambda: g.case(GROUP, "fstp m80: st(0) empty", "FstpM80", cw, a, b, b, status=fault, stack=[b],
                           free_before=ST0, stored=extended_bytes(indefinite)))


def stores(cw):
    """FST/FSTP m32 and m64, FIST/FISTP/FISTTP and FBSTP of each class:
    the stores' own rules (an unsupported encoding invalid, the format's
    indefinite); of an empty ST(0), the indefinite with IE and SF."""
    other, fault = g.pattern("1.5"), g.IE | g.SF
    floats = [("FstM32", 32, False), ("FstpM32", 32, True), ("FstM64", 64, False), ("FstpM64", 64, True)]
    integers = [("FistM16", 16, False), ("FistpM16", 16, True), ("FisttpM16", 16, True), ("FistM32", 32, False),
                ("FistpM32", 32, True), ("FisttpM32", 32, True), ("FistpM64", 64, True), ("FisttpM64", 64, True),
                ("Fbstp", 80, True)]
    largest = 10 ** 18 - 1

    def stored(op, bits, a):
        """The bytes, the flags, and what the routine reads back as ST(0)."""
        if bits in (32, 64) and op.startswith("Fst"):
            pattern, flags = t.store_float(a, bits, "rn")
            return g.little(pattern, bits // 8), flags, t.load_float(pattern, bits)[0]
        if op == "Fbstp":
            n, flags = t.store_integer(a, "rn", -largest, largest)
            return (t.BCD_INDEFINITE if n is None else t.bcd_bytes(n, bool(a.se & 0x8000))), flags, None
        high = 2 ** (bits - 1)
        n, flags = t.store_integer(a, "rz" if op.startswith("Fisttp") else "rn", -high, high - 1)
        return g.little(high if n is None else n, bits // 8), flags, None

    for op, bits, pops in floats + integers:
        name = t.mnemonic(op) if op != "Fbstp" else "fbstp m80bcd"
        for label, se, m in REGISTER:
            a = g.Ext(se, m)
            data, flags, reloaded = stored(op, bits, a)
            first = other if pops else (reloaded or a)
            g.case(GROUP, "%s: st(0) = %s" % (name, label), op, cw, a, other, first, status=flags,
                   stack=[other] if pops else [a, other], stored=data)
        data, flags, reloaded = stored(op, bits, other)
        empty_data, _, empty_reloaded = stored(op, bits, g.INDEFINITE)
        # What the routine reads back of the emptied ST(0): the indefinite
        # (its own store's), or what FST m32/m64 stored, loaded back.
        emptied(ST0, False,
                lambda: g.case(GROUP, "", op, cw, other, other, other if pops else (reloaded or other),
                               status=flags, stack=[other] if pops else [other, other], stored=data),
                lambda: g.case(GROUP, "%s: st(0) empty" % name, op, cw, other, other,
                               other if pops else (empty_reloaded or g.INDEFINITE), status=fault,
                               stack=[other] if pops else [None, other], stored=empty_data, free_before=ST0))


def conditional_moves(cw):
    """FCMOVcc of ST(1) given each class, the condition met and not: the
    80 bits moved unchanged or left, no exception."""
    other = g.pattern("1.5")
    for op, taken in t.CONDITIONS.items():
        for flags in (0x00, 0x45):  # ZF PF CF clear, set: each condition met once
            for label, se, m in REGISTER:
                b = g.Ext(se, m)
                result = b if taken(flags) else other
                g.case(GROUP, "%s on flags %02x: st(1) = %s" % (op.lower(), flags, label), op, cw, other, b, result, b,
                       stack=[result, b], flags_before=flags)
        # ST(1) empty, the condition met: a stack underflow (both manuals),
        # the indefinite moved. Not met, the makers do not say whether it
        # is read (an Intel faults all the same): not judged.
        flags = 0x00 if taken(0x00) else 0x45
        emptied(ST1, False,
                lambda: g.case(GROUP, "", op, cw, other, other, other, other, stack=[other, other],
                               flags_before=flags),
                lambda: g.case(GROUP, "%s on flags %02x: st(1) empty" % (op.lower(), flags), op, cw, other, other,
                               g.INDEFINITE, status=g.IE | g.SF, stack=[g.INDEFINITE, None], flags_before=flags,
                               free_before=ST1))


# The computing instructions: those that read ST(0) alone, and those that
# read ST(1) too; those that push a second result and those that pop.
ONE_OPERAND = ("Fsin", "Fcos", "Fsincos", "Fptan", "F2xm1", "Frndint", "Fxtract")
TWO_OPERANDS = ("Fpatan", "Fyl2x", "Fyl2xp1", "Fscale", "Fprem", "Fprem1")
PUSHING = ("Fsincos", "Fptan", "Fxtract")
POPPING = ("Fpatan", "Fyl2x", "Fyl2xp1")
# Their other operand; FYL2XP1's x within its domain, |x| < 1 - sqrt(2)/2.
OTHER = {"Fyl2xp1": "0.25"}


def real(e):
    """e's value, an infinity's too."""
    return gmpy2.mpfr("-inf" if e.se & 0x8000 else "inf") if g.is_inf(e) else e.value()


def table(op, a, b):
    """The results (ST(0) first) and flags the makers' tables give where a
    zero or an infinity decides them; None where the value is computed."""
    negative = lambda e: bool(e.se & 0x8000)
    infinity = lambda sign: g.Ext(0xFFFF if sign else 0x7FFF, 1 << 63)
    zero = lambda sign: g.Ext(0x8000 if sign else 0, 0)
    one, invalid = g.pattern(1), ([g.INDEFINITE] * (2 if op in PUSHING else 1), g.IE)
    if op in verify_trigonometric.TRIGONOMETRIC:
        if g.is_inf(a):
            return invalid
        if g.is_zero(a):
            return {"Fsin": [a], "Fcos": [one], "Fsincos": [one, a], "Fptan": [one, a]}[op], 0
    if op in ("F2xm1", "Frndint") and g.is_zero(a) or op == "Frndint" and g.is_inf(a):
        return [a], 0
    if op == "Fxtract" and (g.is_zero(a) or g.is_inf(a)):  # a zero's exponent: -inf, with ZE
        return ([a, infinity(True)], g.ZE) if g.is_zero(a) else ([a, infinity(False)], 0)
    if op == "Fscale":
        if g.is_inf(b):  # scaled by -inf: a zero; by +inf: an infinity; 0 x inf, inf x 0 invalid
            if g.is_zero(a) and not negative(b) or g.is_inf(a) and negative(b):
                return invalid
            return [(zero if negative(b) else infinity)(negative(a))], 0
        if g.is_zero(a) or g.is_inf(a):
            return [a], 0
    if op in ("Fprem", "Fprem1"):
        if g.is_inf(a) or g.is_zero(b):
            return invalid
        if g.is_zero(a) or g.is_inf(b):
            return [a], 0
    if op == "Fpatan" and (g.is_zero(b) or g.is_inf(a)) and not g.is_inf(b) and not negative(a):
        return [zero(negative(b))], 0  # the angle of (+x, +-0) or (+inf, +-y); the others approximate pi
    if op == "Fyl2x":  # ST(1) x log2 ST(0)
        if negative(a) and not g.is_zero(a):
            return invalid
        if g.is_zero(a):
            return invalid if g.is_zero(b) else ([infinity(not negative(b))], 0 if g.is_inf(b) else g.ZE)
        below_one = not g.is_inf(a) and a.value() < 1
        if g.is_inf(a) and g.is_zero(b) or g.is_inf(b) and a.value() == 1:
            return invalid
        if g.is_inf(a) or g.is_inf(b):
            return [infinity(negative(b) != below_one)], 0
        if g.is_zero(b):
            return [zero(negative(b) != below_one)], 0
    if op == "Fyl2xp1":  # ST(1) x log2(1 + ST(0)): the sign of ST(0)'s
        if g.is_zero(a) and g.is_inf(b):
            return invalid
        if g.is_zero(a) or g.is_zero(b):
            return [zero(negative(a) != negative(b))], 0
        if g.is_inf(b):
            return [infinity(negative(a) != negative(b))], 0
    return None


def partial_remainder(a, b):
    """FPREM's and FPREM1's partial remainder where the exponents differ by
    64 or more: a less b times the quotient's leading bits, as many as the
    processor chooses (N from 32 to 63, the exponents read as normalised or
    as a denormal's 1 - bias): the remainder where every choice gives the
    same, else None with the tag they share."""
    def exponent(e, normalised):
        field = e.se & 0x7FFF
        return (field or 1) - g.BIAS - (63 - e.m.bit_length() + 1 if normalised and field == 0 else 0)

    seen = set()
    for normalised in (False, True):
        d = exponent(a, normalised) - exponent(b, normalised)
        for n in range(32, 64):
            with gmpy2.local_context(g.EXACT):
                scale = b.value() * g.two(d - n)
                r = a.value() - gmpy2.trunc(a.value() / scale) * scale
            seen.add(g.ext(r if r else g.number(0) * (-1 if a.se & 0x8000 else 1)).hex())
    values = [g.Ext(int(h[:4], 16), int(h[4:], 16)) for h in seen]
    tags = {g.tag(e) for e in values}
    assert len(tags) == 1, "a partial remainder's tag depends on the processor"
    return (values[0] if len(values) == 1 else None), tags.pop()


def model_computing(op, a, b):
    """What a computing instruction gives, ST(0) = a, ST(1) = b: results
    (ST(0) first), flags (with the condition codes), and for an
    approximation the results' residuals (judged within an ulp, C1 by the
    side they lie on, PE only where inexact); for a partial remainder
    the processor's choice, results [None] and its tag."""
    reads = [a] if op in ONE_OPERAND else [a, b]
    count = 2 if op in PUSHING else 1
    if any(g.is_unsupported(e) for e in reads):  # invalid in every computation (both makers' manuals)
        return dict(results=[g.INDEFINITE] * count, flags=g.IE)
    nans = [e for e in reads if g.is_nan(e)]
    if nans:
        nan, flags = g.propagated(nans)
        return dict(results=[nan] * count, flags=flags)
    denormal = g.DE if any(g.is_denormal(e) for e in reads) else 0
    given = table(op, a, b)
    if given:  # DE never beside IE or ZE (the makers' order of exceptions)
        return dict(results=given[0], flags=given[1] | (0 if given[1] & (g.IE | g.ZE) else denormal))
    x, y = real(a), real(b)
    if op == "Frndint":
        result, flags = g.model_frndint(a, "rn")
        return dict(results=[result], flags=flags | denormal)
    if op == "Fscale":
        scale = g.two(int(gmpy2.trunc(y)))  # outside: truncating flags itself inexact
        result, flags = g.round_flags(lambda: x * scale, 64, "rn")
        return dict(results=[result], flags=flags | denormal)
    if op == "Fxtract":
        exponent, significand = gmpy2.frexp(x)
        return dict(results=[g.ext(significand * 2), g.pattern(int(exponent) - 1)], flags=denormal)
    if op in ("Fprem", "Fprem1"):
        if y == 0:  # a divisor of no value however encoded
            return dict(results=[g.INDEFINITE], flags=g.IE)
        if gmpy2.get_exp(x) - gmpy2.get_exp(y) >= 64:
            value, kind = partial_remainder(a, b)
            return dict(results=[value], flags=g.C2 | denormal, tag=kind)
        result, quotient = g.model_remainder(op, a, b)
        return dict(results=[result], flags=quotient | denormal)
    functions = {"Fsin": [gmpy2.sin], "Fcos": [gmpy2.cos], "Fsincos": [gmpy2.cos, gmpy2.sin],
                 "Fptan": [None, gmpy2.tan], "F2xm1": [lambda v: gmpy2.expm1(v * gmpy2.log(2))],
                 "Fyl2x": [lambda v: y * gmpy2.log2(v)], "Fyl2xp1": [lambda v: y * gmpy2.log1p(v) / gmpy2.log(2)],
                 "Fpatan": [lambda v: gmpy2.atan2(y, v)]}[op]
    results, residuals, flags = [], [], 0
    for fn in functions:
        if fn is None:  # FPTAN's 1.0
            results.append(g.pattern(1))
            residuals.append(0.0)
            continue
        # Beyond pi/4 reduced as the hardware reduces (a 66-bit pi).
        argument = g.reduced(x) if op in verify_trigonometric.TRIGONOMETRIC else x
        with gmpy2.local_context(g.REFERENCE) as context:  # then rounded once
            context.clear_flags()
            exact = fn(argument)
            inexact = context.inexact
        result, rounding = g.round_flags(lambda: +exact, 64, "rn")
        # Inexact beyond the reference's 400 bits too: sin x of a tiny x.
        if inexact and not rounding & g.PE:
            rounding |= g.PE | (g.UE if abs(exact) < g.two(g.SMALLEST_NORMAL_EXPONENT) else 0)
        residuals.append(g.nearest64(exact)[1])
        results.append(result)
        flags |= rounding
    if flags & g.OE:  # beyond the range by far: the masked response, an infinity rounded up
        return dict(results=results, flags=flags | denormal)
    return dict(results=results, flags=flags & ~g.C1 | denormal, residuals=residuals)


def computing(cw):
    """The transcendental, remainder, rounding, scaling and extracting
    instructions given each class in each operand they read, the other
    1.5, and with that operand emptied."""
    for op in ONE_OPERAND + TWO_OPERANDS:
        other = g.pattern(OTHER.get(op, "1.5"))
        places = ("st(0)",) if op in ONE_OPERAND else ("st(0)", "st(1)")
        for place in places:
            for name, se, m in REGISTER:
                a, b = (g.Ext(se, m), g.pattern("1.5")) if place == "st(0)" else (other, g.Ext(se, m))
                # Beyond their domains F2XM1's and FYL2XP1's results are undefined.
                if place == "st(0)" and op in ("F2xm1", "Fyl2xp1") and g.is_inf(a):
                    continue
                computing_case(op, cw, "%s: %s = %s" % (op.lower(), place, name), a, b)
            a, b = other, g.pattern("1.5")
            free = ST0 if place == "st(0)" else ST1
            indefinite = [g.INDEFINITE] * (2 if op in PUSHING else 1)
            stack = indefinite + ([] if op in POPPING else [None if free == ST1 else b])
            # FPREM's quotient bits are undefined without a quotient; C1 0 (underflow).
            ignore = g.C0 | g.C3 if op in ("Fprem", "Fprem1") else 0
            name = "%s: %s empty" % (op.lower(), place)
            empty = lambda: g.case(GROUP, name, op, cw, a, b, *indefinite, status=g.IE | g.SF, stack=stack,
                                   ignore=ignore, free_before=free)
            if op in PUSHING:  # a read of the held value would push its results over it
                empty()
                continue
            emptied(free, False, lambda: computing_case(op, cw, "", a, b), empty)
    # ST(1) x log2 ST(0) far beyond the range.
    computing_case("Fyl2x", cw, "fyl2x 2^16380 x log2 2^16000: overflow", g.p2(16000), g.p2(16380),
                   group="transcendental")


def computing_case(op, cw, name, a, b, group=GROUP):
    model = model_computing(op, a, b)
    results, flags = model["results"], model["flags"]
    first, second = results[0], results[1] if len(results) > 1 else None
    if op in POPPING:
        stack = [first]
    elif op in PUSHING:
        stack = [first, second, b]
    else:
        stack = [first, b]
    if "tag" in model and first is None:  # judged by its tag
        stack[0] = {1: g.Ext(0, 0), 0: g.pattern(1)}[model["tag"]]
        g.case(group, name, op, cw, a, b, status=flags, check="status", stack=stack)
        return
    if "residuals" not in model:
        # An invalid remainder has no quotient: its bits are not judged.
        ignore = g.C0 | g.C1 | g.C3 if op in ("Fprem", "Fprem1") and flags & g.IE else 0
        g.case(group, name, op, cw, a, b, first, second, status=flags, stack=stack, ignore=ignore)
        return
    residuals = model["residuals"] + [0.0]
    g.case(group, name, op, cw, a, b, first, second, status=flags, check="ulp", residual=residuals[0],
           residual2=residuals[1], stack=stack, c1_from_result=True, ignore=0 if flags & g.PE else g.PE,
           basis=g.C1_SEEN)


def extended_bytes(e):
    """An 80-bit value as FSTP m80 stores it."""
    return e.m.to_bytes(8, "little") + e.se.to_bytes(2, "little")


# Loads onto a full stack, and the memory operand's bits (1.5, or 3 for the
# integers and BCD); the register loads need six more pushes, those from
# memory seven (they drop A first).
LOADS = {"Fld1": None, "Fldz": None, "Fldpi": None, "Fldl2e": None, "Fldl2t": None, "Fldlg2": None, "Fldln2": None,
         "FldSt1": None, "FldM32": 0x3FC00000, "FldM64": 0x3FF8000000000000, "FldM80": None, "FildM16": 3,
         "FildM32": 3, "FildM64": 3, "Fbld": 3}
NAMES = {"FldSt1": "fld st(1)", "FldM32": "fld m32", "FldM64": "fld m64", "FldM80": "fld m80", "FildM16": "fild m16",
         "FildM32": "fild m32", "FildM64": "fild m64", "Fbld": "fbld m80bcd"}


def loaded(op, a, one):
    """What the load gives, on a stack with room."""
    if op in g.CONSTANTS:
        return g.rounded(g.CONSTANTS[op]())
    if op in ("FldM32", "FldM64"):
        return c.memory_operand(op[-3:].lower(), a.m)[0]
    if op.startswith("Fild") or op == "Fbld":
        return g.ext(g.number(3))
    return a if op == "FldM80" else one


def overflow(cw):
    """A push onto a full stack: IE with SF, C1 1, the real indefinite in
    the register the push wraps onto. Beside it, what an implementation
    that lets the push overwrite that register expects."""
    one = g.pattern(1)
    for op, bits in LOADS.items():
        a = g.pattern("1.5") if bits is None else g.Ext(0, bits)
        memory = bits is not None or op == "FldM80"
        below = [one] * (7 if memory else 6) + ([] if memory else [a])
        value = loaded(op, a, one)
        g.case(GROUP, "", op, cw, a, g.pattern("1.5"), value, stack=[value] + below, top=7)
        overwritten = g.CASES.pop()
        g.case(GROUP, "%s: onto a full stack" % NAMES.get(op, op.lower()), op, cw, a, g.pattern("1.5"), g.INDEFINITE,
               status=g.IE | g.SF | g.C1, stack=[g.INDEFINITE] + below, top=7, free_before=(7 if memory else 6) << 4)
        g.CASES[-1]["overwritten"] = {key: overwritten[key] for key in ("expected", "expected2", "status", "tags")}
    # The instructions that push a second result, of 1.0 on top of the
    # six: both destinations (the register wrapped onto and the source)
    # get the indefinite, the masked response to a stack overflow.
    below = [one] * 5 + [g.pattern("1.5")]
    for op in PUSHING:
        g.case(GROUP, "%s: onto a full stack" % op.lower(), op, cw, g.pattern("1.5"), g.pattern("1.5"), g.INDEFINITE,
               g.INDEFINITE, status=g.IE | g.SF | g.C1, stack=[g.INDEFINITE, g.INDEFINITE] + below, top=7,
               free_before=6 << 4)


def cases():
    cw = g.control_word(64, "rn")
    arithmetic(cw)
    computing(cw)
    memory(cw)
    compares(cw)
    copies(cw)
    stores(cw)
    conditional_moves(cw)
    overflow(cw)
