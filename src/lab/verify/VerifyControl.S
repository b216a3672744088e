// The control instructions, the state's save and restore, and exceptions
// as programs meet them: the routines of x87lab verify's control, state
// and unmasked groups. Each takes a VerifyFrame (Verify.h), saves the x87
// state it found (FNSAVE at 80, which also initialises the unit), runs its
// steps, and restores that state. What a routine observes goes to Result
// and Result2 (32, 48) and the environment at 192, which the judge reads.
#include "benchmark/TimedLoop.h"

#if defined(__x86_64__)
#define FRAME rdi
#else
#define FRAME ecx
#endif

.macro ENTRY name
  .text
  .p2align 4
#if defined(_WIN32)
  .globl _\name
_\name:
#else
  .globl \name
  .type \name, @function
\name:
#endif
#if !defined(__x86_64__)
  mov ecx, [esp + 4]
#endif
.endm

.macro LEAVE name
  frstor [FRAME + 80]
  ret
#if !defined(_WIN32)
  .size \name, . - \name
#endif
.endm

// The case's control word, B then A: ST(0) = A in R6, ST(1) = B in R7.
.macro START
  fnsave [FRAME + 80]
  fldcw word ptr [FRAME + 64]
  fld tbyte ptr [FRAME + 16]
  fld tbyte ptr [FRAME]
.endm

// Body, then the environment (status and tag words) at once; a pending
// exception cleared before the observing steps and the restore can wait.
.macro CONTROL name, body, after
ENTRY \name
  START
  \body
  fnstenv [FRAME + 192]
  fnclex
  \after
LEAVE \name
.endm

.macro STORE_ST0
  fstp tbyte ptr [FRAME + 32]
.endm
.macro STORE_BOTH
  fstp tbyte ptr [FRAME + 32]
  fstp tbyte ptr [FRAME + 48]
.endm
.macro BACK_THEN_BOTH
  fincstp
  STORE_BOTH
.endm
.macro BACK_THEN_ST0
  fincstp
  STORE_ST0
.endm

CONTROL VerifyFincstp, "fincstp", STORE_ST0
CONTROL VerifyFdecstp, "fdecstp", BACK_THEN_BOTH
CONTROL VerifyFfreeSt1, "ffree st(1)", STORE_ST0
CONTROL VerifyFfreeSt0, "ffree st(0)", BACK_THEN_ST0

// FNINIT after a zero divide has set flags: the control word it leaves
// goes to Result's low bytes (the frame starts zeroed).
.macro DIVIDE_THEN_FNINIT
  fdiv st(0), st(1)
  fninit
  fnstcw word ptr [FRAME + 32]
.endm
CONTROL VerifyFninit, DIVIDE_THEN_FNINIT

// FNCLEX after a division has set flags, and after a stack underflow.
.macro DIVIDE_THEN_FNCLEX
  fdiv st(0), st(1)
  fnclex
.endm
.macro UNDERFLOW_THEN_FNCLEX
  fadd st(0), st(2)
  fnclex
.endm
CONTROL VerifyFnclex, DIVIDE_THEN_FNCLEX, STORE_BOTH
CONTROL VerifyFnclexStack, UNDERFLOW_THEN_FNCLEX, STORE_BOTH

// FLDCW (the case's control word, loaded by START) read back by FNSTCW.
.macro READ_CONTROL
  fnstcw word ptr [FRAME + 32]
.endm
CONTROL VerifyFldcw, READ_CONTROL

// A known stack: B in R7, then seven constants, R6 (+0) to R0; TOP 0.
.macro FILL
  fnsave [FRAME + 80]
  fldcw word ptr [FRAME + 64]
  fld tbyte ptr [FRAME + 16]
  fldz
  fld1
  fldpi
  fldl2e
  fldlg2
  fldln2
  fldl2t
.endm

// A 32-bit protected-mode environment at 240, its words from A's first
// six bytes (control, status, tag), the pointers zero; loaded.
.macro LOAD_ENVIRONMENT
  movzx eax, word ptr [FRAME]
  mov [FRAME + 240], eax
  movzx eax, word ptr [FRAME + 2]
  mov [FRAME + 244], eax
  movzx eax, word ptr [FRAME + 4]
  mov [FRAME + 248], eax
  xor eax, eax
  mov [FRAME + 252], eax
  mov [FRAME + 256], eax
  mov [FRAME + 260], eax
  mov [FRAME + 264], eax
  fldenv [FRAME + 240]
.endm

// FLDENV, then what the unit reads back: the control word, the status
// word by FNSTSW m16 and by FNSTSW AX (Result's bits 0, 16 and 32), and
// the environment (only no-wait steps follow the load: a pending
// exception it brings never faults here).
.macro READ_BACK
  fnstcw word ptr [FRAME + 32]
  fnstsw word ptr [FRAME + 34]
  fnstsw ax
  mov [FRAME + 36], ax
  fnstenv [FRAME + 192]
  fnclex
.endm
ENTRY VerifyFldenv
  FILL
  LOAD_ENVIRONMENT
  READ_BACK
LEAVE VerifyFldenv

