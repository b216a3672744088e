"""verify's arithmetic in its other operand forms, and its comparisons:
the cases and the model of what the x87 gives, for verify_cases.py.

Operand forms: FADD ... FDIVR with ST(1) as destination, the popping
forms, m32, m64 and (FIADD ... FIDIVR) integer m16 and m32. The memory
operand is converted to 80 bits exactly (a float32 or float64 denormal is
a normal extended number, and raises DE; a signalling NaN raises IE and is
quieted), then the operation is rounded once at the precision: an integer
beyond 2^24 under precision 24, or a double under 24, is never rounded on
its own first.

Comparisons: FCOM, FUCOM, FICOM, FTST set C3, C2, C0 (greater 000, less
001, equal 100, unordered 111) and clear C1; FCOMI and FUCOMI set ZF, PF,
CF the same way (000, 001, 100, 111) and clear OF, SF, AF. A NaN or an
unsupported encoding makes them unordered; IE for any NaN except with the
unordered forms (FUCOM*), which raise it for a signalling NaN and the
unsupported encodings only. A denormal operand (in its own format, for a
memory operand) raises DE. FXAM gives the class in C3, C2, C0 and the sign
in C1, for an empty register too (its contents' sign).
"""

import random
import struct

import gmpy2

import verify_cases as g

FORMS_GROUP, COMPARE_GROUP = "operand-forms", "compare"
MODES = ("rn", "rd", "ru", "rz")

# The register operation (ST(0) = a, ST(1) = b, verify_cases.OPERATIONS)
# that computes what the form leaves in its destination.
BASES = ("Fadd", "Fsub", "Fsubr", "Fmul", "Fdiv", "Fdivr")
# fop st(1), st(0) computes ST(1) op ST(0): the register form reversed.
REVERSED = {"Fadd": "Fadd", "Fsub": "Fsubr", "Fsubr": "Fsub", "Fmul": "Fmul", "Fdiv": "Fdivr", "Fdivr": "Fdiv"}
ST1_FORMS = {base + "St1": REVERSED[base] for base in BASES}
POP_FORMS = {"Fsubp": "Fsubr", "Fsubrp": "Fsub", "Fmulp": "Fmul", "Fdivp": "Fdivr", "Fdivrp": "Fdiv"}
# The memory forms compute ST(0) op m (the R forms m op ST(0)): the
# register operation with the converted operand as b.
MEMORY_FORMS = {}
for _base in BASES:
    MEMORY_FORMS[_base + "M32"] = (_base, "m32")
    MEMORY_FORMS[_base + "M64"] = (_base, "m64")
    MEMORY_FORMS["Fi" + _base[1:] + "M16"] = (_base, "i16")
    MEMORY_FORMS["Fi" + _base[1:] + "M32"] = (_base, "i32")
# Exponent and fraction widths of the floating-point memory formats.
FLOAT_FORMATS = {"m32": (8, 23), "m64": (11, 52)}
INTEGER_WIDTHS = {"i16": 16, "i32": 32}

# The comparisons: the stack they leave (ST(0) first, from A = ST(0) and
# B = ST(1) at the start; a memory form's ST(0) is B), None where a value
# is not judged.
REGISTER_COMPARES = {"Fcom": "keep", "Fcomp": "pop", "Fcompp": "pop2", "Fucom": "keep", "Fucomp": "pop",
                     "Fucompp": "pop2", "Fcomi": "keep", "Fcomip": "pop", "Fucomi": "keep", "Fucomip": "pop"}
MEMORY_COMPARES = {"FcomM32": "m32", "FcomM64": "m64", "FcompM32": "m32", "FcompM64": "m64",
                   "FicomM16": "i16", "FicomM32": "i32", "FicompM16": "i16", "FicompM32": "i32"}
WITH_EFLAGS = ("Fcomi", "Fcomip", "Fucomi", "Fucomip")

# Condition codes and EFLAGS for each relation of ST(0) to the operand.
CONDITION = {"greater": 0, "less": g.C0, "equal": g.C3, "unordered": g.C3 | g.C2 | g.C0}
EFLAGS = {"greater": 0, "less": g.CF, "equal": g.ZF, "unordered": g.ZF | g.PF | g.CF}

