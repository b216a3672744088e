#!/usr/bin/python3
"""verify's generator against facts known without it: the values nearest to
0.1, the accumulators of x87bench's rows 2 to 5 after one pass and after all
10,000,000, and halfway cases worked by hand."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "lab", "verify"))
import gmpy2  # noqa: E402
import verify_cases as g  # noqa: E402

PASSES = 10_000_000
# The operand of each cell type: the type's value nearest to 0.1.
WIDTHS = {"single": 24, "double": 53, "extended": 64}


def hexed(x, width):
    """The value in its memory format's bits, as x87bench's tests write them."""
    e = g.ext(x)
    if width == 64:
        return "%04X%016X" % (e.se, e.m)
    import struct
    if width == 53:
        return "%016X" % struct.unpack("<Q", struct.pack("<d", float(x)))[0]
    return "%08X" % struct.unpack("<I", struct.pack("<f", float(x)))[0]


def operand(kind):
    return g.rounded(g.number("0.1"), WIDTHS[kind]).value()


def accumulate(kind, term, passes):
    """The kernels' sum: the term added to the accumulator at the cell's
    precision (the store at the type's width rounds no further)."""
    with gmpy2.local_context(g.x87_context(WIDTHS[kind], "rn")):
        total = gmpy2.mpfr(0)
        for _ in range(passes):
            total = total + term
    return total


class Facts(unittest.TestCase):
    def test_values_nearest_to_a_tenth(self):
        self.assertEqual(hexed(operand("single"), 24), "3DCCCCCD")
        self.assertEqual(hexed(operand("double"), 53), "3FB999999999999A")
        self.assertEqual(hexed(operand("extended"), 64), "3FFBCCCCCCCCCCCCCCCD")

    def test_rows_2_4_and_5_after_one_pass_and_after_all(self):
        one = g.number(1)
        with gmpy2.local_context(g.EXACT):
            terms = {
                "addition": lambda kind: operand(kind),
                "division": lambda kind: g.rounded(one / operand(kind), WIDTHS[kind]).value(),
                "square root": lambda kind: g.rounded(gmpy2.sqrt(operand(kind)), WIDTHS[kind]).value(),
            }
        facts = {
            ("addition", "single"): (None, "4984CE08"),
            ("addition", "double"): (None, "412E847FFFEAE4E9"),
            ("addition", "extended"): (None, "4012F42400000017635A"),
            ("division", "single"): ("41200000", "4CA5634D"),
            ("division", "double"): ("4024000000000000", "4197D78400000000"),
            ("division", "extended"): ("4002A000000000000000", "4019BEBC200000000000"),
            ("square root", "single"): ("3EA1E89B", "4A3AC2B7"),
            ("square root", "double"): ("3FD43D136248490F", "41482052D4929792"),
            ("square root", "extended"): ("3FFDA1E89B12424876DA", "4014C10296A4033FF7C0"),
        }
        for (row, kind), (first, final) in facts.items():
            term = terms[row](kind)
            width = WIDTHS[kind]
            self.assertEqual(hexed(accumulate(kind, term, 1), width),
                             first or hexed(operand(kind), width), (row, kind))
            self.assertEqual(hexed(accumulate(kind, term, PASSES), width), final, (row, kind))

    def test_halfway_cases(self):
        one, p = g.number(1), g.two
        cases = [
            # value, precision, mode, expected
            (one + p(-24), 24, "rn", one),                       # tie: to even
            (one + 3 * p(-24), 24, "rn", one + p(-22)),          # tie: odd goes up
            (one + p(-24) + p(-70), 24, "rn", one + p(-23)),     # above the tie
            (one + p(-53), 53, "rn", one),
            (one + 3 * p(-53), 53, "rn", one + p(-51)),
            (one + p(-53), 53, "ru", one + p(-52)),
            (-(one + p(-53)), 53, "rd", -(one + p(-52))),
            (-(one + p(-53)), 53, "rz", -one),
            (one + p(-64), 64, "rn", one),
            (2 - p(-24), 24, "rn", g.number(2)),                 # carry into the exponent
            # Denormals round at the precision's own width (found on the
            # development machine: 2^-16445 + 2^-16445 is 0 under 24 bits).
            (p(-16444), 24, "rn", g.number(0)),
            (p(-16444), 64, "rn", p(-16444)),
            (p(-16405), 24, "rn", p(-16405)),
        ]
        for value, precision, mode, expected in cases:
            got = g.rounded(value, precision, mode).value()
            self.assertEqual(got, expected, (float(value), precision, mode))


if __name__ == "__main__":
    unittest.main(verbosity=2)
