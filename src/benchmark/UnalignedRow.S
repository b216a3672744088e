// Row 1: addition on six plain global variables, reached by absolute
// address. Their placement is what the row measures: the group starts 36
// bytes past a 64-byte line, so the double and extended variables straddle
// 16- and 64-byte boundaries; a 128-byte block keeps it within one page.
#include "benchmark/TimedLoop.h"

  .bss
  .p2align 7
  .skip 36
  .globl SYMBOL(SingleOperand), SYMBOL(SingleSum), SYMBOL(DoubleOperand)
  .globl SYMBOL(DoubleSum), SYMBOL(ExtendedOperand), SYMBOL(ExtendedSum)
SYMBOL(SingleOperand):   .skip 4
SYMBOL(SingleSum):       .skip 4
SYMBOL(DoubleOperand):   .skip 8
SYMBOL(DoubleSum):       .skip 8
SYMBOL(ExtendedOperand): .skip 12
SYMBOL(ExtendedSum):     .skip 12

TIMED_LOOP_BEGIN(UnalignedSingle)
  fld dword ptr [SYMBOL(SingleSum)]
  fadd dword ptr [SYMBOL(SingleOperand)]
  fstp dword ptr [SYMBOL(SingleSum)]
  fwait
TIMED_LOOP_END(UnalignedSingle)

TIMED_LOOP_BEGIN(UnalignedDouble)
  fld qword ptr [SYMBOL(DoubleSum)]
  fadd qword ptr [SYMBOL(DoubleOperand)]
  fstp qword ptr [SYMBOL(DoubleSum)]
  fwait
TIMED_LOOP_END(UnalignedDouble)

TIMED_LOOP_BEGIN(UnalignedExtended)
  fld tbyte ptr [SYMBOL(ExtendedSum)]
  fld tbyte ptr [SYMBOL(ExtendedOperand)]
  faddp st(1), st(0)
  fstp tbyte ptr [SYMBOL(ExtendedSum)]
  fwait
TIMED_LOOP_END(UnalignedExtended)

NO_EXECUTABLE_STACK
