"""The ways an x87 implementation is known to deviate from the hardware,
each with a name, a sentence, and how a case's expectation under it is
found, so that verify can name the deviation behind a failure.

Three ways: "never" lists status bits the implementation never sets,
"unchanged" EFLAGS bits it leaves as they were and "kept" status bits it
leaves set where the instruction clears them (verify applies these to any
case as it judges, and combines them with one of the others); "model" is
the generator run again with its model following the deviation (a record
of verify_cases.DEVIATION's parameters, nothing of it replaced); "case" changes
a generated case's expectation; "tags_valid" tags every full register
valid (applied as verify judges, like "never"). For "model" and "case" the
generator keeps, per case, the expectations that differ from the
hardware's; "operands", beside a model, is how it reads the case's
operands (a model that holds them as doubles draws them so).
"""

import gmpy2

import verify_cases as g
import verify_trigonometric

# The six exception flags and SF.
STICKY = 0x007F
PC_OF = {0x000: 24, 0x100: 24, 0x200: 53, 0x300: 64}
RC_OF = {0x000: "rn", 0x400: "rd", 0x800: "ru", 0xC00: "rz"}


# A NaN passed on through a double: the quiet NaN of no payload, positive.
DOUBLE_NAN = (0x7FFF, 0xC000000000000000)


def nan_payload_lost(c):
    """Every NaN passed on from an operand the default NaN, payload and
    sign lost (the indefinite an invalid operation gives stays)."""
    def lost(e):
        if e is None or not g.is_nan(e) or (e.se, e.m) == (g.INDEFINITE.se, g.INDEFINITE.m):
            return e
        return g.Ext(*DOUBLE_NAN)
    values = {k: lost(c[k]) for k in ("expected", "expected2")}
    if all(values[k] is c[k] for k in values):
        return None
    return dict(c, **values)


def trigonometry_in_double(c):
    """FSIN, FCOS, FSINCOS, FPTAN of the argument read as a double, reduced
    with pi itself, each result rounded to 53 bits, no flag raised; a NaN
    passed on through a double (an unsupported encoding as the
    indefinite), the payload cut to 52 bits."""
    a = c["a"]
    if c["op"] not in verify_trigonometric.TRIGONOMETRIC or c["status"] & g.C2 or c["free_before"]:
        return None
    top, tags = c["status"] >> 11 & 7, c["tags"]
    if g.is_inf(a):  # beyond 2^63 as any other: C2, the operand left, nothing pushed
        if c["op"] in ("Fsincos", "Fptan"):
            tags |= 3 << 2 * top
            top = (top + 1) & 7
        status = c["status"] & ~(g.PE | g.UE | g.IE | 0x3800) | g.C2 | top << 11
        return dict(c, expected=a, expected2=c["b"] if c["expected2"] else None, tags=tags, status=status)
    if g.is_nan(a) or g.is_unsupported(a):
        nan = g.INDEFINITE if g.is_unsupported(a) else g.Ext(a.se, (a.m | 1 << 62) & ~0x7FF)
        values = {"Fsin": [nan, None], "Fcos": [nan, None], "Fsincos": [nan, nan], "Fptan": [g.pattern(1), nan]}
        values = values[c["op"]]
    else:
        x = g.as_double(a.value())
        if not gmpy2.is_finite(x):
            return None
        values = list(trigonometric_results(c, x, 53))
    for index, value in enumerate(values):
        if value is not None:
            place = 2 * ((top + index) & 7)
            tags = tags & ~(3 << place) | g.tag(value) << place
    return dict(c, expected=values[0], expected2=values[1] or c["expected2"], tags=tags,
                status=c["status"] & ~(g.PE | g.UE | g.IE))


def load_rounded_to_precision(c):
    """FLD m64 (and FRNDINT's integer) rounded to the precision field, with
    PE and C1 as a rounding sets them."""
    if c["op"] not in ("FldM64", "Frndint") or c["expected"].se & 0x7FFF in (0, 0x7FFF):
        return None
    value = c["expected"].value()
    result, flags = g.round_flags(lambda: +value, PC_OF[c["cw"] & 0x300], RC_OF[c["cw"] & 0xC00])
    return dict(c, expected=result, status=(c["status"] | flags) & c["mask"])


