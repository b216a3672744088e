// The loops of x87lab's own: the bare frame that every timed loop shares,
// and the integer chain that measures the core clock against the TSC.
#include "benchmark/TimedLoop.h"

// Nothing but the frame: what a timed loop costs with an empty pass.
TIMED_LOOP_BEGIN(EmptyLoop)
TIMED_LOOP_END(EmptyLoop)

#define CHAIN_LINKS 100

// AddChain(Passes): Passes * CHAIN_LINKS dependent additions, one core
// cycle each on every x86 design. Register to register: an added immediate
// may be folded away by the renamer on newer cores.
SUBROUTINE_BEGIN(AddChain)
#if defined(__x86_64__)
  mov ecx, edi
#else
  mov ecx, [esp + 4]
#endif
  xor eax, eax
  mov edx, 1
  .p2align 4
.LAddChainPass:
  .rept CHAIN_LINKS
  add eax, edx
  .endr
  dec ecx
  jnz .LAddChainPass
  ret
SUBROUTINE_END(AddChain)

NO_EXECUTABLE_STACK
