"""verify's prepared group: cases of the other groups run again with the
condition codes (and then the six flags and SF too) set right before the
instruction, where every other case starts from FNINIT's zeros. A bit the
instruction defines as cleared must then be seen going from 1 to 0, and a
sticky flag must stay set; an implementation that leaves C1 as it was, or
rebuilds the flags from the last operation alone, passes every case from
zeros and fails here.

The expectation is the case's own with the preset flags and SF added
(sticky in both makers' manuals); the condition codes an instruction
defines are written by it, so they stay as expected from zeros; those it
leaves undefined stay unjudged, as in its own case.
"""

import verify_cases as g

IE, DE, ZE, OE, UE, PE, SF = 0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040
C0, C1, C2, C3 = 0x0100, 0x0200, 0x0400, 0x4000
FLAGS = IE | DE | ZE | OE | UE | PE | SF

# The two states set before the instruction, with the words a name gets.
PRESETS = ((C0 | C1 | C2 | C3, "C0-C3 set before"), (C0 | C1 | C2 | C3 | FLAGS, "C0-C3, flags and SF set before"))

# Groups whose routines run their instruction from the prepared state (the
# control, state and exception groups load their own).
GROUPS = ("arithmetic", "precision-scope", "transcendental", "range", "integer-and-scale", "special", "transfer",
          "operand-forms", "compare", "operand-classes")

# Cases of one instruction taken, with a different expected status each:
# the C1 values it writes, the flags it raises.
PER_INSTRUCTION = 6

# C1 where the manuals and the processors part: Intel's manual has FCOMI
# and kin set it to 0 and FCMOVcc clear it on a stack underflow, AMD's
# calls it undefined; an Intel (family 6, model 167) leaves it as it was.
KEPT_C1_SEEN = ("C1 not judged from a set C1: Intel's manual clears it, AMD's leaves it undefined, an Intel "
                "leaves it as it was")
KEPT_C1 = ("Fcomi", "Fcomip", "Fucomi", "Fucomip", "Fcmovb", "Fcmove", "Fcmovbe", "Fcmovu", "Fcmovnb", "Fcmovne",
           "Fcmovnbe", "Fcmovnu")


def chosen(cases):
    """Per instruction, the first case of each expected status (every
    exception masked), up to PER_INSTRUCTION."""
    taken, seen = {}, set()
    for c in cases:
        if c["group"] not in GROUPS or c["cw"] & 0x3F != 0x3F:
            continue
        key = (c["op"], c["status"], c["mask"], c["c1_from_result"])
        if key in seen or len(taken.setdefault(c["op"], [])) >= PER_INSTRUCTION:
            continue
        seen.add(key)
        taken[c["op"]].append(c)
    return [c for op in taken for c in taken[op]]


def prepared(c, preset, words):
    mask, basis = c["mask"], c["basis"]
    if c["op"] in KEPT_C1 and mask & C1:
        mask &= ~C1
        basis = "; ".join(part for part in (basis, KEPT_C1_SEEN) if part)
    return dict(c, group="prepared", name="%s, %s" % (c["name"], words), status_before=preset,
                status=(c["status"] | preset & FLAGS) & mask, mask=mask, basis=basis, origin=(c["group"], c["name"]))


# The cases chosen from the hardware's model: a deviation's model, whose
# expected statuses differ, repeats the same ones.
CHOSEN = []


def cases(deviated=False):
    """The prepared cases, from the cases generated so far; deviated: under
    a deviation's model (the hardware's choice kept)."""
    if not deviated or not CHOSEN:
        CHOSEN[:] = [(c["group"], c["name"]) for c in chosen(g.CASES)]
    generated = {(c["group"], c["name"]): c for c in g.CASES}
    names = set()
    for c in (generated[key] for key in CHOSEN if key in generated):
        for preset, words in PRESETS:
            p = prepared(c, preset, words)
            if p["name"] in names:  # the same text in two groups
                p["name"] = "%s, %s (%s)" % (c["name"], words, c["group"])
            names.add(p["name"])
            g.CASES.append(p)
