"""FSIN, FCOS, FSINCOS and FPTAN beyond pi/4: the argument reduced as the
hardware reduces it.

Intel documents the reduction (SDM vol. 1, "Approximation of Pi" and
"Transcendental Instruction Accuracy"; the FSIN entry in vol. 2): its pi
is pi rounded to 66 bits, 0.C90FDAA22168C234C x 2^2, and the 1-ulp bound
holds for the function of the argument reduced with it. AMD documents
results within 1 ulp (APM vol. 1, "Accuracy of Transcendental Results")
and nothing of the reduction; the development machine's AMD EPYC follows
Intel's, every case here within 1 ulp of it, while a reduction with pi
itself misses the cases near multiples of pi/2 by up to 10^18 ulp.

So the model: x reduced by the nearest multiple k of p/2 (p the 66-bit
pi), the function then taken exactly of what remains, which is the
function of x - k (p - pi) / 2. Below p/4, k is 0 and x is its own
argument.
"""

import gmpy2
from gmpy2 import mpfr, mpz

# Ample for x below 2^63 and a remainder near a multiple of pi/2.
WORKING = gmpy2.context(precision=400, emin=-40000, emax=40000)
with gmpy2.local_context(gmpy2.context(precision=66)):
    PI66 = +gmpy2.const_pi()
with gmpy2.local_context(WORKING):
    assert PI66 == mpfr(mpz(0xC90FDAA22168C234C)) / mpfr(2) ** 66, "the manuals' 66-bit pi"

TRIGONOMETRIC = ("Fsin", "Fcos", "Fsincos", "Fptan")


def quadrant(x):
    """The multiple of p/2 nearest x."""
    with gmpy2.local_context(WORKING):
        return gmpy2.rint(x / (PI66 / 2))


def reduced(x):
    """The argument whose exact function the hardware gives for x."""
    with gmpy2.local_context(WORKING):
        return x - quadrant(x) * (PI66 - gmpy2.const_pi()) / 2
