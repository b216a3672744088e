// Rows 2 to 9: the kernels on the aligned block. BASE holds the block's
// base (operand slot at 0, accumulator slot at 16); each pass carries its
// running value through the accumulator slot.
#include "benchmark/TimedLoop.h"

READ_ONLY_DATA
  .p2align 2
  .globl SYMBOL(ConstantOne)
SYMBOL(ConstantOne): .long 0x3F800000  // 1.0 as a single

// The tail that rows 5 to 9 share: add the accumulator to ST(0) and store
// the sum back, its address formed anew before each use.
#define ACCUMULATE_SINGLE         \
  ACCUMULATOR_ADDRESS;            \
  fadd dword ptr [SCRATCH];       \
  ACCUMULATOR_ADDRESS;            \
  fstp dword ptr [SCRATCH];       \
  fwait
#define ACCUMULATE_DOUBLE         \
  ACCUMULATOR_ADDRESS;            \
  fadd qword ptr [SCRATCH];       \
  ACCUMULATOR_ADDRESS;            \
  fstp qword ptr [SCRATCH];       \
  fwait
// The x87 has no FADD with an 80-bit memory operand.
#define ACCUMULATE_EXTENDED       \
  ACCUMULATOR_ADDRESS;            \
  fld tbyte ptr [SCRATCH];        \
  faddp st(1), st(0);             \
  ACCUMULATOR_ADDRESS;            \
  fstp tbyte ptr [SCRATCH];       \
  fwait

// Row 2: a := a + x

TIMED_LOOP_BEGIN(AdditionSingle)
  ACCUMULATOR_ADDRESS
  fld dword ptr [SCRATCH]
  fadd dword ptr [BASE]
  fstp dword ptr [SCRATCH]
  fwait
TIMED_LOOP_END(AdditionSingle)

TIMED_LOOP_BEGIN(AdditionDouble)
  ACCUMULATOR_ADDRESS
  fld qword ptr [SCRATCH]
  fadd qword ptr [BASE]
  fstp qword ptr [SCRATCH]
  fwait
TIMED_LOOP_END(AdditionDouble)

TIMED_LOOP_BEGIN(AdditionExtended)
  ACCUMULATOR_ADDRESS
  fld tbyte ptr [SCRATCH]
  fld tbyte ptr [BASE]
  faddp st(1), st(0)
  fstp tbyte ptr [SCRATCH]
  fwait
TIMED_LOOP_END(AdditionExtended)

// Row 3: a := a * x

TIMED_LOOP_BEGIN(MultiplicationSingle)
  ACCUMULATOR_ADDRESS
  fld dword ptr [SCRATCH]
  fmul dword ptr [BASE]
  fstp dword ptr [SCRATCH]
  fwait
TIMED_LOOP_END(MultiplicationSingle)

TIMED_LOOP_BEGIN(MultiplicationDouble)
  ACCUMULATOR_ADDRESS
  fld qword ptr [SCRATCH]
  fmul qword ptr [BASE]
  fstp qword ptr [SCRATCH]
  fwait
TIMED_LOOP_END(MultiplicationDouble)

TIMED_LOOP_BEGIN(MultiplicationExtended)
  ACCUMULATOR_ADDRESS
  fld tbyte ptr [SCRATCH]
  fld tbyte ptr [BASE]
  fmulp st(1), st(0)
  fstp tbyte ptr [SCRATCH]
  fwait
TIMED_LOOP_END(MultiplicationExtended)

// Row 4: a := 1 / x + a

TIMED_LOOP_BEGIN(DivisionSingle)
  fld dword ptr [SYMBOL(ConstantOne)]
  fdiv dword ptr [BASE]
  ACCUMULATOR_ADDRESS
  fadd dword ptr [SCRATCH]
  fstp dword ptr [SCRATCH]
  fwait
TIMED_LOOP_END(DivisionSingle)

TIMED_LOOP_BEGIN(DivisionDouble)
  fld dword ptr [SYMBOL(ConstantOne)]
  fdiv qword ptr [BASE]
  ACCUMULATOR_ADDRESS
  fadd qword ptr [SCRATCH]
  fstp qword ptr [SCRATCH]
  fwait
TIMED_LOOP_END(DivisionDouble)

// No FDIV with an 80-bit operand: load x, then divide the constant by it.
TIMED_LOOP_BEGIN(DivisionExtended)
  fld tbyte ptr [BASE]
  fdivr dword ptr [SYMBOL(ConstantOne)]
  ACCUMULATOR_ADDRESS
  fld tbyte ptr [SCRATCH]
  faddp st(1), st(0)
  fstp tbyte ptr [SCRATCH]
  fwait
TIMED_LOOP_END(DivisionExtended)