// The same state saved by FNSAVE at 240, the unit scrambled, the image
// restored by FRSTOR and saved again at 352, for the caller to compare;
// the environment taken from the restored state.
ENTRY VerifyFrstorRun
  FILL
  LOAD_ENVIRONMENT
  fnsave [FRAME + 240]
  fld1
  fldz
  frstor [FRAME + 240]
  fnsave [FRAME + 352]
  frstor [FRAME + 352]
  fnstenv [FRAME + 192]
  fnclex
LEAVE VerifyFrstorRun

// The same environment as a 16-bit image at 240 (operand-size prefix: 14
// bytes, the pointers zero), loaded by the 16-bit FLDENV; then read back
// as VerifyFldenv does.
.macro LOAD_ENVIRONMENT16
  mov eax, [FRAME]
  mov [FRAME + 240], eax
  movzx eax, word ptr [FRAME + 4]
  mov [FRAME + 244], eax
  xor eax, eax
  mov [FRAME + 248], eax
  mov [FRAME + 252], ax
  data16 fldenv [FRAME + 240]
.endm
ENTRY VerifyFldenv16
  FILL
  LOAD_ENVIRONMENT16
  READ_BACK
LEAVE VerifyFldenv16

// The state stored by the 16-bit FNSTENV at 352 (14 bytes; the caller
// fills the area first, so that a byte written past it shows). The
// environment is taken before: FNSTENV masks every exception after.
ENTRY VerifyFnstenv16Run
  FILL
  LOAD_ENVIRONMENT
  fnstenv [FRAME + 192]
  fldenv [FRAME + 192]
  data16 fnstenv [FRAME + 352]
  fnclex
LEAVE VerifyFnstenv16Run

// The state saved by the 16-bit FNSAVE at 352 (94 bytes), the unit
// scrambled, the image restored by the 16-bit FRSTOR; the environment
// then.
ENTRY VerifyFnsave16Run
  FILL
  LOAD_ENVIRONMENT
  data16 fnsave [FRAME + 352]
  fld1
  fldz
  data16 frstor [FRAME + 352]
  fnstenv [FRAME + 192]
  fnclex
LEAVE VerifyFnsave16Run

// The same state saved by FXSAVE at 240.
ENTRY VerifyFxsaveRun
  FILL
  LOAD_ENVIRONMENT
  fxsave [FRAME + 240]
  fnstenv [FRAME + 192]
  fnclex
LEAVE VerifyFxsaveRun

// The image at 240 restored by FXRSTOR over a scrambled unit, saved back
// in its place, and the environment it restored.
ENTRY VerifyFxrstorRun
  fnsave [FRAME + 80]
  fld1
  fldz
  fxrstor [FRAME + 240]
  fxsave [FRAME + 240]
  fnstenv [FRAME + 192]
  fnclex
LEAVE VerifyFxrstorRun

// Exceptions unmasked by the case's control word: the instruction, then
// FXSAVE (which neither waits nor changes the state) keeps the status,
// tags and registers as the program has them, then a waiting instruction,
// where the fault is due. Flags (220) tells how far the routine came:
// 0 the instruction faulted, 1 the waiting one, 2 neither. A fault
// resumes at VerifyResume with the registers as it found them.
.macro UNMASKED name, body, wait
ENTRY \name
  START
  \body
  mov dword ptr [FRAME + 220], 1
  fxsave [FRAME + 240]
  \wait
  mov dword ptr [FRAME + 220], 2
  jmp SYMBOL(VerifyResume)
#if !defined(_WIN32)
  .size \name, . - \name
#endif
.endm

// Where an unmasked routine goes on after a fault (its exception, or an
// instruction this x87 does not know): the routine saved the state at 80
// first and keeps its frame register and stack pointer, so that this can
// drop the pending exception, restore the state and return for it.
ENTRY VerifyResume
  fnclex
LEAVE VerifyResume

UNMASKED VerifyUnmaskedFaddRun, "fadd st(0), st(1)", fwait
UNMASKED VerifyUnmaskedFmulRun, "fmul st(0), st(1)", fwait
UNMASKED VerifyUnmaskedFdivRun, "fdiv st(0), st(1)", fwait
UNMASKED VerifyUnmaskedFsqrtRun, "fsqrt", fwait
// The fault due at a waiting x87 instruction, before it runs.
UNMASKED VerifyUnmaskedFdivFld1Run, "fdiv st(0), st(1)", fld1
// A pending exception cleared by FNCLEX never faults.
.macro DIVIDE_THEN_FNCLEX_PENDING
  fdiv st(0), st(1)
  fnclex
.endm
UNMASKED VerifyUnmaskedFnclexRun, DIVIDE_THEN_FNCLEX_PENDING, fwait

// Loads that show the exceptions of an operand's format.
.macro LOAD_M32
  fstp st(0)
  fld dword ptr [FRAME]
.endm
.macro LOAD_M80
  fstp st(0)
  fld tbyte ptr [FRAME]
.endm
CONTROL VerifyExcFldM32, LOAD_M32, STORE_BOTH
CONTROL VerifyExcFldM80, LOAD_M80, STORE_BOTH

NO_EXECUTABLE_STACK