# FXAM's classes (C3, C2, C0).
CLASSES = {"unsupported": 0, "nan": g.C0, "normal": g.C2, "infinity": g.C2 | g.C0, "zero": g.C3,
           "empty": g.C3 | g.C0, "denormal": g.C3 | g.C2}

COMPARE = (0, "compares define C0, C2, C3 (the relation) and C1 (cleared)")
UNDEFINED = {
    **{op: g.ARITHMETIC for op in list(ST1_FORMS) + list(POP_FORMS) + list(MEMORY_FORMS)},
    **{op: COMPARE for op in list(REGISTER_COMPARES) + list(MEMORY_COMPARES) + ["Ftst"]},
    **{op: (g.C0 | g.C2 | g.C3, "FCOMI and kin clear C1; C0, C2, C3 'not affected' by Intel's manual, "
            "'undefined' by older tables") for op in WITH_EFLAGS},
    "Fxam": (0, "FXAM defines all four: the class, and C1 the sign"),
    "FxamEmpty": (0, "FXAM defines all four: the class, and C1 the sign, of an empty register too"),
}


def mnemonic(op):
    """The instruction as case names give it: fsub st(1), fiadd m16, fcomp."""
    for suffix, text in (("St1", " st(1)"), ("M16", " m16"), ("M32", " m32"), ("M64", " m64"), ("Empty", "")):
        if op.endswith(suffix):
            return op[:-len(suffix)].lower() + text
    return op.lower()


# --- memory operands --------------------------------------------------------

def memory_operand(kind, bits):
    """The memory operand converted to 80 bits, exactly, and whether it is a
    denormal of its own format."""
    if kind in INTEGER_WIDTHS:
        width = INTEGER_WIDTHS[kind]
        n = bits - (1 << width) if bits >> (width - 1) else bits
        return g.ext(g.number(n)), False
    exponent_bits, fraction_bits = FLOAT_FORMATS[kind]
    sign = 0x8000 if bits >> (exponent_bits + fraction_bits) else 0
    exponent = bits >> fraction_bits & ((1 << exponent_bits) - 1)
    fraction = bits & ((1 << fraction_bits) - 1)
    if exponent == (1 << exponent_bits) - 1:
        return g.Ext(sign | 0x7FFF, 1 << 63 | fraction << (63 - fraction_bits)), False
    if exponent == 0 and fraction == 0:
        return g.Ext(sign, 0), False
    bias = (1 << (exponent_bits - 1)) - 1
    significand = fraction | (1 << fraction_bits if exponent else 0)
    value = g.number(significand) * g.two(max(exponent, 1) - bias - fraction_bits)
    return g.ext(-value if sign else value), exponent == 0


def read_operand(kind, bits, pc, rc):
    """The operand the operation takes: the memory operand as converted,
    whatever the precision and rounding fields (pc, rc); rounded to them,
    following that deviation."""
    operand, denormal = memory_operand(kind, bits)
    if g.DEVIATION.get("operand_rounded") and operand.se & 0x7FFF != 0x7FFF and not g.is_zero(operand):
        return g.rounded(operand.value(), pc, rc), denormal
    return operand, denormal


def model_memory(op, st0, bits, pc, rc):
    base, kind = MEMORY_FORMS[op]
    operand, denormal = read_operand(kind, bits, pc, rc)
    result, flags = g.model_arith(base, st0, operand, pc, rc)
    if denormal and not g.is_nan(st0):
        flags |= g.DE
    return result, flags


def memory_bits(kind, value):
    """The memory operand holding value (a number or its text)."""
    if kind in INTEGER_WIDTHS:
        return int(value) & ((1 << INTEGER_WIDTHS[kind]) - 1)
    return struct.unpack("<I" if kind == "m32" else "<Q", struct.pack("<f" if kind == "m32" else "<d",
                                                                      float(value)))[0]