// Row 5: a := sqrt(x) + a

TIMED_LOOP_BEGIN(SquareRootSingle)
  fld dword ptr [BASE]
  fsqrt
  ACCUMULATE_SINGLE
TIMED_LOOP_END(SquareRootSingle)

TIMED_LOOP_BEGIN(SquareRootDouble)
  fld qword ptr [BASE]
  fsqrt
  ACCUMULATE_DOUBLE
TIMED_LOOP_END(SquareRootDouble)

TIMED_LOOP_BEGIN(SquareRootExtended)
  fld tbyte ptr [BASE]
  fsqrt
  ACCUMULATE_EXTENDED
TIMED_LOOP_END(SquareRootExtended)

// Row 6: a := sin(x) + a

TIMED_LOOP_BEGIN(SineSingle)
  fld dword ptr [BASE]
  call SYMBOL(SinTop)
  ACCUMULATE_SINGLE
TIMED_LOOP_END(SineSingle)

TIMED_LOOP_BEGIN(SineDouble)
  fld qword ptr [BASE]
  call SYMBOL(SinTop)
  ACCUMULATE_DOUBLE
TIMED_LOOP_END(SineDouble)

TIMED_LOOP_BEGIN(SineExtended)
  fld tbyte ptr [BASE]
  call SYMBOL(SinTop)
  ACCUMULATE_EXTENDED
TIMED_LOOP_END(SineExtended)

// Row 7: a := arctan(x / 1) + a

TIMED_LOOP_BEGIN(ArctangentSingle)
  fld dword ptr [BASE]
  fld1
  fpatan
  ACCUMULATE_SINGLE
TIMED_LOOP_END(ArctangentSingle)

TIMED_LOOP_BEGIN(ArctangentDouble)
  fld qword ptr [BASE]
  fld1
  fpatan
  ACCUMULATE_DOUBLE
TIMED_LOOP_END(ArctangentDouble)

TIMED_LOOP_BEGIN(ArctangentExtended)
  fld tbyte ptr [BASE]
  fld1
  fpatan
  ACCUMULATE_EXTENDED
TIMED_LOOP_END(ArctangentExtended)

// Row 8: a := e^x + a

TIMED_LOOP_BEGIN(ExponentialSingle)
  fld dword ptr [BASE]
  call SYMBOL(ExpTop)
  ACCUMULATE_SINGLE
TIMED_LOOP_END(ExponentialSingle)

TIMED_LOOP_BEGIN(ExponentialDouble)
  fld qword ptr [BASE]
  call SYMBOL(ExpTop)
  ACCUMULATE_DOUBLE
TIMED_LOOP_END(ExponentialDouble)

TIMED_LOOP_BEGIN(ExponentialExtended)
  fld tbyte ptr [BASE]
  call SYMBOL(ExpTop)
  ACCUMULATE_EXTENDED
TIMED_LOOP_END(ExponentialExtended)

// Row 9: a := ln(x) + a, as ln 2 * log2(x)

TIMED_LOOP_BEGIN(LogarithmSingle)
  fld dword ptr [BASE]
  fldln2
  fxch st(1)
  fyl2x
  ACCUMULATE_SINGLE
TIMED_LOOP_END(LogarithmSingle)

TIMED_LOOP_BEGIN(LogarithmDouble)
  fld qword ptr [BASE]
  fldln2
  fxch st(1)
  fyl2x
  ACCUMULATE_DOUBLE
TIMED_LOOP_END(LogarithmDouble)

TIMED_LOOP_BEGIN(LogarithmExtended)
  fld tbyte ptr [BASE]
  fldln2
  fxch st(1)
  fyl2x
  ACCUMULATE_EXTENDED
TIMED_LOOP_END(LogarithmExtended)

// Sine of ST(0); +0 where FSIN refuses the argument (|x| >= 2^63, C2 set).
// Clobbers AX and the flags SAHF loads.
SUBROUTINE_BEGIN(SinTop)
  fsin
  fnstsw ax
  sahf
  jp .LSinTopOutOfRange
  ret
.LSinTopOutOfRange:
  fstp st(0)
  fldz
  ret
SUBROUTINE_END(SinTop)

// e^x as 2^(x log2 e): the nearest integer n scales 2^f, f = x log2 e - n
// in [-0.5, 0.5], which F2XM1 accepts. Uses two x87 registers beyond x.
SUBROUTINE_BEGIN(ExpTop)
  fldl2e
  fmulp st(1), st(0)
  fld st(0)
  frndint
  fsub st(1), st(0)
  fxch st(1)
  f2xm1
  fld1
  faddp st(1), st(0)
  fscale
  fstp st(1)
  ret
SUBROUTINE_END(ExpTop)

NO_EXECUTABLE_STACK
