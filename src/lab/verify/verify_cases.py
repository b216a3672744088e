"""The model x87lab verify's expectations come from, computed with MPFR
(Debian's python3-gmpy2), never on the x87 under test, with the cases of
the core groups (arithmetic to special); the areas' modules add theirs,
and verify_table.py writes them all as the C++ table the build compiles.

The model of the x87:
15-bit exponent (normal numbers from 2^-16382), denormals down to a quantum
of 2^(-16382 - (p - 1)) at precision p (the reduced precisions round a
denormal result to their width too: established on the development machine,
where 2^-16445 + 2^-16445 gives 0 under precision 24), precision control
rounding the significand once to 24, 53 or 64 bits, and the four rounding
modes. Every exception is masked.

The status word is expected whole after every case: the condition codes,
the six flags, SF, ES and TOP, less the bits the processor makers leave
undefined for the instruction (UNDEFINED below); and the tag word, from
what the stack holds afterwards. The flags as the development machine
shows them: PE for an inexact result, C1 when its magnitude was rounded up,
UE when it is tiny after rounding (at the precision, with the exponent
unbounded) and inexact, OE with PE past the largest finite value, DE for a
denormal operand, IE and ZE as the manuals tabulate.
"""

import contextlib
import math
import random
import struct

import gmpy2
from gmpy2 import mpfr, mpz

import verify_trigonometric

MODES = {"rn": gmpy2.RoundToNearest, "rd": gmpy2.RoundDown, "ru": gmpy2.RoundUp, "rz": gmpy2.RoundToZero}
RC_BITS = {"rn": 0x000, "rd": 0x400, "ru": 0x800, "rz": 0xC00}
PC_BITS = {24: 0x000, 53: 0x200, 64: 0x300}
BIAS = 16383
EXACT = gmpy2.context(precision=400, emin=-40000, emax=40000)
REFERENCE = gmpy2.context(precision=400, emin=-40000, emax=40000)
# Exact unless a computation asks for rounding (the module's callers too).
gmpy2.set_context(EXACT)

# The deviation the model follows, as verify_deviations gives it (empty:
# the hardware): "precision" (the register roundings' precision),
# "mode" (every rounding's mode), "twice" (register results rounded first
# to this many bits), "flush" (denormal results flushed to zero), "doubles"
# (the registers as doubles: operands read, results rounded and values
# kept as doubles), "denormals_zero" (denormal operands read as zeros),
# "exact_pi" (the trigonometric reduction with pi itself),
# "operand_rounded" (a memory operand rounded to the precision field).
DEVIATION = {}


@contextlib.contextmanager
def following(deviation):
    """The model follows deviation (a dict as above) for the while."""
    kept = dict(DEVIATION)
    DEVIATION.clear()
    DEVIATION.update(deviation or {})
    try:
        yield
    finally:
        DEVIATION.clear()
        DEVIATION.update(kept)


def hardware():
    """The hardware's model for the while: where cases are searched for
    (the double-rounding traps) a deviation's model would find none."""
    return following({})


IE, DE, ZE, OE, UE, PE, SF, ES = 0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040, 0x0080
# EFLAGS: CF, PF, AF, ZF, SF, OF.
CF, PF, AF, ZF, SIGN_FLAG, OF = 0x0001, 0x0004, 0x0010, 0x0040, 0x0080, 0x0800
ARITHMETIC_EFLAGS = CF | PF | AF | ZF | SIGN_FLAG | OF
C0, C1, C2, C3 = 0x0100, 0x0200, 0x0400, 0x4000
SMALLEST_NORMAL_EXPONENT = -16382

# Condition codes the makers leave undefined (Intel SDM vol. 2, "FPU Flags
# Affected"; AMD APM vol. 5, the instruction's flag table), with the reason.
# The routine's first instruction is the one judged; a load or store
# routine's stack moves around it are not.
ARITHMETIC = (C0 | C2 | C3, "arithmetic: only C1 (rounding up) is defined")
ONLY_C1_ROUNDING = (C0 | C2 | C3, "only C1 (rounding up) is defined")
TRIGONOMETRIC = (C0 | C3, "C0 and C3 undefined; C1 also when C2 reports the operand out of range")
REMAINDER = (0, "C0, C3, C1 are the quotient's Q2, Q1, Q0 once complete; undefined while C2 says partial")
LOAD = (C0 | C2 | C3, "loads define C1 (stack overflow) only")
STORE = (C0 | C2 | C3, "stores define C1 (rounding up) only")
UNDEFINED = {
    **{name: ARITHMETIC for name in ("Fadd", "Fsub", "Fsubr", "Fmul", "Fdiv", "Fdivr", "Fsqrt", "Faddp")},
    **{name: ONLY_C1_ROUNDING for name in ("Fpatan", "F2xm1", "Fyl2x", "Fyl2xp1", "Fscale", "Frndint")},
    **{name: TRIGONOMETRIC for name in ("Fsin", "Fcos", "Fsincos", "Fptan")},
    "Fxtract": (C0 | C2 | C3, "only C1 (stack fault) is defined"),
    "Fprem": REMAINDER,
    "Fprem1": REMAINDER,
    "FldM64": LOAD,
    "FildM64": LOAD,
    "FstM32": STORE,
    "FstM64": STORE,
}
CONSTANTS = {"Fld1": lambda: mpfr(1), "Fldz": lambda: mpfr(0), "Fldpi": gmpy2.const_pi,
             "Fldl2e": lambda: 1 / gmpy2.const_log2(), "Fldl2t": lambda: gmpy2.log2(10),
             "Fldlg2": lambda: gmpy2.log10(2), "Fldln2": gmpy2.const_log2}
for _op in CONSTANTS:
    UNDEFINED[_op] = LOAD
UNDEFINED["FldpiFull"] = LOAD
UNDEFINED["FaddEmpty"] = (C0 | C2 | C3, "arithmetic: only C1 (rounding up, or 0 on underflow) is defined")
# Where C2 reports an incomplete operation, these become undefined too.
UNDEFINED_WHEN_C2 = {"Fsin": C1, "Fcos": C1, "Fsincos": C1, "Fptan": C1, "Fprem": C0 | C1 | C3,
                     "Fprem1": C0 | C1 | C3}


def compared_bits(op, status):
    mask = UNDEFINED[op][0]
    if status & C2:
        mask |= UNDEFINED_WHEN_C2.get(op, 0)
    return 0xFFFF & ~mask


def control_word(pc, rc):
    return 0x007F | PC_BITS[pc] | RC_BITS[rc]


