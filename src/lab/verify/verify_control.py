"""verify's control, state, exception and unmasked groups: the stack and
control instructions, the state saved and restored, the exceptions of the
operand formats, and unmasked exceptions as a program meets them.

Called with the generator module (verify_cases) so that the cases join its
table and use its model."""

import random

import gmpy2

import verify_cases as g
import verify_transfer

UNDEFINED = {
    "Fincstp": ("C0 C2 C3", "FINCSTP/FDECSTP: C1 cleared, C0, C2, C3 undefined"),
    "Fdecstp": ("C0 C2 C3", "FINCSTP/FDECSTP: C1 cleared, C0, C2, C3 undefined"),
    "FfreeSt1": ("C0 C1 C2 C3", "FFREE: C0 to C3 undefined"),
    "FfreeSt0": ("C0 C1 C2 C3", "FFREE: C0 to C3 undefined"),
    "Fninit": ("", "FNINIT: the whole status word cleared"),
    "Fnclex": ("C0 C1 C2 C3", "FNCLEX: the flags, ES, SF and B cleared; C0 to C3 undefined"),
    "FnclexStack": ("C0 C1 C2 C3", "FNCLEX: the flags, ES, SF and B cleared; C0 to C3 undefined"),
    "Fldcw": ("C0 C1 C2 C3", "FLDCW: C0 to C3 undefined"),
    "Fldenv": ("", "FLDENV: the status word loaded whole"),
    "Frstor": ("", "FRSTOR: the status word restored whole"),
    "Fxsave": ("", "FXSAVE changes nothing; the status word is FLDENV's"),
    "Fxrstor": ("", "FXRSTOR: the status word restored whole"),
    "Fldenv16": ("", "FLDENV: the status word loaded whole"),
    "Fnstenv16": ("", "FNSTENV: the status word stored whole"),
    "Fnsave16": ("", "FRSTOR: the status word restored whole"),
    "ExcFldM32": ("C0 C2 C3", "loads define C1 (stack overflow) only"),
    "ExcFldM80": ("C0 C2 C3", "loads define C1 (stack overflow) only"),
    "UnmaskedFadd": ("C0 C2 C3", "arithmetic: only C1 (rounding up) is defined"),
    "UnmaskedFmul": ("C0 C2 C3", "arithmetic: only C1 (rounding up) is defined"),
    "UnmaskedFdiv": ("C0 C2 C3", "arithmetic: only C1 (rounding up) is defined"),
    "UnmaskedFsqrt": ("C0 C2 C3", "arithmetic: only C1 (rounding up) is defined"),
    "UnmaskedFdivFld1": ("C0 C2 C3", "arithmetic: only C1 (rounding up) is defined"),
    "UnmaskedFnclex": ("C0 C1 C2 C3", "FNCLEX: C0 to C3 undefined"),
}

# The control word as FNSTCW reads it back: bit 6 reads as 1, bits 7 and
# 13 to 15 as 0 (reserved, as FNINIT's 037FH and both makers' figures show
# them); bit 12, the 287's infinity control, is kept (Intel SDM vol. 1,
# 8.1.5; AMD APM vol. 1, "x87 Control Word Register").
CONTROL_READ_BACK = (0x1F3F, 0x0040)
# What FNSAVE's first step leaves and FILL then loads, R7 down to R0: B,
# then +0, 1, pi, log2 e, log10 2, ln 2, log2 10 (nearest, as the control
# word 037FH has them).
STATE_CONSTANTS = ("0", "1", "pi", "l2e", "lg2", "ln2", "l2t")
ES, B_BIT = 0x0080, 0x8000
# How far an unmasked routine came, and the fault: Result2's fields.
AT_INSTRUCTION, AT_WAIT, NEVER = 0, 1, 2
FAULT_NONE, FAULT_INVALID, FAULT_ZERO_DIVIDE, FAULT_OVERFLOW = 0, 1, 2, 3
# Exceptions unmasked: IM, ZM and OM clear.
UNMASKED = 0x0372


def bits(names):
    return sum({"C0": g.C0, "C1": g.C1, "C2": g.C2, "C3": g.C3}[n] for n in names.split())


def register_undefined():
    for op, (names, reason) in UNDEFINED.items():
        g.UNDEFINED[op] = (bits(names), reason)


def constants():
    exact = {"0": lambda: g.number(0), "1": lambda: g.number(1), "pi": gmpy2.const_pi,
             "l2e": lambda: 1 / gmpy2.const_log2(), "lg2": lambda: gmpy2.log10(2), "ln2": gmpy2.const_log2,
             "l2t": lambda: gmpy2.log2(10)}
    with gmpy2.local_context(g.REFERENCE):
        return [g.rounded(exact[name]()) for name in STATE_CONSTANTS]


