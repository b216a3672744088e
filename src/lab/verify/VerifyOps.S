// The instructions x87lab verify checks, one routine each. A routine takes
// a VerifyFrame (Verify.h): it saves the x87 state (which also initialises
// the unit), loads the case's control word, B and then A (ST(0) = A,
// ST(1) = B), runs the instruction, stores the environment (status and
// tag words) at once, then ST(0) and ST(1) after the optional AFTER
// steps, and restores the state it found.
#include "VerifyFrame.inc"

VERIFY VerifyFadd, "fadd st(0), st(1)"
VERIFY VerifyFsub, "fsub st(0), st(1)"
VERIFY VerifyFsubr, "fsubr st(0), st(1)"
VERIFY VerifyFmul, "fmul st(0), st(1)"
VERIFY VerifyFdiv, "fdiv st(0), st(1)"
VERIFY VerifyFdivr, "fdivr st(0), st(1)"
VERIFY VerifyFsqrt, "fsqrt"
VERIFY VerifyFaddp, "faddp st(1), st(0)"
VERIFY VerifyFsin, "fsin"
VERIFY VerifyFcos, "fcos"
VERIFY VerifyFsincos, "fsincos"
VERIFY VerifyFptan, "fptan"
VERIFY VerifyFpatan, "fpatan"
VERIFY VerifyF2xm1, "f2xm1"
VERIFY VerifyFyl2x, "fyl2x"
VERIFY VerifyFyl2xp1, "fyl2xp1"
VERIFY VerifyFscale, "fscale"
VERIFY VerifyFrndint, "frndint"
VERIFY VerifyFxtract, "fxtract"
VERIFY VerifyFprem, "fprem"
VERIFY VerifyFprem1, "fprem1"
VERIFY VerifyFld1, "fld1"
VERIFY VerifyFldz, "fldz"
VERIFY VerifyFldpi, "fldpi"
VERIFY VerifyFldl2e, "fldl2e"
VERIFY VerifyFldl2t, "fldl2t"
VERIFY VerifyFldlg2, "fldlg2"
VERIFY VerifyFldln2, "fldln2"

// Stack faults: FLDPI onto a full stack (six more pushes fill it), and
// FADD from an empty register.
VERIFY VerifyFldpiFull, fldpi, , FILL_STACK
VERIFY VerifyFaddEmpty, "fadd st(0), st(2)"

// Loads and stores: A's first bytes as the memory operand; a store goes
// to the frame's Stored field at 224 (its bytes judged), and once the
// status is taken, is loaded back from there.
.macro STORE_M32
  fst dword ptr [FRAME + 224]
.endm
.macro STORE_M64
  fst qword ptr [FRAME + 224]
.endm
.macro RELOAD_M32
  fstp st(0)
  fld dword ptr [FRAME + 224]
.endm
.macro RELOAD_M64
  fstp st(0)
  fld qword ptr [FRAME + 224]
.endm
VERIFY VerifyFldM64, "ON_A fld qword", , "fstp st(0)"
VERIFY VerifyFildM64, "ON_A fild qword", , "fstp st(0)"
VERIFY VerifyFstM32, STORE_M32, RELOAD_M32
VERIFY VerifyFstM64, STORE_M64, RELOAD_M64

NO_EXECUTABLE_STACK