def random_memory(rng, kind):
    if kind == "i16":
        return rng.getrandbits(16)
    if kind == "i32":
        return rng.getrandbits(rng.randint(2, 32))
    exponent_bits, fraction_bits = FLOAT_FORMATS[kind]
    bias = (1 << (exponent_bits - 1)) - 1
    return (rng.getrandbits(1) << (exponent_bits + fraction_bits) | rng.randint(bias - 40, bias + 40) << fraction_bits
            | rng.getrandbits(fraction_bits))


# --- arithmetic in the other forms -----------------------------------------

def register_form(op, a, b, pc, rc, name, basis=""):
    cw = g.control_word(pc, rc)
    label = "%s pc%d %s: %s" % (mnemonic(op), pc, rc, name)
    if op in ST1_FORMS:
        result, flags = g.model_arith(ST1_FORMS[op], a, b, pc, rc)
        g.case(FORMS_GROUP, label, op, cw, a, b, a, result, status=flags, stack=[a, result], basis=basis)
    else:
        result, flags = g.model_arith(POP_FORMS.get(op, "Fadd"), a, b, pc, rc)
        g.case(FORMS_GROUP, label, op, cw, a, b, result, status=flags, stack=[result], basis=basis)


def memory_form(op, st0, bits, pc, rc, name, basis=""):
    result, flags = model_memory(op, st0, bits, pc, rc)
    g.case(FORMS_GROUP, "%s pc%d %s: %s" % (mnemonic(op), pc, rc, name), op, g.control_word(pc, rc),
           g.Ext(0, bits), st0, result, status=flags, stack=[result], basis=basis)


QNAN = g.Ext(0x7FFF, 0xC000000000001234)
SNAN = g.Ext(0xFFFF, 0x8000000000005678)
INF = g.Ext(0x7FFF, 1 << 63)
DENORMAL = g.Ext(0, 0x0000123456789ABC)


def register_forms(rng):
    pairs = [(g.pattern(3), g.pattern(10), "3 and 10"), (g.pattern("0.1"), g.pattern("-7.3"), "0.1 and -7.3"),
             (g.ext(1 + g.two(-24) + g.two(-60)), g.pattern(1), "1 + 2^-24 + 2^-60 and 1")]
    specials = [(QNAN, g.pattern(2), "qNaN in st(0)"), (g.pattern(2), SNAN, "sNaN in st(1)"),
                (DENORMAL, g.pattern(1), "denormal st(0)"), (g.Ext(0, 0), g.pattern(5), "st(0) zero"),
                (INF, INF, "both infinite"), (g.p2(-8000), g.p2(-8400), "2^-8000 and 2^-8400"),
                (g.p2(9000), g.p2(-9000), "2^9000 and 2^-9000")]
    for op in list(ST1_FORMS) + list(POP_FORMS):
        for a, b, name in pairs:
            for pc in (24, 53, 64):
                for rc in MODES:
                    register_form(op, a, b, pc, rc, name)
        for a, b, name in specials:
            register_form(op, a, b, 64, "rn", name)
        for index in range(12):
            register_form(op, g.random_ext(rng), g.random_ext(rng), rng.choice((24, 53, 64)), rng.choice(MODES),
                          "random %d" % index)


MEMORY_VALUES = {
    "m32": ["0.1", "-2.5", "16777215", "1e-30"],
    "m64": ["0.1", "-2.5", "9007199254740991", "1e-300"],
    "i16": [3, -7, 32767, -32768],
    "i32": [3, -7, 2147483647, -2147483648],
}