def environment(cw, sw, tw, abridged=0):
    """A's significand carrying an environment's words (and FXRSTOR's tag byte)."""
    return cw | sw << 16 | tw << 32 | abridged << 48


def stack_of(registers, top, full):
    """case()'s stack list: ST(0) first, None where a register is empty."""
    return [registers[(top + i) & 7] if full[(top + i) & 7] else None for i in range(8)]


def control_cases():
    Ext, cw = g.Ext, g.control_word(64, "rn")
    a, b = g.pattern(3), g.pattern(-5)
    zero, inf = Ext(0, 0), Ext(0x7FFF, 1 << 63)
    for name, x, y in (("3, -5", a, b), ("-0, inf", Ext(0x8000, 0), inf)):
        # FINCSTP: TOP 6 to 7, no tag changes (A stays in R6).
        g.case("control", "fincstp: %s" % name, "Fincstp", cw, x, y, y, top=7,
               stack=[y, None, None, None, None, None, None, x])
        # FDECSTP: TOP 6 to 5, R5 still empty.
        g.case("control", "fdecstp: %s" % name, "Fdecstp", cw, x, y, x, y, top=5, stack=[None, x, y])
        g.case("control", "ffree st(1): %s" % name, "FfreeSt1", cw, x, y, x, top=6, stack=[x, None])
        g.case("control", "ffree st(0): %s" % name, "FfreeSt0", cw, x, y, y, top=6, stack=[None, y])
    # FNINIT after a zero divide, whatever the control word was (one with
    # ZM unmasked: a pending exception it drops without faulting).
    for word in (cw, g.control_word(24, "ru"), 0x0C60 | 0x3F, cw & ~0x0004):
        g.case("control", "fninit after 1/0, control word %04x" % word, "Fninit", word, g.pattern(1), zero,
               Ext(0, 0x037F), top=0, stack=[])
    # FNCLEX after a division that set flags, and after a stack underflow.
    denormal = g.p2(-16400)
    for name, x, y in (("1/0", g.pattern(1), zero), ("0/0", zero, zero), ("1/3", g.pattern(1), g.pattern(3)),
                       ("2/3", g.pattern(2), g.pattern(3)), ("denormal/1", denormal, g.pattern(1)),
                       ("2^-16000/2^1000", g.p2(-16000), g.p2(1000))):
        result, flags = g.model_arith("Fdiv", x, y, 64, "rn")
        if not flags:  # exact: only under a deviation's model
            continue
        g.case("control", "fnclex after %s (flags %02x)" % (name, flags & 0x3F), "Fnclex", cw, x, y, result, y,
               top=6, stack=[result, y])
    g.case("control", "fnclex after a stack underflow (IE, SF)", "FnclexStack", cw, a, b, g.INDEFINITE, b, top=6,
           stack=[g.INDEFINITE, b])
    # FLDCW and FNSTCW: every bit, the reserved ones as they read back.
    keep, set_ = CONTROL_READ_BACK
    for word in (0x037F, 0x0000, 0xFFFF, 0x0040, 0x0080, 0x1000, 0xE000, 0x1F7F, 0x0F3F, 0x0C00, 0x0200, 0x0100):
        g.case("control", "fldcw %04x reads back %04x" % (word, word & keep | set_), "Fldcw", word,
               g.pattern(1), g.pattern(2), Ext(0, word & keep | set_), top=6, stack=[g.pattern(1), g.pattern(2)])


def state_registers(b):
    """R0 to R7 as FILL leaves them."""
    return list(reversed([b] + constants()))


ENVIRONMENTS = [
    # control, status, tag: names say what each shows.
    (0x037F, 0x0000, 0x0000, "all claimed valid: zero and specials retagged"),
    (0x037F, 0x0000, 0xFFFF, "all empty"),
    (0x037F, 0x3800, 0x5555, "TOP 7, all claimed zero"),
    (0x037F, 0x2000, 0xAAAA, "TOP 4, all claimed special"),
    (0x0F7F, 0x4700, 0x0FF0, "C3 C2 C1 C0, R2 to R5 empty"),
    (0x027F, 0x1000 | 0x003F | 0x0040, 0xF00F, "all flags and SF, masked, TOP 2"),
    (0x0C7F, 0x1A00 | 0x0021, 0x3FFC, "PE with C1, TOP 3, R0 and R7 full"),
    (0x037E, 0x8000 | 0x0080 | 0x0041, 0x0000, "IE with SF unmasked: ES and B"),
    (0x007F, 0x3800 | 0x0002, 0x3FFF, "DE, precision 24, only R7 full"),
]