def x87_context(pc, rc):
    """Results rounded as the x87 rounds them at precision pc, mode rc."""
    return gmpy2.context(precision=pc, emin=-16382 - pc + 2, emax=16384, subnormalize=True, round=MODES[rc])


class Ext:
    """An 80-bit pattern."""

    def __init__(self, sign_exponent, significand):
        self.se, self.m = sign_exponent, significand

    def value(self):
        """Exact value as an mpfr (finite numbers only)."""
        exponent = max(self.se & 0x7FFF, 1) - BIAS - 63
        with gmpy2.local_context(EXACT):
            v = mpfr(mpz(self.m)) * two(exponent)
            v = -v if self.se & 0x8000 else v
        if DEVIATION.get("doubles"):
            return as_double(v)
        if DEVIATION.get("denormals_zero") and is_denormal(self):
            return v * 0
        return v

    def __repr__(self):
        return "{0x%04X, 0x%016XULL}" % (self.se, self.m)

    def hex(self):
        return "%04x%016x" % (self.se, self.m)


def is_nan(e):
    return e.se & 0x7FFF == 0x7FFF and e.m & ((1 << 63) - 1) != 0


def is_snan(e):
    return is_nan(e) and not e.m & (1 << 62)


def is_inf(e):
    return e.se & 0x7FFF == 0x7FFF and e.m == 1 << 63


def is_unsupported(e):
    """An encoding the x87 refuses: unnormal, pseudo-NaN, pseudo-infinity."""
    return e.se & 0x7FFF != 0 and not e.m >> 63


def is_zero(e):
    return e.se & 0x7FFF == 0 and e.m == 0


def is_denormal(e):
    return e.se & 0x7FFF == 0 and e.m != 0


def tag(e):
    """The tag the x87 gives a register holding e: valid, zero, special."""
    if is_zero(e):
        return 1
    if e.se & 0x7FFF in (0, 0x7FFF) or not e.m >> 63:
        return 2
    return 0


def ext(x):
    """The 80-bit pattern of an mpfr value that the x87 format holds."""
    if gmpy2.is_nan(x):
        raise ValueError("NaN")
    sign = 0x8000 if gmpy2.is_signed(x) else 0
    if gmpy2.is_infinite(x):
        return Ext(sign | 0x7FFF, 1 << 63)
    if x == 0:
        return Ext(sign, 0)
    m, e = abs(x).as_mantissa_exp()
    m, e = int(m), int(e)
    zeros = (m & -m).bit_length() - 1
    m, e = m >> zeros, e + zeros
    top = m.bit_length() - 1
    biased = e + top + BIAS
    if biased >= 1:
        assert top <= 63
        return Ext(sign | biased, m << (63 - top))
    shift = e - (1 - BIAS - 63)
    assert shift >= 0, "not an x87 denormal"
    return Ext(sign, m << shift)


def two(k):
    """2^k, exactly."""
    with gmpy2.local_context(EXACT):
        return mpfr(2) ** k


def number(text_or_value):
    with gmpy2.local_context(EXACT):
        return mpfr(text_or_value)


def rounded(x, pc=64, rc="rn"):
    """x rounded once as the x87 rounds at precision pc, mode rc."""
    if DEVIATION.get("doubles"):
        pc, rc = 53, "rn"
    with gmpy2.local_context(x87_context(pc, rc)):
        return ext(+x)


def as_double(exact):
    """An exact value read as a double, as valgrind converts it: to
    nearest, but cut short where rounding up would carry into the next
    binade (2 - 2^-63 reads as 2 - 2^-52)."""
    found = []
    for mode in (gmpy2.RoundToNearest, gmpy2.RoundToZero):
        with gmpy2.local_context(gmpy2.context(precision=53, emin=-1073, emax=1024, subnormalize=True, round=mode)):
            found.append(+exact)
    nearest, cut = found
    if nearest != cut and gmpy2.is_finite(nearest) and gmpy2.is_finite(cut) and cut != 0 and \
            gmpy2.get_exp(nearest) != gmpy2.get_exp(cut):
        return cut
    return nearest


def held_as_double(e):
    """A register's value as a double holds it (NaNs and infinities as
    they are)."""
    if e is None or e.se & 0x7FFF == 0x7FFF:
        return e
    return ext(as_double(Ext.value(e)))


def nearest64(x):
    """The extended value nearest x, and x's distance from it in its ulps."""
    e = rounded(x)
    exponent = max(e.se & 0x7FFF, 1) - BIAS - 63
    with gmpy2.local_context(REFERENCE):
        residual = float((x - e.value()) / two(exponent))
    return e, residual


CASES = []


CHECKS = {"exact": "CheckExact", "ulp": "CheckUlp", "ulpinfo": "CheckUlpInfo", "status": "CheckStatus",
          "info": "CheckInfo"}
# Rules that rest on what the processors were seen to do, not on the
# manuals: the case says so. Seen on an AMD EPYC (family 25, model 17) and
# Intel Xeons (family 6, models 167 and 207).
C1_SEEN = ("C1 judged only where the result lies 1/2 ulp or more from the exact value: both makers' "
           "processors report the side of the exact value the result lies on from there")
REDUCTION_SEEN = ("reduced with Intel's documented 66-bit pi; AMD documents no reduction, and its processor "
                  "follows Intel's")
TINY_SEEN = "a denormal result rounded at the reduced precision too, as both makers' processors do"
NAN_TIE_SEEN = ("equal NaN significands, different signs: the manuals leave the sign open; an Intel returns the "
                "positive one in either order, no AMD is yet seen: information, not judged")
# Routines whose stack ends one lower or one higher than it began.
POPS = ("Faddp", "Fpatan", "Fyl2x", "Fyl2xp1")
PUSHES = ("Fsincos", "Fptan", "Fxtract")
STORES = ("FstM32", "FstM64")


def stack_after(op, a, b, expected, expected2):
    """What the stack holds when the status is taken, ST(0) first."""
    if op in POPS:
        return [expected]
    if op in PUSHES:
        return [expected, expected2, b]
    if op in STORES:  # taken before the stored value is loaded back
        return [a, b]
    if op in CONSTANTS:
        return [expected, a, b]
    return [expected, b]