def special_memory(kind):
    """Memory operands with a class of their own: (bits, st(0), name)."""
    two = g.pattern(2)
    if kind in INTEGER_WIDTHS:
        return [(0, two, "integer 0"), (0, g.Ext(0, 0), "integer 0, st(0) zero"), (5, QNAN, "qNaN st(0)"),
                (5, SNAN, "sNaN st(0)"), (5, INF, "st(0) infinite"), (5, DENORMAL, "st(0) denormal")]
    exponent_bits, fraction_bits = FLOAT_FORMATS[kind]
    top = (1 << exponent_bits) - 1
    sign = 1 << (exponent_bits + fraction_bits)
    quiet = 1 << (fraction_bits - 1)
    return [
        (0x3, two, "smallest denormal"), (sign | quiet - 5, two, "negative denormal"),
        (quiet | 1, g.pattern(3), "denormal, st(0) 3"),
        (top << fraction_bits | 1, two, "sNaN"), (sign | top << fraction_bits | 7, two, "negative sNaN"),
        (top << fraction_bits | quiet | 9, two, "qNaN"), (top << fraction_bits, two, "infinity"),
        (sign, two, "-0"), (0, g.Ext(0, 0), "0, st(0) zero"), (top << fraction_bits | quiet | 9, SNAN,
                                                                "qNaN, sNaN st(0)"),
        (sign | top << fraction_bits, INF, "-infinity, st(0) infinity"), (0x3, DENORMAL, "both denormal"),
    ]


def trap(rng, op, pc, kind_of_trap):
    """A case that catches one way of rounding twice, or None: 'operand', the
    memory operand rounded to the precision first; 'through64', the result
    rounded to 64 bits and then to the precision. (ST(0) divided by an m32,
    m16 or i32 has none under precision 24: a quotient within a 64-bit half
    ulp of a 25-bit tie is the tie itself.)"""
    base, kind = MEMORY_FORMS[op]
    operation = g.OPERATIONS[base][0]
    bits = random_memory(rng, kind)
    m, _ = memory_operand(kind, bits)
    if g.is_zero(m):
        return None
    if kind_of_trap == "operand":
        st0 = g.random_ext(rng, -20, 20) if operation in ("mul", "div") else g.rounded(
            g.number(rng.getrandbits(10)) * g.two(m.se % 0x8000 - g.BIAS - pc - rng.randint(-2, 8)) + g.two(-200))
        wrong = g.model_arith(base, st0, g.rounded(m.value(), pc), pc, "rn")[0]
    else:
        # st(0) so that the exact result lies within a 64-bit half ulp of a
        # tie at pc bits.
        e = rng.randint(-10, 10) + (m.se & 0x7FFF) - g.BIAS
        t = g.Ext(g.BIAS + e + (66 + rng.randint(0, 8) if operation in ("add", "sub") else 0),
                  1 << 63 | rng.getrandbits(pc - 1) << (64 - pc) | 1 << (63 - pc))
        tv, mv = t.value(), m.value()
        st0 = {"add": lambda: t, "sub": lambda: t, "mul": lambda: g.rounded(tv / mv),
               "div": lambda: g.rounded(mv / tv if base == "Fdivr" else tv * mv)}[operation]()
        if base == "Fsubr":
            st0 = g.negated(st0)
        with gmpy2.local_context(gmpy2.context(precision=300, emin=-100000, emax=100000)):
            x, y = st0.value(), mv
            exact = {"Fadd": x + y, "Fsub": x - y, "Fsubr": y - x, "Fmul": x * y, "Fdiv": x / y,
                     "Fdivr": y / x}[base]
        wrong = g.rounded(g.rounded(exact).value(), pc)
    right = model_memory(op, st0, bits, pc, "rn")[0]
    return (st0, bits) if (right.se, right.m) != (wrong.se, wrong.m) else None