def rebuilt_tags(tw, abridged=None):
    """Which registers are full after the load: from the tag word's empty
    entries, or from FXRSTOR's one bit each."""
    if abridged is None:
        return [tw >> 2 * i & 3 != 3 for i in range(8)]
    return [bool(abridged >> i & 1) for i in range(8)]


def state_cases():
    Ext, cw = g.Ext, g.control_word(64, "rn")
    keep, set_ = CONTROL_READ_BACK
    specials = [("1.5", g.pattern("1.5")), ("+0", Ext(0, 0)), ("-inf", Ext(0xFFFF, 1 << 63)),
                ("qNaN", Ext(0x7FFF, 0xC000000000001234)), ("sNaN", Ext(0xFFFF, 0x8000000000000001)),
                ("denormal", g.p2(-16400)), ("unnormal", Ext(0x4000, 0x4000000000000000)),
                ("pseudo-denormal", Ext(0x0000, 0x8000000000000001)), ("pseudo-NaN", Ext(0x7FFF, 0x0000000000000042))]
    for index, (control, status, tags, what) in enumerate(ENVIRONMENTS):
        label, b = specials[index % len(specials)]
        registers = state_registers(b)
        full = rebuilt_tags(tags)
        top = status >> 11 & 7
        stack = stack_of(registers, top, full)
        a = Ext(0, environment(control, status, tags))
        read = control & keep | set_
        g.case("control", "fldenv %s (R7 %s)" % (what, label), "Fldenv", cw, a, b,
               Ext(0, read | status << 16 | status << 32), status=status & ~0x3800, top=top, stack=stack)
        g.case("state", "fnsave, frstor: %s (R7 %s)" % (what, label), "Frstor", cw, a, b, Ext(0, 0), b,
               status=status & ~0x3800, top=top, stack=stack)
        # The 16-bit forms: the 14- and 94-byte images, their control,
        # status and tag words and the two bytes after them (left A5),
        # and FNSAVE's register that holds B.
        g.case("state", "fldenv (16-bit): %s (R7 %s)" % (what, label), "Fldenv16", cw, a, b,
               Ext(0, read | status << 16 | status << 32), status=status & ~0x3800, top=top, stack=stack)
        for op, name in (("Fnstenv16", "fnstenv (16-bit)"), ("Fnsave16", "fnsave, frstor (16-bit)")):
            g.case("state", "%s: %s (R7 %s)" % (name, what, label), op, cw, a, b, Ext(0, 0),
                   b if op == "Fnsave16" else None, status=status & ~0x3800, top=top, stack=stack)
            g.CASES[-1]["expected"] = Ext(0, read | status << 16 | g.CASES[-1]["tags"] << 32 | 0xA5A5 << 48)
        abridged = sum(1 << i for i in range(8) if full[i])
        g.case("state", "fxsave: %s (R7 %s)" % (what, label), "Fxsave", cw, a, b,
               Ext(0, read | status << 16 | abridged << 32), b, status=status & ~0x3800, top=top, stack=stack)
    # FXRSTOR with the abridged tag byte changed: the full tag word rebuilt
    # from it and the contents.
    for abridged, (label, b) in zip((0xFF, 0x00, 0x81, 0x7E, 0x55), specials[1:]):
        control, status, tags = 0x037F, 0x0000, 0xFFFF
        registers = state_registers(b)
        full = rebuilt_tags(tags, abridged)
        a = Ext(0, environment(control, status, tags, abridged))
        g.case("state", "fxrstor of abridged tags %02x (R7 %s)" % (abridged, label), "Fxrstor", cw, a, b,
               Ext(0, 0), b, status=status, top=0, stack=stack_of(registers, 0, full))
    # A full round trip of every register with a status of every kind.
    for label, b in specials:
        control, status, tags = 0x0C7F, 0x4500 | 0x0020, 0x0000
        registers = state_registers(b)
        full = rebuilt_tags(tags)
        a = Ext(0, environment(control, status, tags, 0xFF))
        g.case("state", "fxsave, fxrstor: all full (R7 %s)" % label, "Fxrstor", cw, a, b, Ext(0, 0), b,
               status=status, top=0, stack=stack_of(registers, 0, full))