def case(group, name, op, cw, a, b=None, expected=None, expected2=None, status=0, check="exact",
         residual=0.0, residual2=0.0, stack=None, ignore=0, c1_from_result=False, top=None, stored=None,
         flags_before=0, eflags=None, basis="", status_before=0, free_before=0):
    """One case; expected2 is the second result (ST(1)) where one is checked.
    status holds the flags and condition codes (TOP follows from the stack,
    where None is an empty register); ignore the bits not judged beyond the
    instruction's undefined ones; c1_from_result: C1 judged against the
    direction of the result given; stored: the bytes a store writes;
    flags_before: EFLAGS' low byte set before the instruction (SAHF's
    layout); eflags: ZF, PF and CF expected after the instruction, OF, SF
    and AF clear; basis: where the expectation rests on what processors
    were seen to do rather than on the manuals, what; status_before: the
    condition codes, flags and SF set right before the instruction;
    free_before: the registers emptied then (1: ST(0), 2: ST(1))."""
    if DEVIATION.get("doubles"):  # what a register holds, as a double
        expected, expected2 = held_as_double(expected), held_as_double(expected2)
    b = b or Ext(0, 0)
    if stack is None:
        stack = stack_after(op, a, b, expected or Ext(0, 0), expected2 or Ext(0, 0))
    top = (8 - len(stack)) & 7 if top is None else top
    tags = 0xFFFF
    for index, value in enumerate(stack):
        if value is None:
            continue
        place = 2 * ((top + index) & 7)
        tags = tags & ~(3 << place) | tag(value) << place
    status |= top << 11
    mask = compared_bits(op, status) & ~ignore & ~(C1 if c1_from_result else 0)
    CASES.append(dict(group=group, name=name, op=op, cw=cw, a=a, b=b, expected=expected or Ext(0, 0),
                      expected2=expected2, status=status & mask, mask=mask, tags=tags, check=check,
                      residual=residual, residual2=residual2, c1_from_result=c1_from_result, stored=stored,
                      flags_before=flags_before, flags_mask=0 if eflags is None else ARITHMETIC_EFLAGS,
                      flags=eflags or 0, basis=basis, status_before=status_before,
                      free_before=free_before))


def random_ext(rng, low=-40, high=40):
    exponent = rng.randint(low, high) + BIAS
    assert 1 <= exponent <= 0x7FFE
    return Ext((0x8000 if rng.random() < 0.5 else 0) | exponent, (1 << 63) | rng.getrandbits(63))


# --- the model ------------------------------------------------------------

def round_flags(fn, precision, rc, normal=SMALLEST_NORMAL_EXPONENT, emax=16384):
    """fn() rounded to the format (precision bits, normal numbers from
    2^normal, finite below 2^emax) as the model's deviation rounds, and the
    flags for it; the register format's is normal's default."""
    if not DEVIATION:
        return hardware_round_flags(fn, precision, rc, normal, emax)
    register = normal == SMALLEST_NORMAL_EXPONENT
    rc = DEVIATION.get("mode", rc)
    if register:
        precision = DEVIATION.get("precision", precision)
    if register and DEVIATION.get("doubles"):
        try:
            return hardware_round_flags(fn, 53, "rn", -1022, 1024)
        except ValueError:  # infinities that the operands became, met: a double's NaN
            return INDEFINITE, IE
    bits = DEVIATION.get("twice", 0)
    if register and precision < bits:
        first = hardware_round_flags(fn, bits, rc, normal, emax)[0]
        if first.se & 0x7FFF != 0x7FFF:
            value = first.value()
            fn = lambda: +value  # noqa: E731
    result, flags = hardware_round_flags(fn, precision, rc, normal, emax)
    if DEVIATION.get("flush") and is_denormal(result):
        result = Ext(result.se & 0x8000, 0)
    return result, flags


def hardware_round_flags(fn, precision, rc, normal=SMALLEST_NORMAL_EXPONENT, emax=16384):
    """fn() rounded once to the format, and the flags the x87 sets for it."""
    with gmpy2.local_context(gmpy2.context(precision=precision, emin=normal - precision + 2, emax=emax,
                                           subnormalize=True, round=MODES[rc])):
        r = fn()
    # The exponent unbounded: tininess is judged after rounding.
    with gmpy2.local_context(gmpy2.context(precision=precision, emin=-100000, emax=100000, round=MODES[rc])):
        u = fn()
    # Truncated far beyond the format: a result above it in magnitude was
    # rounded up, one equal to it was not.
    with gmpy2.local_context(gmpy2.context(precision=2000, emin=-100000, emax=100000,
                                           round=gmpy2.RoundToZero)):
        q = fn()
        truncated = gmpy2.get_context().inexact
    flags = 0
    if truncated or r != q:
        flags |= PE
        if gmpy2.cmp_abs(r, q) > 0:
            flags |= C1
        if u != 0 and abs(u) < two(normal):
            flags |= UE
    if abs(u) >= two(emax):
        flags |= OE
    return ext(r), flags


INDEFINITE = Ext(0xFFFF, 0xC000000000000000)
# The operation, and whether it takes ST(1) first (p op q with p = ST(1)).
OPERATIONS = {"Fadd": ("add", False), "Fsub": ("sub", False), "Fsubr": ("sub", True), "Fmul": ("mul", False),
              "Fdiv": ("div", False), "Fdivr": ("div", True), "Fsqrt": ("sqrt", False), "Faddp": ("add", True)}


def negated(e):
    return Ext(e.se ^ 0x8000, e.m)


def propagated(nans):
    """The NaN an operation on one or two NaN operands returns, quieted,
    and IE where one signals."""
    flags = IE if any(is_snan(e) for e in nans) else 0
    pick = nans[0]
    if len(nans) == 2:
        if is_snan(nans[0]) != is_snan(nans[1]):  # the quiet one
            pick = nans[1] if is_snan(nans[0]) else nans[0]
        else:  # the larger significand; of equal ones the positive (an Intel's)
            pick = max(nans, key=lambda e: (e.m, not e.se & 0x8000))
    return Ext(pick.se, pick.m | 1 << 62), flags