def memory_forms(rng):
    for op, (base, kind) in MEMORY_FORMS.items():
        values = MEMORY_VALUES[kind]
        for index, value in enumerate(values):
            st0 = [g.pattern("3.3"), g.pattern(-100), g.pattern("0.7"), g.pattern("1e10")][index]
            for pc in (24, 53, 64):
                for rc in MODES:
                    if (index + pc + MODES.index(rc)) % 2:  # half of them: the sample spans all anyway
                        continue
                    memory_form(op, st0, memory_bits(kind, value), pc, rc, "%s with %s" % (value, g.Ext.hex(st0)))
        for bits, st0, name in special_memory(kind):
            memory_form(op, st0, bits, 64, "rn", name)
        for index in range(10):
            memory_form(op, g.random_ext(rng), random_memory(rng, kind), rng.choice((24, 53, 64)), rng.choice(MODES),
                        "random %d" % index)
        # An integer beyond 2^24 (or a double) under precision 24 is rounded
        # only with the result.
        for pc in (24, 53):
            kinds = ["through64"] + (["operand"] if pc == 24 and kind in ("m64", "i32") else [])
            for kind_of_trap in kinds:
                draw = random.Random("%s %d %s" % (op, pc, kind_of_trap))
                found = 0
                for _ in range(3000):  # bounded: a model without the trap finds none
                    if found == 6:
                        break
                    with g.hardware():  # a deviation's model would find none
                        made = trap(draw, op, pc, kind_of_trap)
                    if made:
                        found += 1
                        memory_form(op, made[0], made[1], pc, "rn", "%s trap %d" % (kind_of_trap, found))
    for op in ("FiaddM32", "FimulM32", "FisubrM32", "FidivrM32"):
        for rc in MODES:
            memory_form(op, g.pattern("0.5"), memory_bits("i32", 2 ** 25 + 2), 24, rc, "2^25 + 2 with 0.5")
            memory_form(op, g.pattern(3), memory_bits("i32", 2 ** 24 + 1), 24, rc, "2^24 + 1 with 3")


def range_limits():
    """Each form's overflow and underflow, masked: under precision 24 the
    largest extended value rounds up beyond the range and a denormal with
    more than 24 significant bits is rounded (tiny and inexact), whatever
    the other operand (0, or 1 where it multiplies or divides)."""
    largest, tiny = g.Ext(0x7FFE, (1 << 64) - 1), g.Ext(0, 0x00000000FFFFFFFF)
    pc = 24
    for op in list(ST1_FORMS) + list(POP_FORMS) + list(MEMORY_FORMS):
        base = ST1_FORMS.get(op) or POP_FORMS.get(op) or MEMORY_FORMS[op][0]
        neutral = "0" if base in ("Fadd", "Fsub", "Fsubr") else "1"
        for name, wanted, extreme in (("overflow", g.OE, largest), ("underflow", g.UE, tiny)):
            if op in MEMORY_FORMS:
                kind = MEMORY_FORMS[op][1]
                bits = memory_bits(kind, int(neutral) if kind in INTEGER_WIDTHS else float(neutral))
                # A reversed division divides the operand by ST(0): the
                # largest value's reciprocal is the tiny one.
                st0 = largest if base == "Fdivr" else extreme
                if model_memory(op, st0, bits, pc, "rn")[1] & wanted:
                    memory_form(op, st0, bits, pc, "rn", "%s of %s" % (name, g.Ext.hex(st0)),
                                basis=g.TINY_SEEN if wanted == g.UE else "")
                continue
            for a, b in ((extreme, g.pattern(neutral)), (g.pattern(neutral), extreme), (g.pattern(1), largest)):
                if g.model_arith(base, a, b, pc, "rn")[1] & wanted:
                    register_form(op, a, b, pc, "rn", "%s of %s and %s" % (name, g.Ext.hex(a), g.Ext.hex(b)),
                                  basis=g.TINY_SEEN if wanted == g.UE else "")
                    break


# --- comparisons -------------------------------------------------------------

def raises_on_quiet(op):
    """Whether a QNaN operand raises IE: all but the unordered forms."""
    return not op.startswith("Fucom")


def magnitude(e):
    if g.is_inf(e):
        return gmpy2.mpfr("-inf") if e.se & 0x8000 else gmpy2.mpfr("inf")
    return e.value()


def model_compare(op, x, y, denormal=False):
    """How ST(0) = x compares with y, and the flags; denormal: y was a
    denormal of its memory format."""
    if any(g.is_nan(e) or g.is_unsupported(e) for e in (x, y)):
        signals = any(g.is_snan(e) or g.is_unsupported(e) for e in (x, y)) or raises_on_quiet(op)
        return "unordered", g.IE if signals else 0
    flags = g.DE if denormal or g.is_denormal(x) or g.is_denormal(y) else 0
    vx, vy = magnitude(x), magnitude(y)
    return ("less" if vx < vy else "greater" if vx > vy else "equal"), flags