UNSUPPORTED = [
    ("pseudo-NaN", (0x7FFF, 0x0000000000001234)),
    ("pseudo-NaN, quiet bit", (0xFFFF, 0x4000000000000000)),
    ("pseudo-infinity", (0x7FFF, 0)),
    ("negative pseudo-infinity", (0xFFFF, 0)),
    ("unnormal", (0x4000, 0x4000000000000000)),
    ("unnormal, smallest", (0x3FFF, 1)),
]


def exception_cases():
    Ext, cw = g.Ext, g.control_word(64, "rn")
    b = g.pattern(7)
    # Loads: an SNaN from m32 or m64 quieted with IE; from m80, as it is.
    for bits32 in (0x7F800001, 0xFFBFFFFF, 0x7FC00001, 0x7F800000, 0x00000001):
        loaded, flags = verify_transfer.load_float(bits32, 32)
        g.case("exceptions", "fld m32 %08x" % bits32, "ExcFldM32", cw, Ext(0, bits32), b, loaded, b, status=flags,
               top=6, stack=[loaded, b])
    for bits64 in (0x7FF0000000000001, 0xFFF7FFFFFFFFFFFF, 0x7FF8000000000001):
        loaded, flags = verify_transfer.load_float(bits64, 64)
        g.case("exceptions", "fld m64 %016x" % bits64, "FldM64", cw, Ext(0, bits64), b, loaded, status=flags)
    for name, (se, m) in [("sNaN", (0x7FFF, 0x8000000000000001))] + UNSUPPORTED + [
            ("pseudo-denormal", (0x0000, 0x8000000000000000))]:
        value = Ext(se, m)
        g.case("exceptions", "fld m80 %s: as it is" % name, "ExcFldM80", cw, value, b, value, b, top=6,
               stack=[value, b])
    # Signalling NaNs in arithmetic: IE, quieted; with a quiet NaN, the quiet one.
    snan, nsnan = Ext(0x7FFF, 0x8000000000000005), Ext(0xFFFF, 0xA000000000000000)
    qnan = Ext(0x7FFF, 0xC000000000000001)
    for op, x, y, name in (("Fmul", snan, g.pattern(2), "sNaN x 2"), ("Fdiv", g.pattern(1), nsnan, "1 / -sNaN"),
                           ("Fsqrt", nsnan, None, "sqrt -sNaN"), ("Fsub", snan, qnan, "sNaN - qNaN"),
                           ("Fadd", snan, nsnan, "sNaN + -sNaN"), ("Fdivr", qnan, snan, "sNaN / qNaN, reversed")):
        result, flags = g.model_arith(op, x, y or Ext(0, 0), 64, "rn")
        g.case("exceptions", "%s: %s" % (op.lower(), name), op, cw, x, y, result, status=flags)
    # The unsupported encodings: IE and the indefinite, as either operand.
    for name, (se, m) in UNSUPPORTED:
        value = Ext(se, m)
        for op in ("Fadd", "Fmul"):
            for x, y, where in ((value, g.pattern(1), "st(0)"), (g.pattern(1), value, "st(1)")):
                g.case("exceptions", "%s %s in %s: indefinite" % (op.lower(), name, where), op, cw, x, y,
                       g.INDEFINITE, status=g.IE)
        g.case("exceptions", "fsqrt %s: indefinite" % name, "Fsqrt", cw, value, None, g.INDEFINITE, status=g.IE)
    # A pseudo-denormal: DE, and the value a denormal's encoding would give
    # it (its exponent taken as 1).
    for se, m in ((0x0000, 0x8000000000000000), (0x8000, 0x8000000000000123)):
        pseudo = Ext(se, m)
        for op, y, name in (("Fadd", Ext(0, 0), "+ 0"), ("Fmul", g.pattern(1), "x 1"), ("Fadd", g.pattern(1), "+ 1"),
                            ("Fmul", g.p2(100), "x 2^100"), ("Fadd", pseudo, "+ itself")):
            def exact(op=op, y=y):
                x = pseudo.value()
                return x + y.value() if op == "Fadd" else x * y.value()
            result, flags = g.round_flags(exact, 64, "rn")
            g.case("exceptions", "%s pseudo-denormal %04x%016x %s" % (op.lower(), se, m, name), op, cw, pseudo, y,
                   result, status=flags | g.DE)
        if not se & 0x8000:
            result, flags = g.round_flags(lambda: gmpy2.sqrt(pseudo.value()), 64, "rn")
            g.case("exceptions", "fsqrt pseudo-denormal %04x%016x" % (se, m), "Fsqrt", cw, pseudo, None, result,
                   status=flags | g.DE)


