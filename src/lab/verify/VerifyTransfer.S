// verify's data-transfer routines: loads, stores (into the frame's Stored
// field at 224, judged byte for byte), exchanges and conditional moves. A
// memory operand is A's first bytes; the register stack holds A over B as
// in every routine (VerifyFrame.inc).
#include "VerifyFrame.inc"

// Loads from memory replace A with the loaded value.
VERIFY VerifyFldM32, "ON_A fld dword", , "fstp st(0)"
VERIFY VerifyFldM80, "ON_A fld tbyte", , "fstp st(0)"
VERIFY VerifyFildM16, "ON_A fild word", , "fstp st(0)"
VERIFY VerifyFildM32, "ON_A fild dword", , "fstp st(0)"
VERIFY VerifyFbld, "ON_A fbld tbyte", , "fstp st(0)"
VERIFY VerifyFldSt1, "fld st(1)"

// Stores: the popping ones leave B on top.
.macro STORE_TO kind, size
  \kind \size ptr [FRAME + 224]
.endm
VERIFY VerifyFstpM32, "STORE_TO fstp, dword"
VERIFY VerifyFstpM64, "STORE_TO fstp, qword"
VERIFY VerifyFstpM80, "STORE_TO fstp, tbyte"
VERIFY VerifyFstSt1, "fst st(1)"
VERIFY VerifyFstpSt1, "fstp st(1)"
VERIFY VerifyFistM16, "STORE_TO fist, word"
VERIFY VerifyFistM32, "STORE_TO fist, dword"
VERIFY VerifyFistpM16, "STORE_TO fistp, word"
VERIFY VerifyFistpM32, "STORE_TO fistp, dword"
VERIFY VerifyFistpM64, "STORE_TO fistp, qword"
VERIFY VerifyFisttpM16, "STORE_TO fisttp, word"
VERIFY VerifyFisttpM32, "STORE_TO fisttp, dword"
VERIFY VerifyFisttpM64, "STORE_TO fisttp, qword"
VERIFY VerifyFbstp, "STORE_TO fbstp, tbyte"
// The round trip: FBLD of what FBSTP wrote, once the status is taken.
.macro RELOAD_BCD
  fbld tbyte ptr [FRAME + 224]
.endm
VERIFY VerifyFbstpFbld, "STORE_TO fbstp, tbyte", RELOAD_BCD

// Stack faults: a store from an emptied ST(0) (underflow), a load onto a
// full stack (six more pushes fill it: overflow).
VERIFY VerifyFstpM32Empty, "STORE_TO fstp, dword", , "ffree st(0)"
VERIFY VerifyFistpM16Empty, "STORE_TO fistp, word", , "ffree st(0)"
VERIFY VerifyFbstpEmpty, "STORE_TO fbstp, tbyte", , "ffree st(0)"
VERIFY VerifyFldM32Full, "ON_A fld dword", , FILL_STACK

// Exchanges: with B; with a third register (1 pushed above A and B, so
// that ST(2) is B); with an empty ST(2).
VERIFY VerifyFxch, "fxch st(1)"
VERIFY VerifyFxchSt2, "fxch st(2)", , fld1
VERIFY VerifyFxchEmpty, "fxch st(2)"

// Conditional moves of B into ST(0), on the flags SAHF takes from the
// frame's byte at 68 (SF ZF AF PF CF as in AH).
.macro SET_FLAGS_THEN move
  mov ah, byte ptr [FRAME + 68]
  sahf
  \move st(0), st(1)
.endm
VERIFY VerifyFcmovb, "SET_FLAGS_THEN fcmovb"
VERIFY VerifyFcmove, "SET_FLAGS_THEN fcmove"
VERIFY VerifyFcmovbe, "SET_FLAGS_THEN fcmovbe"
VERIFY VerifyFcmovu, "SET_FLAGS_THEN fcmovu"
VERIFY VerifyFcmovnb, "SET_FLAGS_THEN fcmovnb"
VERIFY VerifyFcmovne, "SET_FLAGS_THEN fcmovne"
VERIFY VerifyFcmovnbe, "SET_FLAGS_THEN fcmovnbe"
VERIFY VerifyFcmovnu, "SET_FLAGS_THEN fcmovnu"

NO_EXECUTABLE_STACK