def compare_case(op, a, b, name, memory=None, cw=None, group=COMPARE_GROUP):
    """A = ST(0) and B = ST(1) for the register forms; for the memory forms
    ST(0) = B and the operand's bits (memory) in A."""
    cw = cw or g.control_word(64, "rn")
    if memory is not None:
        kind = MEMORY_COMPARES[op]
        operand, denormal = memory_operand(kind, memory)
        relation, flags = model_compare(op, b, operand, denormal)
        a = g.Ext(0, memory)
        pops = op.startswith("Fcomp") or op.startswith("Ficomp")
        stack = [] if pops else [b]
        expected, expected2 = (None, None) if pops else (b, None)
    else:
        relation, flags = model_compare(op, a, b)
        stack = {"keep": [a, b], "pop": [b], "pop2": []}[REGISTER_COMPARES[op]]
        expected, expected2 = (stack + [None, None])[:2]
    eflags = None
    if op in WITH_EFLAGS:
        eflags = EFLAGS[relation]
    else:
        flags |= CONDITION[relation]
    g.case(group, "%s: %s" % (mnemonic(op), name), op, cw, a, b, expected, expected2, status=flags,
           check="exact" if expected else "status", stack=stack, eflags=eflags)


UNNORMAL = g.Ext(0x3FFF, 0x4000000000000000)
PSEUDO_NAN = g.Ext(0x7FFF, 0x4000000000000001)
PSEUDO_INFINITY = g.Ext(0x7FFF, 0)
PSEUDO_DENORMAL = g.Ext(0, 0x8000000000000001)


def register_compares():
    one, two = g.pattern(1), g.pattern(2)
    pairs = [
        (one, two, "1 < 2"), (two, one, "2 > 1"), (g.pattern(-2), g.pattern(-1), "-2 < -1"),
        (g.pattern(3), g.pattern(3), "3 = 3"), (g.Ext(0, 0), g.Ext(0x8000, 0), "+0 = -0"),
        (one, g.Ext(0x3FFF, (1 << 63) + 1), "1 < 1 + 2^-63"),
        (g.negated(INF), one, "-inf < 1"), (INF, INF, "inf = inf"), (one, INF, "1 < inf"),
        (QNAN, one, "qNaN and 1"), (one, g.negated(QNAN), "1 and -qNaN"), (SNAN, one, "sNaN and 1"),
        (one, SNAN, "1 and sNaN"), (DENORMAL, g.Ext(0, 0), "denormal > 0"),
        (g.negated(DENORMAL), DENORMAL, "-denormal < denormal"), (UNNORMAL, one, "unnormal and 1"),
        (PSEUDO_DENORMAL, g.Ext(0, 0), "pseudo-denormal > 0"), (g.INDEFINITE, g.INDEFINITE, "indefinite twice"),
    ]
    for op in REGISTER_COMPARES:
        for a, b, name in pairs:
            compare_case(op, a, b, name)
        # Precision control does not round what is compared.
        compare_case(op, one, g.Ext(0x3FFF, (1 << 63) + 1), "1 < 1 + 2^-63 under pc24",
                     cw=g.control_word(24, "rz"))