def unmasked_cases():
    Ext = g.Ext
    one, zero = g.pattern(1), Ext(0, 0)
    inf, ninf = Ext(0x7FFF, 1 << 63), Ext(0xFFFF, 1 << 63)
    snan = Ext(0x7FFF, 0x8000000000000005)
    pending = ES | B_BIT
    # Invalid and zero divide: the destination unchanged, the fault at
    # the waiting instruction.
    for op, x, y, flag, fault, name in (
            ("UnmaskedFdiv", zero, zero, g.IE, FAULT_INVALID, "0/0"),
            ("UnmaskedFdiv", one, zero, g.ZE, FAULT_ZERO_DIVIDE, "1/0"),
            ("UnmaskedFdiv", g.pattern(-3), Ext(0x8000, 0), g.ZE, FAULT_ZERO_DIVIDE, "-3/-0"),
            ("UnmaskedFdivFld1", one, zero, g.ZE, FAULT_ZERO_DIVIDE, "1/0"),
            ("UnmaskedFdivFld1", inf, ninf, g.IE, FAULT_INVALID, "inf/-inf"),
            ("UnmaskedFsqrt", g.pattern(-1), None, g.IE, FAULT_INVALID, "sqrt -1"),
            ("UnmaskedFadd", snan, one, g.IE, FAULT_INVALID, "sNaN + 1"),
            ("UnmaskedFadd", inf, ninf, g.IE, FAULT_INVALID, "inf + -inf"),
            ("UnmaskedFmul", zero, inf, g.IE, FAULT_INVALID, "0 x inf"),
            ("UnmaskedFmul", Ext(0x4000, 0x4000000000000000), one, g.IE, FAULT_INVALID, "unnormal x 1")):
        y = y or Ext(0, 0)
        g.case("unmasked", "%s unmasked: %s" % (op[8:].lower(), name), op, UNMASKED, x, y, x, Ext(AT_WAIT, fault),
               status=flag | pending, top=6, stack=[x, y])
    # Overflow: the result with its exponent less 24576 (6000H), rounded
    # at the precision; OE with PE and C1 as the rounding went.
    rng = random.Random(24576)
    overflows = [("UnmaskedFmul", g.ext(g.number(3) * g.two(16000)), g.ext(g.number(5) * g.two(16000)),
                  "3 x 5 x 2^32000"),
                 ("UnmaskedFadd", Ext(0x7FFE, (1 << 64) - 1), Ext(0x7FFE, (1 << 64) - 1), "largest + largest"),
                 ("UnmaskedFdiv", g.p2(16000), g.p2(-16000), "2^16000 / 2^-16000")]
    for index in range(6):
        overflows.append(("UnmaskedFmul", Ext(0x3FFF + 8300 + index, 1 << 63 | rng.getrandbits(63)),
                          Ext(0x3FFF + 8300, 1 << 63 | rng.getrandbits(63)), "random #%d" % index))
    for pc, rc in ((64, "rn"), (53, "ru"), (24, "rz"), (64, "rd")):
        for op, x, y, name in overflows:
            kind = {"UnmaskedFmul": lambda: x.value() * y.value(), "UnmaskedFadd": lambda: x.value() + y.value(),
                    "UnmaskedFdiv": lambda: x.value() / y.value()}[op]
            with gmpy2.local_context(g.EXACT):
                adjusted = kind() * g.two(-24576)
            result, flags = g.round_flags(lambda: +adjusted, pc, rc)
            word = g.control_word(pc, rc) & ~0x003F | (UNMASKED & 0x3F)
            g.case("unmasked", "%s unmasked overflow pc%d %s: %s" % (op[8:].lower(), pc, rc, name), op, word, x, y,
                   result, Ext(AT_WAIT, FAULT_OVERFLOW), status=flags | g.OE | pending, top=6, stack=[result, y])
    # Masked, nothing faults; FNCLEX drops a pending exception.
    result, flags = g.model_arith("Fdiv", one, zero, 64, "rn")
    g.case("unmasked", "fdiv masked: 1/0 never faults", "UnmaskedFdiv", g.control_word(64, "rn"), one, zero, result,
           Ext(NEVER, FAULT_NONE), status=flags, top=6, stack=[result, zero])
    g.case("unmasked", "fdiv unmasked 1/0, fnclex: never faults", "UnmaskedFnclex", UNMASKED, one, zero, one,
           Ext(NEVER, FAULT_NONE), top=6, stack=[one, zero])


def cases():
    register_undefined()
    control_cases()
    state_cases()
    exception_cases()
    unmasked_cases()
