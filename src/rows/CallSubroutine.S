// Calls SinTop or ExpTop on the value behind the one argument, stores the
// result there and returns the status word, whose TOP field shows whether
// the routine kept the stack as deep as it found it.
#include "benchmark/TimedLoop.h"

#if defined(__x86_64__)
#define ARGUMENT rdi
#define LOAD_ARGUMENT
#else
#define ARGUMENT ecx
#define LOAD_ARGUMENT mov ecx, [esp + 4]
#endif

SUBROUTINE_BEGIN(CallSinTop)
  LOAD_ARGUMENT
  fld tbyte ptr [ARGUMENT]
  call SYMBOL(SinTop)
  fstp tbyte ptr [ARGUMENT]
  fnstsw ax
  movzx eax, ax
  ret
SUBROUTINE_END(CallSinTop)

SUBROUTINE_BEGIN(CallExpTop)
  LOAD_ARGUMENT
  fld tbyte ptr [ARGUMENT]
  call SYMBOL(ExpTop)
  fstp tbyte ptr [ARGUMENT]
  fnstsw ax
  movzx eax, ax
  ret
SUBROUTINE_END(CallExpTop)

NO_EXECUTABLE_STACK
