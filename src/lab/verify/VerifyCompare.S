// verify's arithmetic in its other operand forms (ST(1) as destination,
// popping, m32, m64, integer m16 and m32) and its comparisons. A memory
// operand is A's first bytes: the routine drops A, so that ST(0) is B.
#include "lab/verify/VerifyFrame.inc"

#if defined(__x86_64__)
#define FLAGS_REGISTER rax
#else
#define FLAGS_REGISTER eax
#endif
// OF, SF, ZF, AF, PF, CF.
#define ARITHMETIC_FLAGS 0x8D5


// EFLAGS' arithmetic flags set from the frame's Flags before the
// instruction (the caller puts there the opposite of what it expects),
// and all of EFLAGS stored there right after it.
.macro WITH_FLAGS insn:vararg
  pushf
  pop FLAGS_REGISTER
  and FLAGS_REGISTER, ~ARITHMETIC_FLAGS
  mov edx, dword ptr [FRAME + 220]
  and edx, ARITHMETIC_FLAGS
  or eax, edx
  push FLAGS_REGISTER
  popf
  \insn
  pushf
  pop FLAGS_REGISTER
  mov dword ptr [FRAME + 220], eax
.endm

VERIFY VerifyFaddSt1, "fadd st(1), st(0)"
VERIFY VerifyFsubSt1, "fsub st(1), st(0)"
VERIFY VerifyFsubrSt1, "fsubr st(1), st(0)"
VERIFY VerifyFmulSt1, "fmul st(1), st(0)"
VERIFY VerifyFdivSt1, "fdiv st(1), st(0)"
VERIFY VerifyFdivrSt1, "fdivr st(1), st(0)"
VERIFY VerifyFsubp, "fsubp st(1), st(0)"
VERIFY VerifyFsubrp, "fsubrp st(1), st(0)"
VERIFY VerifyFmulp, "fmulp st(1), st(0)"
VERIFY VerifyFdivp, "fdivp st(1), st(0)"
VERIFY VerifyFdivrp, "fdivrp st(1), st(0)"

VERIFY VerifyFaddM32, "ON_A fadd dword", , "fstp st(0)"
VERIFY VerifyFaddM64, "ON_A fadd qword", , "fstp st(0)"
VERIFY VerifyFsubM32, "ON_A fsub dword", , "fstp st(0)"
VERIFY VerifyFsubM64, "ON_A fsub qword", , "fstp st(0)"
VERIFY VerifyFsubrM32, "ON_A fsubr dword", , "fstp st(0)"
VERIFY VerifyFsubrM64, "ON_A fsubr qword", , "fstp st(0)"
VERIFY VerifyFmulM32, "ON_A fmul dword", , "fstp st(0)"
VERIFY VerifyFmulM64, "ON_A fmul qword", , "fstp st(0)"
VERIFY VerifyFdivM32, "ON_A fdiv dword", , "fstp st(0)"
VERIFY VerifyFdivM64, "ON_A fdiv qword", , "fstp st(0)"
VERIFY VerifyFdivrM32, "ON_A fdivr dword", , "fstp st(0)"
VERIFY VerifyFdivrM64, "ON_A fdivr qword", , "fstp st(0)"
VERIFY VerifyFiaddM16, "ON_A fiadd word", , "fstp st(0)"
VERIFY VerifyFiaddM32, "ON_A fiadd dword", , "fstp st(0)"
VERIFY VerifyFisubM16, "ON_A fisub word", , "fstp st(0)"
VERIFY VerifyFisubM32, "ON_A fisub dword", , "fstp st(0)"
VERIFY VerifyFisubrM16, "ON_A fisubr word", , "fstp st(0)"
VERIFY VerifyFisubrM32, "ON_A fisubr dword", , "fstp st(0)"
VERIFY VerifyFimulM16, "ON_A fimul word", , "fstp st(0)"
VERIFY VerifyFimulM32, "ON_A fimul dword", , "fstp st(0)"
VERIFY VerifyFidivM16, "ON_A fidiv word", , "fstp st(0)"
VERIFY VerifyFidivM32, "ON_A fidiv dword", , "fstp st(0)"
VERIFY VerifyFidivrM16, "ON_A fidivr word", , "fstp st(0)"
VERIFY VerifyFidivrM32, "ON_A fidivr dword", , "fstp st(0)"

VERIFY VerifyFcom, "fcom st(1)"
VERIFY VerifyFcomp, "fcomp st(1)"
VERIFY VerifyFcompp, "fcompp"
VERIFY VerifyFucom, "fucom st(1)"
VERIFY VerifyFucomp, "fucomp st(1)"
VERIFY VerifyFucompp, "fucompp"
VERIFY VerifyFcomM32, "ON_A fcom dword", , "fstp st(0)"
VERIFY VerifyFcomM64, "ON_A fcom qword", , "fstp st(0)"
VERIFY VerifyFcompM32, "ON_A fcomp dword", , "fstp st(0)"
VERIFY VerifyFcompM64, "ON_A fcomp qword", , "fstp st(0)"
VERIFY VerifyFicomM16, "ON_A ficom word", , "fstp st(0)"
VERIFY VerifyFicomM32, "ON_A ficom dword", , "fstp st(0)"
VERIFY VerifyFicompM16, "ON_A ficomp word", , "fstp st(0)"
VERIFY VerifyFicompM32, "ON_A ficomp dword", , "fstp st(0)"
VERIFY VerifyFcomi, "WITH_FLAGS fcomi st(0), st(1)"
VERIFY VerifyFcomip, "WITH_FLAGS fcomip st(0), st(1)"
VERIFY VerifyFucomi, "WITH_FLAGS fucomi st(0), st(1)"
VERIFY VerifyFucomip, "WITH_FLAGS fucomip st(0), st(1)"
VERIFY VerifyFtst, "ftst"
VERIFY VerifyFxam, "fxam"
// ST(0) emptied, its contents (A) left in the register.
VERIFY VerifyFxamEmpty, fxam, , "ffree st(0)"

NO_EXECUTABLE_STACK