def trigonometric_results(c, x, bits):
    """ST(0) and ST(1) after FSIN, FCOS, FSINCOS or FPTAN of x reduced with
    pi itself, each rounded to bits (FPTAN's 1.0 as it is)."""
    with gmpy2.local_context(g.REFERENCE):
        results = {"Fsin": [gmpy2.sin(x)], "Fcos": [gmpy2.cos(x)], "Fsincos": [gmpy2.cos(x), gmpy2.sin(x)],
                   "Fptan": [None, gmpy2.tan(x)]}[c["op"]]
    values = [g.pattern(1) if r is None else g.rounded(r, bits) for r in results]
    return values[0], values[1] if len(values) > 1 else c["expected2"]


def range_rule_ignored(c):
    """FSIN, FCOS, FSINCOS, FPTAN of |x| >= 2^63 computed rather than
    reported with C2 and the operand left."""
    if c["op"] not in verify_trigonometric.TRIGONOMETRIC or not c["status"] & g.C2:
        return None
    values = trigonometric_results(c, c["a"].value(), 64)
    return dict(c, expected=values[0], expected2=values[1], status=c["status"] & ~g.C2 | g.PE)


def quotient_bits_missing(c):
    if c["op"] not in ("Fprem", "Fprem1"):
        return None
    return dict(c, status=c["status"] & ~(g.C0 | g.C1 | g.C3))


def reserved_bits_kept(c):
    """FLDCW keeping the control word as written, reserved bits and all."""
    if c["op"] != "Fldcw":
        return None
    return dict(c, expected=g.Ext(0, c["cw"]))


def masked_response(c):
    """An unmasked exception never faulting: the masked response given."""
    if c["group"] != "unmasked" or not c["expected2"] or c["expected2"].se != 1:
        return None
    fault = c["expected2"].m
    if fault == 1:
        result = g.INDEFINITE
    elif fault == 2:
        result = g.Ext((c["a"].se ^ c["b"].se) & 0x8000 | 0x7FFF, 1 << 63)
    else:
        with gmpy2.local_context(g.EXACT):
            value = c["expected"].value() * g.two(24576)
        result = g.round_flags(lambda: +value, PC_OF[c["cw"] & 0x300], RC_OF[c["cw"] & 0xC00])[0]
    place = 2 * 6
    tags = c["tags"] & ~(3 << place) | g.tag(result) << place
    return dict(c, expected=result, expected2=g.Ext(2, 0), tags=tags)


def stack_fault_default_nan(c):
    """A stack fault (an empty register read, a push onto a full stack)
    not raised: the default NaN read or pushed where the indefinite is
    expected, no IE, SF or C1."""
    if not c["status"] & g.SF:
        return None
    nan = lambda e: g.Ext(*DOUBLE_NAN) if e is not None and bits(e) == bits(g.INDEFINITE) else e
    return dict(c, expected=nan(c["expected"]), expected2=nan(c["expected2"]),
                status=c["status"] & ~(g.IE | g.SF | g.C1))


def read_as_held(c):
    """What the operand-classes group keeps beside an empty operand's case."""
    return dict(c, **c["held"]) if "held" in c else None


def overwritten(c):
    """What the operand-classes group keeps beside a full stack's load."""
    return dict(c, **c["overwritten"]) if "overwritten" in c else None