def model_arith(op, a, b, pc, rc):
    """Result and flags of an arithmetic routine, ST(0) = a, ST(1) = b."""
    kind, reversed_ = OPERATIONS[op]
    reads = [a] if kind == "sqrt" else [a, b]
    if any(is_unsupported(e) for e in reads):  # invalid in every computation (both makers' manuals)
        return INDEFINITE, IE
    nans = [e for e in reads if is_nan(e)]
    if nans:
        return propagated(nans)
    flags = DE if any(is_denormal(e) for e in reads) else 0
    p, q = (b, a) if reversed_ else (a, b)
    negative = lambda e: bool(e.se & 0x8000)
    if kind == "sqrt":
        if negative(a) and not is_zero(a):
            return INDEFINITE, IE
        if is_inf(a):
            return a, flags
    elif kind in ("add", "sub"):
        if kind == "sub":
            q = negated(q)
        if is_inf(p) and is_inf(q):
            return (p, flags) if negative(p) == negative(q) else (INDEFINITE, IE)
        if is_inf(p) or is_inf(q):
            return (p if is_inf(p) else q), flags
    elif kind == "mul":
        sign = 0x8000 if negative(p) != negative(q) else 0
        if (is_inf(p) and is_zero(q)) or (is_zero(p) and is_inf(q)):
            return INDEFINITE, IE
        if is_inf(p) or is_inf(q):
            return Ext(sign | 0x7FFF, 1 << 63), flags
    else:
        sign = 0x8000 if negative(p) != negative(q) else 0
        if (is_inf(p) and is_inf(q)) or (is_zero(p) and is_zero(q)):
            return INDEFINITE, IE
        if is_inf(p):
            return Ext(sign | 0x7FFF, 1 << 63), flags
        if is_inf(q):
            return Ext(sign, 0), flags
        if is_zero(q):  # ZE outranks DE in both makers' order of exceptions
            return Ext(sign | 0x7FFF, 1 << 63), ZE
    x, y = p.value(), q.value()
    fn = {"add": lambda: x + y, "sub": lambda: x + y, "mul": lambda: x * y, "div": lambda: x / y,
          "sqrt": lambda: gmpy2.sqrt(x)}[kind]
    result, rounding = round_flags(fn, pc, rc)
    return result, flags | rounding


def arithmetic(op, a, b, pc, rc, name, group="arithmetic"):
    result, flags = model_arith(op, a, b, pc, rc)
    tiny = pc != 64 and (is_denormal(result) or flags & UE)
    case(group, "%s pc%d %s: %s" % (op.lower(), pc, rc, name), op, control_word(pc, rc), a, b, result,
         status=flags, basis=TINY_SEEN if tiny else "")


def p2(k, sign=1):
    """2^k as a pattern."""
    return ext(number(sign) * two(k))


def pattern(x):
    """The extended value nearest x (a number or its text)."""
    return rounded(number(x))


def arithmetic_cases(rng):
    one = pattern(1)
    chosen = [
        # Exact at 64 bits, rounded at 24 and 53.
        ("Fadd", one, p2(-30), "1 + 2^-30"),
        ("Fadd", one, p2(-60), "1 + 2^-60"),
        # Halfway at 24 bits: ties to even.
        ("Fadd", one, p2(-24), "tie at 24 (1 + 2^-24)"),
        ("Fadd", pattern(1 + 2.0 ** -23), p2(-24), "tie at 24, odd (1 + 2^-23 + 2^-24)"),
        ("Fadd", one, p2(-53), "tie at 53 (1 + 2^-53)"),
        # Just above halfway: once to the width rounds up; through 64 bits
        # first it would fall on the tie and round to even.
        ("Fadd", ext(number(1) + two(-24)), p2(-70), "above the 24-bit tie by 2^-70"),
        ("Fadd", ext(number(1) + two(-53)), p2(-70), "above the 53-bit tie by 2^-70"),
        ("Fsub", one, p2(-70), "1 - 2^-70"),
        # Carries into the exponent.
        ("Fadd", ext(2 - two(-23)), p2(-25), "2 - 2^-23 + 2^-25"),
        ("Fadd", ext(2 - two(-63)), p2(-65), "2 - 2^-63 + 2^-65"),
        ("Fmul", ext(number(1) + two(-12)), ext(number(1) + two(-12)),
         "(1 + 2^-12)^2"),
        ("Fmul", pattern(3), pattern("0.333333333333333333333"), "3 x 1/3"),
        ("Fdiv", one, pattern(3), "1 / 3"),
        ("Fdiv", pattern(2), pattern(3), "2 / 3"),
        ("Fdivr", pattern(3), pattern(10), "10 / 3 (reversed)"),
        ("Fsub", pattern(10), pattern(3), "10 - 3"),
        ("Fsubr", pattern(3), pattern(10), "10 - 3 (reversed)"),
        ("Fsqrt", pattern(2), None, "sqrt 2"),
        ("Fsqrt", pattern(3), None, "sqrt 3"),
        ("Fsqrt", ext(number(1) + two(-23)), None, "sqrt (1 + 2^-23)"),
        ("Faddp", pattern(0.1), pattern(0.2), "0.1 + 0.2 (popping)"),
        # Results that underflow into the denormals.
        ("Fmul", p2(-8200), p2(-8200), "2^-8200 x 2^-8200"),
        ("Fmul", ext(number(3) * two(-8200)), ext(number(5) * two(-8230)),
         "denormal product with rounding"),
        ("Fdiv", p2(-16000), ext(mpfr("1e120", 64)), "denormal quotient"),
        ("Fsub", ext(number(3) * two(-16382)), p2(-16381), "3 x 2^-16382 - 2^-16381"),
        ("Fadd", p2(-16445), p2(-16445), "smallest denormal twice"),
        # Overflow.
        ("Fmul", p2(16000), p2(1000), "2^16000 x 2^1000"),
    ]
    for op, a, b, name in chosen:
        for pc in (24, 53, 64):
            for rc in MODES:
                arithmetic(op, a, b or Ext(0, 0), pc, rc, name)
    for op in ("Fadd", "Fsub", "Fsubr", "Fmul", "Fdiv", "Fdivr", "Fsqrt", "Faddp"):
        for index in range(2000):
            a, b = random_ext(rng), random_ext(rng)
            if op == "Fsqrt":
                a.se &= 0x7FFF
            if index % 10 == 0:  # near each other: cancellation
                b = Ext(a.se, a.m ^ rng.getrandbits(rng.randint(1, 40)))
            arithmetic(op, a, b, rng.choice((24, 53, 64)), rng.choice(list(MODES)), "random %d" % index)
    for op in OPERATIONS:
        wide_cases(rng, op)
        for pc in (24, 53):
            # A draw of their own: how many tries a trap takes depends on the model.
            double_rounding_traps(random.Random("%s %d" % (op, pc)), op, pc)


def random_denormal(rng):
    return Ext(0x8000 if rng.random() < 0.5 else 0, rng.getrandbits(rng.randint(1, 63)) or 1)


