#!/usr/bin/python3
"""verify's FSIN, FCOS, FSINCOS and FPTAN expectations against a reference
of their own: mpmath (not MPFR), the 66-bit pi taken from the manuals'
hexadecimal digits, the argument reduced by the nearest multiple of
p/2 and the function taken of what remains."""

import os
import sys
import unittest

import mpmath
from mpmath import mp, mpf

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "lab", "verify"))
import verify_table  # noqa: E402

mp.prec = 700
# Intel SDM vol. 1, "Approximation of Pi": 0.C90FDAA2 2168C234 C x 2^2.
P = mpf(0xC90FDAA22168C234C) / mpf(2) ** 66
FUNCTIONS = {"Fsin": [mpmath.sin], "Fcos": [mpmath.cos], "Fsincos": [mpmath.cos, mpmath.sin],
             "Fptan": [lambda x: mpf(1), mpmath.tan]}


def value(e):
    v = mpf(e.m) * mpf(2) ** (max(e.se & 0x7FFF, 1) - 16383 - 63)
    return -v if e.se & 0x8000 else v


def ulp(e):
    return mpf(2) ** (max(e.se & 0x7FFF, 1) - 16383 - 63)


def hardware(x, pi):
    """The argument whose exact function the hardware gives for x: x less
    the nearest multiple k of p/2, then k pi/2 added back."""
    k = mpmath.nint(x / (P / 2))
    return x - k * P / 2 + k * pi / 2


class Trigonometric(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cases = [c for c in verify_table.generate() if c["group"] == "transcendental" and c["op"] in FUNCTIONS]

    def results(self, c):
        expected = [c["expected"]] + ([c["expected2"]] if c["expected2"] else [])
        return list(zip(expected, [c["residual"], c["residual2"]], FUNCTIONS[c["op"]]))

    def test_every_case_judged_within_half_an_ulp_of_the_66_bit_reduction(self):
        for c in self.cases:
            with self.subTest(c["name"]):
                self.assertEqual(c["check"], "ulp")
                x = value(c["a"])
                self.assertLess(abs(x), mpf(2) ** 63)
                argument = hardware(x, mpmath.pi)
                for e, residual, f in self.results(c):
                    distance = (f(argument) - value(e)) / ulp(e)
                    self.assertLessEqual(abs(distance), 0.5)
                    self.assertAlmostEqual(float(distance), residual, delta=1e-6)

    def test_near_multiples_of_pi_2_the_exact_reduction_is_an_ulp_away(self):
        near = [c for c in self.cases if "p/2" in c["name"]]
        self.assertTrue(near)
        for c in near:
            with self.subTest(c["name"]):
                x = value(c["a"])
                apart = [abs(f(x) - value(e)) / ulp(e) for e, _, f in self.results(c)]
                self.assertGreaterEqual(max(apart), 1)

    def test_magnitudes_up_to_just_below_2_63(self):
        for op in FUNCTIONS:
            with self.subTest(op):
                arguments = [abs(value(c["a"])) for c in self.cases if c["op"] == op]
                self.assertEqual(max(arguments), mpf(2) ** 63 - mpf(1) / 2)  # the largest below
                binades = {int(mpmath.floor(mpmath.log(x, 2))) for x in arguments if x >= 1}
                self.assertEqual(binades, set(range(63)))


if __name__ == "__main__":
    unittest.main(verbosity=2)