def deviations():
    """The table: (name, description, how), how a dict of never, unchanged,
    model or case."""
    return [
        ("precision-ignored", "precision control ignored: every result rounded to 64 bits",
         dict(model={"precision": 64})),
        ("results-in-doubles", "the registers held as 64-bit doubles: operands read as doubles, results rounded "
         "to nearest at 53 bits whatever the precision and rounding fields, beyond a double's range lost",
         dict(model={"doubles": True}, operands=g.held_as_double)),
        ("double-rounding-53", "results rounded first to 53 bits, then to the precision field",
         dict(model={"twice": 53})),
        ("double-rounding-64", "results rounded first to 64 bits, then to the precision field",
         dict(model={"twice": 64})),
        ("denormals-flushed", "denormal results flushed to zero", dict(model={"flush": True})),
        ("denormals-read-as-zero", "denormal operands taken as zeros of their sign",
         dict(model={"denormals_zero": True})),
        ("rounding-mode-ignored", "the rounding field ignored: every result rounded to nearest",
         dict(model={"mode": "rn"})),
        ("trigonometry-in-double", "FSIN, FCOS, FSINCOS and FPTAN computed in double: the argument read as a "
         "double, reduced with pi, the result rounded to 53 bits, no PE", dict(case=trigonometry_in_double)),
        ("trigonometry-exact-pi", "FSIN, FCOS, FSINCOS and FPTAN reduced with pi itself, not the hardware's "
         "66-bit pi", dict(model={"exact_pi": True})),
        ("nan-payload-lost", "NaN results the default NaN (+, no payload): the payload and sign of a NaN operand "
         "lost",
         dict(case=nan_payload_lost)),
        ("operand-rounded", "a memory operand (m64, integer m32) rounded to the precision field before the "
         "operation", dict(model={"operand_rounded": True})),
        ("load-rounded", "FLD m64 and FRNDINT rounded to the precision field", dict(case=load_rounded_to_precision)),
        ("range-rule-ignored", "FSIN, FCOS, FSINCOS and FPTAN of |x| >= 2^63 computed, C2 not set",
         dict(case=range_rule_ignored)),
        ("quotient-bits-missing", "FPREM and FPREM1 leaving the quotient bits C0, C3, C1 clear",
         dict(case=quotient_bits_missing)),
        ("fldcw-reserved-kept", "FLDCW keeping the reserved control-word bits as written",
         dict(case=reserved_bits_kept)),
        ("unmasked-never-fault", "an unmasked exception never faulting: the masked response given",
         dict(case=masked_response)),
    ] + [("%s-never-set" % bit.lower(), "%s (%s) never set" % (bit, meaning), dict(never=value))
         for bit, meaning, value in (("C1", "rounding up, stack overflow", g.C1), ("PE", "precision", g.PE),
                                     ("UE", "underflow", g.UE), ("OE", "overflow", g.OE),
                                     ("ZE", "zero divide", g.ZE), ("DE", "denormal operand", g.DE),
                                     ("IE", "invalid operation", g.IE), ("SF", "stack fault", g.SF),
                                     ("ES", "exception summary", 0x0080), ("B", "busy", 0x8000))] + [
        ("tags-valid", "zeros, NaNs, infinities and denormals tagged valid (00), not by their kind",
         dict(tags_valid=1)),
        ("fcomi-flags-unchanged", "FCOMI and kin leaving OF, SF and AF as they were",
         dict(unchanged=g.OF | g.SIGN_FLAG | g.AF)),
        ("c1-kept", "C1 left as it was where the instruction clears it (seen from a set C1)", dict(kept=g.C1)),
        ("empty-read-as-held", "an empty register read as the value it still holds: no stack underflow (IE, "
         "SF), the register still tagged empty", dict(case=read_as_held)),
        ("full-stack-overwritten", "a push onto a full stack overwriting the register it wraps onto: no stack "
         "overflow (IE, SF, C1)", dict(case=overwritten)),
        ("stack-fault-default-nan", "a stack fault (an empty register read, a push onto a full stack) not "
         "raised: the default NaN (+, no payload) read or pushed for the indefinite, no IE, SF or C1",
         dict(case=stack_fault_default_nan)),
    ]


def key(c):
    return c["group"], c["name"]


def bits(value):
    return None if value is None else (value.se, value.m)


def differs(hardware, deviated, operands=lambda e: e):
    """Whether the deviated case (the same operands, as the deviation reads
    them) expects otherwise."""
    same = (bits(deviated[k]) in (bits(hardware[k]), bits(operands(hardware[k]))) for k in ("a", "b"))
    return all(same) and hardware["cw"] == deviated["cw"] and (
        any(bits(hardware[k]) != bits(deviated[k]) for k in ("expected", "expected2"))
        or hardware["status"] != deviated["status"] or hardware["tags"] != deviated["tags"])


def alternatives(generate, cases):
    """(case index, deviation index, the deviated case) for each case whose
    expectation under a model or case deviation differs from the
    hardware's; cases: what generate() gave, which g.CASES holds again
    after."""
    index = {key(c): place for place, c in enumerate(cases)}
    found = []
    table = deviations()
    for number, (_, _, how) in enumerate(table):
        if "model" in how:
            deviated = [dict(c) for c in generate(tolerant=True, deviation=how["model"])]
            for c in deviated:
                place = index.get(key(c))
                read = how.get("operands", lambda e: e)
                if place is not None and differs(cases[place], c, read):
                    found.append((place, number, c))
        elif "case" in how:
            for place, c in enumerate(cases):
                d = how["case"](c)
                if d is not None:  # a flag set before the instruction stays, whatever it raises
                    d = dict(d, status=d["status"] | c["status_before"] & STICKY & c["mask"])
                if d is not None and differs(c, d):
                    found.append((place, number, d))
    g.CASES[:] = cases
    return sorted(found, key=lambda item: (item[0], item[1]))