def wide_cases(rng, op):
    """Operands and results over the whole exponent range: denormal operands,
    results near overflow and in or near the denormals."""
    kind = OPERATIONS[op][0]
    for index in range(400):
        sort = index % 4
        a, b = random_ext(rng, -16382, 16383), random_ext(rng, -16382, 16383)
        if sort == 1:  # a denormal operand
            if rng.random() < 0.5 or kind == "sqrt":
                a = random_denormal(rng)
            else:
                b = random_denormal(rng)
        elif sort in (2, 3):  # the result's exponent near the top or the bottom
            target = rng.randint(16380, 16384) if sort == 2 else rng.randint(-16450, -16375)
            e = rng.randint(-8000, 8000) if kind in ("mul", "div") else min(max(target, -16382), 16383)
            a = random_ext(rng, e, e)
            rest = {"mul": target - e, "div": e - target, "add": target, "sub": target, "sqrt": 0}[kind]
            if kind == "sqrt":
                a = random_ext(rng, 2 * target, 2 * target) if -16382 <= 2 * target <= 16383 else random_denormal(rng)
            elif -16382 <= rest <= 16383:
                b = random_ext(rng, rest, rest)
            else:
                b = random_denormal(rng)
            if kind in ("add", "sub") and sort == 3:  # cancellation into the denormals
                b = Ext(a.se ^ (0x8000 if kind == "add" else 0), a.m ^ rng.getrandbits(rng.randint(1, 63)))
            if OPERATIONS[op][1] and kind == "div":
                a, b = b, a
        if kind == "sqrt":
            a.se &= 0x7FFF
        arithmetic(op, a, b, rng.choice((24, 53, 64)), rng.choice(list(MODES)), "whole range %d" % index)


def double_rounding_traps(rng, op, pc):
    """Results within a 64-bit half ulp of a tie at the precision, off the
    tie: rounded through 64 bits (or 53 first, under 24) they fall on it
    and go to even; rounded once they go to the side they lie on."""
    with hardware():
        found = trap_operands(rng, op, pc)
    for index, (a, b) in enumerate(found, 1):
        arithmetic(op, a, b, pc, "rn", "double-rounding trap %d" % index)


def trap_operands(rng, op, pc):
    """The operands of up to 110 traps, searched for at random."""
    kind, reversed_ = OPERATIONS[op]
    found = []
    for _ in range(20000):  # bounded: a model without the trap finds none
        if len(found) == 110:
            break
        e = rng.randint(-60, 60)
        # t: a tie at pc bits, with a random p + 1-bit significand.
        t = Ext(BIAS + e, (1 << 63) | rng.getrandbits(pc - 1) << (64 - pc) | 1 << (63 - pc))
        tv = t.value()
        if kind in ("add", "sub"):
            d = random_ext(rng, e - 64 - rng.randint(2, 12), e - 64 - 2)
            a, b = t, d
            if kind == "sub":
                b = negated(d)
        elif kind == "mul":
            a = random_ext(rng, -20, 20)
            a.se &= 0x7FFF
            b = rounded(tv / a.value())
        elif kind == "div":
            b = random_ext(rng, -20, 20)
            b.se &= 0x7FFF
            a = rounded(tv * b.value())
        else:
            square = rounded(tv * tv)
            a = Ext(square.se, square.m + rng.choice((-2, -1, 1, 2)))
            b = Ext(0, 0)
        if reversed_:
            a, b = b, a
        result, _ = model_arith(op, a, b, pc, "rn")
        x = {"add": lambda: a.value() + b.value(), "sub": lambda: (b.value() - a.value()) if reversed_
             else (a.value() - b.value()), "mul": lambda: a.value() * b.value(),
             "div": lambda: (b.value() / a.value()) if reversed_ else (a.value() / b.value()),
             "sqrt": lambda: gmpy2.sqrt(a.value())}[kind]
        with gmpy2.local_context(gmpy2.context(precision=200, emin=-100000, emax=100000)):
            exact = x()
        twice = rounded(rounded(exact).value(), pc)
        if (twice.se, twice.m) != (result.se, result.m):
            found.append((a, b))
    return found


# --- precision scope ------------------------------------------------------

# The memory formats: fraction bits, exponent bits, the smallest normal
# exponent and the first exponent beyond the finite range.
FORMATS = {32: (23, 8, -126, 128), 64: (52, 11, -1022, 1024)}


def little(value, size):
    return (value & ((1 << 8 * size) - 1)).to_bytes(size, "little")


def float_bits(e, width):
    """The m32/m64 bits of a pattern the format holds (NaNs keep their top
    fraction bits)."""
    fraction, exponent_bits, _, _ = FORMATS[width]
    sign = (e.se >> 15) << (width - 1)
    if e.se & 0x7FFF == 0x7FFF:
        top = (e.m & ((1 << 63) - 1)) >> (63 - fraction)
        return sign | ((1 << exponent_bits) - 1) << fraction | top
    if is_zero(e):
        return sign
    packed = struct.pack("<f" if width == 32 else "<d", float(abs(e.value())))
    return sign | int.from_bytes(packed, "little")


def double_bits(x):
    """The m64 pattern of an mpfr that a double holds, in a pattern's low 64 bits."""
    import struct
    return Ext(0, struct.unpack("<Q", struct.pack("<d", float(x)))[0])


def store_rounded(x, bits, rc):
    """x stored to m32 or m64: the value loaded back, and the store's flags."""
    normal, emax = (-126, 128) if bits == 24 else (-1022, 1024)
    return round_flags(lambda: +x, bits, rc, normal, emax)