def memory_compares():
    tenth = g.pattern("0.1")
    for op, kind in MEMORY_COMPARES.items():
        if kind in INTEGER_WIDTHS:
            low = -(1 << (INTEGER_WIDTHS[kind] - 1))
            rows = [(3, g.pattern(5), "5 > 3"), (5, g.pattern(3), "3 < 5"), (-7, g.pattern(-7), "-7 = -7"),
                    (0, g.Ext(0x8000, 0), "-0 = 0"), (-low - 1, g.ext(g.number(-low) - g.number("0.5")),
                                                      "%d.5 > %d" % (-low - 1, -low - 1)),
                    (low, g.negated(INF), "-inf < %d" % low), (1, QNAN, "qNaN and 1"), (1, SNAN, "sNaN and 1"),
                    (0, DENORMAL, "denormal > 0"), (0, UNNORMAL, "unnormal and 0")]
        else:
            exponent_bits, fraction_bits = FLOAT_FORMATS[kind]
            top = (1 << exponent_bits) - 1 << fraction_bits
            quiet = 1 << (fraction_bits - 1)
            rows = [(memory_bits(kind, 2), g.pattern(1), "1 < 2"), (memory_bits(kind, 1), g.pattern(2), "2 > 1"),
                    (memory_bits(kind, "0.1"), tenth, "0.1 (64 bits) and 0.1 (%s)" % kind),
                    (memory_bits(kind, 0.5), g.pattern(0.5), "0.5 = 0.5"),
                    (1 << (exponent_bits + fraction_bits), g.Ext(0, 0), "0 = -0"),
                    (top, g.pattern(1), "1 < inf"), (top | quiet | 1, g.pattern(1), "qNaN"),
                    (top | 1, g.pattern(1), "sNaN"), (5, g.Ext(0, 0), "0 < denormal"),
                    (5, g.ext(memory_operand(kind, 5)[0].value()), "denormal = its value"),
                    (memory_bits(kind, 1), QNAN, "qNaN st(0)")]
        for bits, st0, name in rows:
            compare_case(op, None, st0, name, memory=bits & ((1 << (INTEGER_WIDTHS.get(kind) or
                                                                   sum(FLOAT_FORMATS[kind]) + 1)) - 1))


def fxam_sign(e):
    """C1 after FXAM: the sign of what the register holds."""
    return g.C1 if e.se & 0x8000 else 0


def fxam_class(e):
    if g.is_unsupported(e):
        return "unsupported"
    if g.is_nan(e):
        return "nan"
    if g.is_inf(e):
        return "infinity"
    if g.is_zero(e):
        return "zero"
    return "denormal" if g.is_denormal(e) else "normal"


def examine_cases():
    one = g.pattern(1)
    values = [("0", g.Ext(0, 0)), ("denormal", DENORMAL), ("normal", g.pattern("1.5")),
              ("largest", g.Ext(0x7FFE, (1 << 64) - 1)), ("infinity", INF), ("qNaN", QNAN),
              ("sNaN", g.Ext(0x7FFF, 0x8000000000000001)), ("indefinite", g.Ext(0x7FFF, 0xC000000000000000)),
              ("pseudo-NaN", PSEUDO_NAN), ("pseudo-infinity", PSEUDO_INFINITY), ("unnormal", UNNORMAL),
              ("unnormal zero", g.Ext(0x1234, 0)), ("pseudo-denormal", PSEUDO_DENORMAL)]
    for name, value in values:
        for sign in ("+", "-"):
            e = value if sign == "+" else g.negated(value)
            status = CLASSES[fxam_class(e)] | fxam_sign(e)
            g.case(COMPARE_GROUP, "fxam: %s%s" % (sign, name), "Fxam", g.control_word(64, "rn"), e, one, e, one,
                   status=status, stack=[e, one])
            g.case(COMPARE_GROUP, "fxam: empty, holding %s%s" % (sign, name), "FxamEmpty",
                   g.control_word(64, "rn"), e, one, status=CLASSES["empty"] | fxam_sign(e), check="status",
                   stack=[None, one])
    # FTST: ST(0) against +0.
    for name, value in values:
        for sign in ("+", "-"):
            e = value if sign == "+" else g.negated(value)
            relation, flags = model_compare("Ftst", e, g.Ext(0, 0))
            g.case(COMPARE_GROUP, "ftst: %s%s" % (sign, name), "Ftst", g.control_word(64, "rn"), e, one, e, one,
                   status=flags | CONDITION[relation], stack=[e, one])


def cases(rng):
    """Every case of the operand forms and the comparisons."""
    g.UNDEFINED.update(UNDEFINED)
    register_forms(rng)
    memory_forms(rng)
    range_limits()
    register_compares()
    memory_compares()
    examine_cases()