def precision_scope_cases(rng):
    for pc in (24, 53):
        for index in range(20):
            d = mpfr(rng.uniform(-1e10, 1e10), 53)
            case("precision-scope", "fld m64 pc%d keeps 53 bits #%d" % (pc, index), "FldM64", control_word(pc, "rn"),
                 double_bits(d), expected=ext(d), status=DE if is_denormal(ext(d)) else 0)
            n = rng.getrandbits(63) - (1 << 62)
            case("precision-scope", "fild m64 pc%d keeps 63 bits #%d" % (pc, index), "FildM64",
                 control_word(pc, "rn"), Ext(0, n & ((1 << 64) - 1)), expected=ext(number(n)))
    for rc in MODES:
        for index in range(10):
            a = random_ext(rng, -150, 150)
            for op, bits in (("FstM32", 24), ("FstM64", 53)):
                stored, flags = store_rounded(a.value(), bits, rc)
                width = 32 if bits == 24 else 64
                case("precision-scope", "fst m%s %s under pc64 #%d" % (op[-2:], rc, index), op,
                     control_word(64, rc), a, expected=stored, status=flags,
                     stored=little(float_bits(stored, width), width // 8))
    # Not governed by precision control: exact integers, scalings and
    # significands beyond 24 bits, and transcendental results within 1 ulp
    # of 64 bits.
    for pc in (24, 53):
        value = ext(number(12345678) + number(0.5) + two(-30))
        frndint("precision-scope", "frndint pc%d, 27-bit integer" % pc, value, pc, "rn")
        # The constants: 64 bits in the rounding mode, whatever the precision.
        for op, value in CONSTANTS.items():
            for rc in MODES:
                with gmpy2.local_context(REFERENCE):
                    exact = value()
                case("precision-scope", "%s pc%d %s" % (op.lower(), pc, rc), op, control_word(pc, rc), Ext(0, 0),
                     expected=rounded(exact, 64, rc))
        # Integers wider than the precision, in every mode.
        for rc in MODES:
            for index in range(8):
                x = random_ext(rng, pc + 1, 62)
                frndint("precision-scope", "frndint pc%d %s, wider than %d bits #%d" % (pc, rc, pc, index), x, pc, rc)
        value = ext(number(1) + two(-60))
        case("precision-scope", "fscale pc%d keeps 64 bits" % pc, "Fscale", control_word(pc, "rn"), value,
             pattern(5), ext(value.value() * 32))
        case("precision-scope", "fxtract pc%d keeps 64 bits" % pc, "Fxtract", control_word(pc, "rn"),
             ext(value.value() * 1024), expected=value, expected2=pattern(10))
        for op, fn, x in (("Fsin", gmpy2.sin, "0.5"), ("Fcos", gmpy2.cos, "0.5"), ("F2xm1", lambda v: gmpy2.exp2(v) - 1, "0.3")):
            arg = ext(mpfr(x, 64))
            with gmpy2.local_context(REFERENCE):
                e, r = nearest64(fn(arg.value()))
            case("precision-scope", "%s pc%d within 1 ulp of 64 bits" % (op.lower(), pc), op, control_word(pc, "rn"),
                 arg, expected=e, check="ulp", residual=r, status=PE if r else 0, c1_from_result=True,
                 basis=C1_SEEN)


# --- transcendental ---------------------------------------------------------

def reduced(x):
    """The argument whose exact function the hardware gives for x
    (verify_trigonometric); x itself, following a reduction with pi."""
    return x if DEVIATION.get("exact_pi") else verify_trigonometric.reduced(x)


def transcendental(op, a, b, name, info):
    b = b or Ext(0, 0)
    with gmpy2.local_context(REFERENCE):
        x, y = a.value(), b.value()
        if op in verify_trigonometric.TRIGONOMETRIC:
            x = reduced(x)
        if op == "Fsin":
            results = [gmpy2.sin(x)]
        elif op == "Fcos":
            results = [gmpy2.cos(x)]
        elif op == "Fsincos":
            results = [gmpy2.cos(x), gmpy2.sin(x)]
        elif op == "Fptan":
            results = [None, gmpy2.tan(x)]
        elif op == "Fpatan":
            results = [gmpy2.atan2(y, x)]
        elif op == "F2xm1":
            results = [gmpy2.expm1(x * gmpy2.log(2))]
        elif op == "Fyl2x":
            results = [y * gmpy2.log2(x)]
        else:
            results = [y * gmpy2.log1p(x) / gmpy2.log(2)]
    first, r1 = (pattern(1), 0.0) if results[0] is None else nearest64(results[0])
    second, r2 = nearest64(results[1]) if len(results) > 1 else (None, 0.0)
    # C1 follows the rounding of the rounded result, where it is settled
    # (FSINCOS: where both are rounded alike). An exact result (2^1 - 1,
    # 3 log2 2) may still carry PE: the approximation does not know it is
    # exact (the development machine's AMD processor sets it), so PE is
    # judged only where the result is not.
    exact = r1 == 0 and r2 == 0
    beyond = op in verify_trigonometric.TRIGONOMETRIC and abs(a.value()) >= verify_trigonometric.PI66 / 4
    case("transcendental", "%s %s" % (op.lower(), name), op, control_word(64, "rn"), a, b, first, second,
         check="ulpinfo" if info else "ulp", residual=r1, residual2=r2, status=0 if exact else PE,
         ignore=PE if exact else 0, c1_from_result=True,
         basis=C1_SEEN + ("; " + REDUCTION_SEEN if beyond else ""))


def full(rng, x):
    """x with the significand's last 11 bits, below a double's, filled at random."""
    e = ext(mpfr(x, 64))
    return Ext(e.se, e.m | rng.getrandbits(11)) if e.m else e


def transcendental_cases(rng):
    quarter = 0.785
    for op in ("Fsin", "Fcos", "Fsincos", "Fptan"):
        for x in ("1e-10", "0.1", "0.5", "0.785"):
            for sign in ("", "-"):
                transcendental(op, ext(mpfr(sign + x, 64)), None, "x=%s%s" % (sign, x), False)
        for index in range(150):
            transcendental(op, full(rng, rng.uniform(-quarter, quarter)), None, "random %d" % index, False)
    for index in range(200):
        transcendental("F2xm1", full(rng, rng.uniform(-0.999, 0.999)), None, "random %d" % index, False)
    for x in ("-1", "-0.5", "1e-10", "0.5", "1"):
        transcendental("F2xm1", ext(mpfr(x, 64)), None, "x=%s" % x, False)
    for index in range(200):
        transcendental("Fyl2x", full(rng, math.exp(rng.uniform(-700, 700))), full(rng, rng.uniform(-4, 4)),
                       "random %d" % index, False)
        transcendental("Fyl2xp1", full(rng, rng.uniform(-0.29, 0.29)), full(rng, rng.uniform(-4, 4)),
                       "random %d" % index, False)
        transcendental("Fpatan", random_ext(rng, -10, 10), random_ext(rng, -10, 10), "random %d" % index, False)
    for x, y in (("0.1", "1"), ("1", "1"), ("2", "3"), ("1e300", "1")):
        transcendental("Fyl2x", ext(mpfr(x, 64)), ext(mpfr(y, 64)), "x=%s y=%s" % (x, y), False)
    for x in ("1", "10", "0.1"):
        transcendental("Fpatan", pattern(1), ext(mpfr(x, 64)), "y=%s x=1" % x, False)


def neighbour(x, step):
    """The extended value step ulps above x (below, for a negative step)."""
    with gmpy2.local_context(gmpy2.context(precision=64)):
        v = +x
        for _ in range(abs(step)):
            v = gmpy2.next_above(v) if step > 0 else gmpy2.next_below(v)
        return v


def trigonometric_cases():
    """The cases beyond pi/4, whose trigonometric functions take the
    argument reduced as the hardware reduces it (verify_trigonometric)."""
    rng = random.Random(66)
    for op in verify_trigonometric.TRIGONOMETRIC:
        for x in ("1", "3.14159265358979323851", "100", "1e6", "1e18", "9.2e18"):
            transcendental(op, ext(mpfr(x, 64)), None, "x=%s (66-bit pi)" % x, False)
        transcendental(op, Ext(0x403D, (1 << 64) - 1), None, "x just below 2^63 (66-bit pi)", False)
        # Every binade from 1 to 2^62, full 64-bit significands.
        for exponent in range(0, 63):
            x = mpfr(mpz((1 << 63) | rng.getrandbits(63))) * two(exponent - 63)
            transcendental(op, ext(-x if rng.random() < 0.5 else x), None,
                             "2^%d <= |x| < 2^%d (66-bit pi)" % (exponent, exponent + 1), False)
        # Near multiples of pi/2 where the function is near zero (the sine
        # at even multiples, the cosine at odd, the tangent at both): there
        # the two reductions part by more than an ulp.
        multiples = list(range(1, 9)) + [rng.getrandbits(bits) | 1 << (bits - 1) for bits in range(10, 63, 4)]
        for k in multiples:
            if {"Fsin": k % 2, "Fcos": 1 - k % 2}.get(op, 0):
                continue
            with gmpy2.local_context(verify_trigonometric.WORKING):
                centre = k * verify_trigonometric.PI66 / 2
            for step in (-1, 0, 1):
                sign = -1 if rng.random() < 0.5 else 1
                transcendental(op, ext(sign * neighbour(centre, step)), None,
                                 "%+d ulp from %d p/2 (66-bit pi)" % (step, sign * k), False)


# --- range, integer and scale, special ----------------------------------

def range_cases():
    for op in ("Fsin", "Fcos", "Fptan", "Fsincos"):
        for x in (p2(63), p2(64), p2(100), ext(-two(63)), p2(16000)):
            case("range", "%s |x| >= 2^63: %s" % (op.lower(), x.hex()), op, control_word(64, "rn"), x,
                 expected=x, status=C2, stack=[x, Ext(0, 0)])
        below = Ext(0x403D, (1 << 64) - 1)
        # The value is not judged here, nor C1, its rounding.
        case("range", "%s just below 2^63: C2 clear" % op.lower(), op, control_word(64, "rn"), below,
             status=PE, check="status", ignore=C1, stack=[below] * (len(stack_after(op, below, below, below, below)) - 1)
             + [Ext(0, 0)])


def model_frndint(x, rc):
    """FRNDINT of x: the integer in the rounding mode, whatever the precision."""
    with gmpy2.local_context(gmpy2.context(precision=64, round=MODES[rc])):
        return round_flags(lambda: gmpy2.rint(x.value()), 64, rc)


def frndint(group, name, x, pc, rc):
    result, flags = model_frndint(x, rc)
    case(group, name, "Frndint", control_word(pc, rc), x, expected=result,
         status=flags | (DE if is_denormal(x) else 0))


def fscale(group, name, a, b, pc, rc):
    scale = int(gmpy2.trunc(b.value()))
    result, flags = round_flags(lambda: a.value() * two(scale), 64, rc)
    case(group, name, "Fscale", control_word(pc, rc), a, b, result, status=flags | (DE if is_denormal(a) else 0))


def model_remainder(op, a, b):
    """FPREM's (truncating) or FPREM1's (nearest) complete remainder of
    finite a by b, and the quotient's low bits in C0, C3, C1."""
    with gmpy2.local_context(EXACT):
        x, y = a.value(), b.value()
        q = x / y
        q = gmpy2.trunc(q) if op == "Fprem" else gmpy2.rint(q)
        r = x - q * y
        if r == 0:
            r = number(0) * (-1 if a.se & 0x8000 else 1)
    bits = int(abs(q)) & 7
    return ext(r), (C0 if bits & 4 else 0) | (C3 if bits & 2 else 0) | (C1 if bits & 1 else 0)


def integer_cases():
    values = ["2.5", "-2.5", "3.5", "0.5", "-0.5", "-0.4", "1.75", "12345.5"]
    for rc in MODES:
        for v in values:
            frndint("integer-and-scale", "frndint %s %s" % (rc, v), pattern(v), 64, rc)
        frndint("integer-and-scale", "frndint %s 2^62 + 0.5" % rc, ext(two(62) + number("0.5")), 64, rc)
    for a, b in (("1.5", "3"), ("1.5", "-2.7"), ("-3", "10.9"), ("1", "-16400"), ("1.25", "0"), ("1.5", "20000"),
                 ("1.5", "-16445")):
        fscale("integer-and-scale", "fscale %s by %s" % (a, b), pattern(a), pattern(b), 64, "rn")
    for x in ("10.5", "-0.1", "1", "3e-4000"):
        v = ext(mpfr(x, 64))
        e, m = gmpy2.frexp(v.value())
        case("integer-and-scale", "fxtract %s" % x, "Fxtract", control_word(64, "rn"), v,
             expected=ext(m * 2), expected2=pattern(int(e) - 1))
    denormal = p2(-16400)
    case("integer-and-scale", "fxtract of a denormal: its true exponent", "Fxtract", control_word(64, "rn"), denormal,
         expected=pattern(1), expected2=pattern(-16400), status=DE)
    for op in ("Fprem", "Fprem1"):
        for a, b in (("10.5", "3"), ("7", "2"), ("100", "7"), ("1e10", "3"), ("5", "10"), ("-10.5", "3")):
            r, status = model_remainder(op, pattern(a), pattern(b))
            case("integer-and-scale", "%s %s rem %s" % (op.lower(), a, b), op, control_word(64, "rn"), pattern(a),
                 pattern(b), r, status=status)
        # The partial remainder's value is the processor's choice.
        case("integer-and-scale", "%s 2^100 rem 3: partial (C2 set)" % op.lower(), op, control_word(64, "rn"),
             p2(100), pattern(3), status=C2, check="status", stack=[p2(90), pattern(3)])


def stack_fault_cases():
    """Stack overflow and underflow, masked: the real indefinite, IE with SF,
    C1 telling which."""
    one = pattern(1)
    for pc in (24, 64):
        for rc in ("rn", "rz"):
            a, b = pattern(3), pattern(5)
            # Seven registers full; FLDPI wraps TOP onto B's register.
            case("special", "fldpi onto a full stack pc%d %s: overflow" % (pc, rc), "FldpiFull", control_word(pc, rc),
                 a, b, INDEFINITE, one, status=IE | SF | C1, stack=[INDEFINITE] + [one] * 6 + [a], top=7)
            case("special", "fadd from an empty st(2) pc%d %s: underflow" % (pc, rc), "FaddEmpty",
                 control_word(pc, rc), a, b, INDEFINITE, status=IE | SF)
    # A stack fault outranks a denormal operand (both makers' manuals): no DE.
    case("special", "fadd a denormal from an empty st(2): underflow, no DE", "FaddEmpty", control_word(64, "rn"),
         p2(-16400), pattern(5), INDEFINITE, status=IE | SF)


def special_cases():
    pos0, neg0 = Ext(0, 0), Ext(0x8000, 0)
    inf, ninf = Ext(0x7FFF, 1 << 63), Ext(0xFFFF, 1 << 63)
    indefinite = Ext(0xFFFF, 0xC000000000000000)
    qnan = Ext(0x7FFF, 0xC000000000001234)
    nqnan = Ext(0xFFFF, 0xC000000000005678)
    snan = Ext(0x7FFF, 0x8000000000001234)
    one = pattern(1)
    denormal = p2(-16400)
    cw = control_word(64, "rn")
    rows = [
        ("+0 + -0 = +0", "Fadd", control_word(64, "rn"), pos0, neg0, pos0, 0, 0),
        ("+0 + -0 = -0 rounding down", "Fadd", control_word(64, "rd"), pos0, neg0, neg0, 0, 0),
        ("-0 + -0 = -0", "Fadd", cw, neg0, neg0, neg0, 0, 0),
        ("1 - 1 = +0", "Fsub", cw, one, one, pos0, 0, 0),
        ("1 - 1 = -0 rounding down", "Fsub", control_word(64, "rd"), one, one, neg0, 0, 0),
        ("-0 x 5 = -0", "Fmul", cw, neg0, pattern(5), neg0, 0, 0),
        ("sqrt -0 = -0", "Fsqrt", cw, neg0, None, neg0, IE, 0),
        ("inf + 1 = inf", "Fadd", cw, inf, one, inf, IE, 0),
        ("inf - inf: indefinite", "Fsub", cw, inf, inf, indefinite, IE, IE),
        ("0 x inf: indefinite", "Fmul", cw, pos0, inf, indefinite, IE, IE),
        ("0 / 0: indefinite", "Fdiv", cw, pos0, pos0, indefinite, IE, IE),
        ("sqrt -1: indefinite", "Fsqrt", cw, pattern(-1), None, indefinite, IE, IE),
        ("1 / 0 = inf, ZE", "Fdiv", cw, one, pos0, inf, ZE, ZE),
        ("-1 / 0 = -inf, ZE", "Fdiv", cw, pattern(-1), pos0, ninf, ZE, ZE),
        ("1 / -inf = -0", "Fdiv", cw, one, ninf, neg0, 0, 0),
        ("qNaN + 1 = the qNaN", "Fadd", cw, qnan, one, qnan, IE, 0),
        ("1 + qNaN = the qNaN", "Fadd", cw, one, qnan, qnan, IE, 0),
        ("negative qNaN keeps its sign", "Fmul", cw, nqnan, one, nqnan, IE, 0),
        ("sNaN + 1: quieted, IE", "Fadd", cw, snan, one, qnan, IE, IE),
        ("two NaNs: the larger significand", "Fadd", cw, qnan, nqnan, nqnan, IE, 0),
        ("sin inf: indefinite", "Fsin", cw, inf, None, indefinite, IE, IE),
        ("denormal + 0: exact, DE", "Fadd", cw, denormal, pos0, denormal, DE, DE),
        ("denormal x 1: exact, DE", "Fmul", cw, denormal, one, denormal, DE, DE),
        ("denormal + denormal: exact", "Fadd", cw, denormal, denormal, p2(-16399), 0, 0),
        ("1 + denormal = 1 (pc64)", "Fadd", cw, one, denormal, one, DE, DE),
        # A denormal beside a higher-ranked exception, or a QNaN, sets no DE:
        # the manuals' order of exceptions.
        ("denormal / +0 = inf, ZE alone", "Fdiv", cw, denormal, pos0, inf, ZE, ZE),
        ("-denormal / +0 = -inf, ZE alone", "Fdiv", cw, negated(denormal), pos0, ninf, ZE, ZE),
        ("denormal / -0 = -inf, ZE alone (reversed)", "Fdivr", cw, neg0, denormal, ninf, ZE, ZE),
        ("sqrt -denormal: indefinite, IE alone", "Fsqrt", cw, negated(denormal), None, indefinite, IE, IE),
        ("denormal + sNaN: quieted, IE alone", "Fadd", cw, denormal, snan, qnan, IE, IE),
        ("denormal x qNaN = the qNaN, no flag", "Fmul", cw, denormal, qnan, qnan, 0, 0),
    ]
    for name, op, word, a, b, expected, _, status in rows:
        if op == "Fsin":
            case("special", name, op, word, a, b, expected, status=status)
            continue
        # The flags from the model (the tests hold it to the hand-worked result).
        _, flags = model_arith(op, a, b or Ext(0, 0), 64, "rn" if word == cw else "rd")
        case("special", name, op, word, a, b, expected, status=flags)
    # Two NaNs of equal significands and different signs, both orders.
    nsnan = negated(snan)
    for name, op, a, b, expected, status in (
            ("+qNaN + -qNaN, equal significands", "Fadd", qnan, negated(qnan), qnan, 0),
            ("-qNaN + +qNaN, equal significands", "Fadd", negated(qnan), qnan, qnan, 0),
            ("-qNaN x +qNaN, equal significands", "Fmul", negated(qnan), qnan, qnan, 0),
            ("+sNaN + -sNaN, equal significands: quieted, IE", "Fadd", snan, nsnan, qnan, IE),
            ("-sNaN + +sNaN, equal significands: quieted, IE", "Fadd", nsnan, snan, qnan, IE)):
        case("special", name, op, cw, a, b, expected, status=status, check="info", basis=NAN_TIE_SEEN)
