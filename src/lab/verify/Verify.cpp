#include "lab/verify/Verify.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/Platform.h"
#include "rows/Precision.h"

// clang-format off
#define X87LAB_VERIFY_COMPARE_ROUTINES(X)                                             \
  X(FaddSt1) X(FsubSt1) X(FsubrSt1) X(FmulSt1) X(FdivSt1) X(FdivrSt1)                 \
  X(Fsubp) X(Fsubrp) X(Fmulp) X(Fdivp) X(Fdivrp)                                      \
  X(FaddM32) X(FsubM32) X(FsubrM32) X(FmulM32) X(FdivM32) X(FdivrM32)                 \
  X(FaddM64) X(FsubM64) X(FsubrM64) X(FmulM64) X(FdivM64) X(FdivrM64)                 \
  X(FiaddM16) X(FisubM16) X(FisubrM16) X(FimulM16) X(FidivM16) X(FidivrM16)           \
  X(FiaddM32) X(FisubM32) X(FisubrM32) X(FimulM32) X(FidivM32) X(FidivrM32)           \
  X(Fcom) X(Fcomp) X(Fcompp) X(Fucom) X(Fucomp) X(Fucompp)                            \
  X(FcomM32) X(FcomM64) X(FcompM32) X(FcompM64)                                       \
  X(FicomM16) X(FicomM32) X(FicompM16) X(FicompM32)                                   \
  X(Fcomi) X(Fcomip) X(Fucomi) X(Fucomip) X(Ftst) X(Fxam) X(FxamEmpty)
#define X87LAB_VERIFY_ROUTINES(X)                                                     \
  X(Fadd) X(Fsub) X(Fsubr) X(Fmul) X(Fdiv) X(Fdivr) X(Fsqrt) X(Faddp)                 \
  X(Fsin) X(Fcos) X(Fsincos) X(Fptan) X(Fpatan) X(F2xm1) X(Fyl2x) X(Fyl2xp1)          \
  X(Fscale) X(Frndint) X(Fxtract) X(Fprem) X(Fprem1)                                  \
  X(FldM64) X(FildM64) X(FstM32) X(FstM64)                                           \
  X(Fld1) X(Fldz) X(Fldpi) X(Fldl2e) X(Fldl2t) X(Fldlg2) X(Fldln2)                  \
  X(FldpiFull) X(FaddEmpty)                                                          \
  X(FldM32) X(FldM80) X(FildM16) X(FildM32) X(Fbld) X(FldSt1) X(FstpM32) X(FstpM64)   \
  X(FstpM80) X(FstSt1) X(FstpSt1) X(FistM16) X(FistM32) X(FistpM16) X(FistpM32)       \
  X(FistpM64) X(FisttpM16) X(FisttpM32) X(FisttpM64) X(Fbstp) X(FbstpFbld) X(FstpM32Empty) X(FistpM16Empty) X(FbstpEmpty) X(FldM32Full) X(Fxch) X(FxchSt2)      \
  X(FxchEmpty) X(Fcmovb) X(Fcmove) X(Fcmovbe) X(Fcmovu) X(Fcmovnb) X(Fcmovne)         \
  X(Fcmovnbe) X(Fcmovnu)                                                           \
  X(Fincstp) X(Fdecstp) X(FfreeSt1) X(FfreeSt0) X(Fninit) X(Fnclex) X(FnclexStack)  \
  X(Fldcw) X(Fldenv) X(Frstor) X(Fxsave) X(Fxrstor) X(ExcFldM32) X(ExcFldM80)       \
  X(Fldenv16) X(Fnstenv16) X(Fnsave16)                                              \
  X(UnmaskedFadd) X(UnmaskedFmul) X(UnmaskedFdiv) X(UnmaskedFsqrt)                  \
  X(UnmaskedFdivFld1) X(UnmaskedFnclex)                                             \
  X87LAB_VERIFY_COMPARE_ROUTINES(X)
// clang-format on
#define X87LAB_DECLARE(Name) extern "C" void Verify##Name(VerifyFrame* Frame);
X87LAB_VERIFY_ROUTINES(X87LAB_DECLARE)
#undef X87LAB_DECLARE

static_assert(offsetof(VerifyFrame, Result) == 32 && offsetof(VerifyFrame, ControlWord) == 64 &&
                  offsetof(VerifyFrame, Status) == 66 &&
                  offsetof(VerifyFrame, StatusBefore) == 70 && offsetof(VerifyFrame, Save) == 80 &&
                  offsetof(VerifyFrame, Env) == 192 && offsetof(VerifyFrame, Flags) == 220 &&
                  offsetof(VerifyFrame, Stored) == 224 && offsetof(VerifyFrame, Fxsave) == 240,
              "the frame's offsets are VerifyOps.S's");

// In static storage: as an initializer list the table was built on the
// stack, beyond the Windows build's 2 MB once it grew.
static const VerifyCase CaseTable[] = {
#include "VerifyCases.inc"
};

static const VerifyDeviation DeviationTable[] = {
#include "VerifyDeviations.inc"
};

static const VerifyAlternative AlternativeTable[] = {
#include "VerifyAlternatives.inc"
};

const std::vector<VerifyDeviation>& VerifyDeviations() {
  static const std::vector<VerifyDeviation> Deviations(std::begin(DeviationTable),
                                                       std::end(DeviationTable));
  return Deviations;
}

const std::vector<VerifyCase>& VerifyCases() {
  static const std::vector<VerifyCase> Cases(std::begin(CaseTable), std::end(CaseTable));
  return Cases;
}

namespace {

struct RoutineName {
  VerifyRoutine Routine;
  const char* Mnemonic;
  // Operands listed ST(1) first: the minuend, dividend or numerator.
  bool Reversed;
  int Operands;
  int MemoryBits;  // 0 for registers
};

const RoutineName RoutineNames[] = {
    {VerifyFadd, "fadd", false, 2, 0},
    {VerifyFsub, "fsub", false, 2, 0},
    {VerifyFsubr, "fsubr", true, 2, 0},
    {VerifyFmul, "fmul", false, 2, 0},
    {VerifyFdiv, "fdiv", false, 2, 0},
    {VerifyFdivr, "fdivr", true, 2, 0},
    {VerifyFsqrt, "fsqrt", false, 1, 0},
    {VerifyFaddp, "faddp", true, 2, 0},
    {VerifyFsin, "fsin", false, 1, 0},
    {VerifyFcos, "fcos", false, 1, 0},
    {VerifyFsincos, "fsincos", false, 1, 0},
    {VerifyFptan, "fptan", false, 1, 0},
    {VerifyFpatan, "fpatan", true, 2, 0},
    {VerifyF2xm1, "f2xm1", false, 1, 0},
    {VerifyFyl2x, "fyl2x", false, 2, 0},
    {VerifyFyl2xp1, "fyl2xp1", false, 2, 0},
    {VerifyFscale, "fscale", false, 2, 0},
    {VerifyFrndint, "frndint", false, 1, 0},
    {VerifyFxtract, "fxtract", false, 1, 0},
    {VerifyFprem, "fprem", false, 2, 0},
    {VerifyFprem1, "fprem1", false, 2, 0},
    {VerifyFldM64, "fld m64", false, 1, 64},
    {VerifyFildM64, "fild m64", false, 1, 64},
    {VerifyFstM32, "fst m32", false, 1, 0},
    {VerifyFstM64, "fst m64", false, 1, 0},
    {VerifyFld1, "fld1", false, 0, 0},
    {VerifyFldz, "fldz", false, 0, 0},
    {VerifyFldpi, "fldpi", false, 0, 0},
    {VerifyFldl2e, "fldl2e", false, 0, 0},
    {VerifyFldl2t, "fldl2t", false, 0, 0},
    {VerifyFldlg2, "fldlg2", false, 0, 0},
    {VerifyFldln2, "fldln2", false, 0, 0},
    {VerifyFldpiFull, "fldpi (stack full)", false, 0, 0},
    {VerifyFaddEmpty, "fadd st(0), st(2) (empty)", false, 2, 0},
    {VerifyFldM32, "fld m32", false, 1, 32},
    {VerifyFldM80, "fld m80", false, 1, 80},
    {VerifyFildM16, "fild m16", false, 1, 16},
    {VerifyFildM32, "fild m32", false, 1, 32},
    {VerifyFbld, "fbld m80bcd", false, 1, 80},
    {VerifyFldSt1, "fld st(1)", false, 2, 0},
    {VerifyFstpM32, "fstp m32", false, 1, 0},
    {VerifyFstpM64, "fstp m64", false, 1, 0},
    {VerifyFstpM80, "fstp m80", false, 1, 0},
    {VerifyFstSt1, "fst st(1)", false, 2, 0},
    {VerifyFstpSt1, "fstp st(1)", false, 2, 0},
    {VerifyFistM16, "fist m16", false, 1, 0},
    {VerifyFistM32, "fist m32", false, 1, 0},
    {VerifyFistpM16, "fistp m16", false, 1, 0},
    {VerifyFistpM32, "fistp m32", false, 1, 0},
    {VerifyFistpM64, "fistp m64", false, 1, 0},
    {VerifyFisttpM16, "fisttp m16", false, 1, 0},
    {VerifyFisttpM32, "fisttp m32", false, 1, 0},
    {VerifyFisttpM64, "fisttp m64", false, 1, 0},
    {VerifyFbstp, "fbstp m80bcd", false, 1, 0},
    {VerifyFbstpFbld, "fbstp m80bcd; fbld", false, 1, 0},
    {VerifyFstpM32Empty, "fstp m32 (empty)", false, 1, 0},
    {VerifyFistpM16Empty, "fistp m16 (empty)", false, 1, 0},
    {VerifyFbstpEmpty, "fbstp m80bcd (empty)", false, 1, 0},
    {VerifyFldM32Full, "fld m32 (stack full)", false, 1, 32},
    {VerifyFxch, "fxch st(1)", false, 2, 0},
    {VerifyFxchSt2, "fld1; fxch st(2)", false, 2, 0},
    {VerifyFxchEmpty, "fxch st(2) (empty)", false, 2, 0},
    {VerifyFcmovb, "fcmovb", false, 2, 0},
    {VerifyFcmove, "fcmove", false, 2, 0},
    {VerifyFcmovbe, "fcmovbe", false, 2, 0},
    {VerifyFcmovu, "fcmovu", false, 2, 0},
    {VerifyFcmovnb, "fcmovnb", false, 2, 0},
    {VerifyFcmovne, "fcmovne", false, 2, 0},
    {VerifyFcmovnbe, "fcmovnbe", false, 2, 0},
    {VerifyFcmovnu, "fcmovnu", false, 2, 0},
    {VerifyFaddSt1, "fadd st(1), st(0)", false, 2, 0},
    {VerifyFsubSt1, "fsub st(1), st(0)", true, 2, 0},
    {VerifyFsubrSt1, "fsubr st(1), st(0)", false, 2, 0},
    {VerifyFmulSt1, "fmul st(1), st(0)", false, 2, 0},
    {VerifyFdivSt1, "fdiv st(1), st(0)", true, 2, 0},
    {VerifyFdivrSt1, "fdivr st(1), st(0)", false, 2, 0},
    {VerifyFsubp, "fsubp st(1), st(0)", true, 2, 0},
    {VerifyFsubrp, "fsubrp st(1), st(0)", false, 2, 0},
    {VerifyFmulp, "fmulp st(1), st(0)", false, 2, 0},
    {VerifyFdivp, "fdivp st(1), st(0)", true, 2, 0},
    {VerifyFdivrp, "fdivrp st(1), st(0)", false, 2, 0},
    {VerifyFaddM32, "fadd m32", false, 2, 32},
    {VerifyFsubM32, "fsub m32", false, 2, 32},
    {VerifyFsubrM32, "fsubr m32", true, 2, 32},
    {VerifyFmulM32, "fmul m32", false, 2, 32},
    {VerifyFdivM32, "fdiv m32", false, 2, 32},
    {VerifyFdivrM32, "fdivr m32", true, 2, 32},
    {VerifyFaddM64, "fadd m64", false, 2, 64},
    {VerifyFsubM64, "fsub m64", false, 2, 64},
    {VerifyFsubrM64, "fsubr m64", true, 2, 64},
    {VerifyFmulM64, "fmul m64", false, 2, 64},
    {VerifyFdivM64, "fdiv m64", false, 2, 64},
    {VerifyFdivrM64, "fdivr m64", true, 2, 64},
    {VerifyFiaddM16, "fiadd m16", false, 2, 16},
    {VerifyFisubM16, "fisub m16", false, 2, 16},
    {VerifyFisubrM16, "fisubr m16", true, 2, 16},
    {VerifyFimulM16, "fimul m16", false, 2, 16},
    {VerifyFidivM16, "fidiv m16", false, 2, 16},
    {VerifyFidivrM16, "fidivr m16", true, 2, 16},
    {VerifyFiaddM32, "fiadd m32", false, 2, 32},
    {VerifyFisubM32, "fisub m32", false, 2, 32},
    {VerifyFisubrM32, "fisubr m32", true, 2, 32},
    {VerifyFimulM32, "fimul m32", false, 2, 32},
    {VerifyFidivM32, "fidiv m32", false, 2, 32},
    {VerifyFidivrM32, "fidivr m32", true, 2, 32},
    {VerifyFcom, "fcom st(1)", false, 2, 0},
    {VerifyFcomp, "fcomp st(1)", false, 2, 0},
    {VerifyFucom, "fucom st(1)", false, 2, 0},
    {VerifyFucomp, "fucomp st(1)", false, 2, 0},
    {VerifyFcompp, "fcompp", false, 2, 0},
    {VerifyFucompp, "fucompp", false, 2, 0},
    {VerifyFcomM32, "fcom m32", false, 2, 32},
    {VerifyFcomM64, "fcom m64", false, 2, 64},
    {VerifyFcompM32, "fcomp m32", false, 2, 32},
    {VerifyFcompM64, "fcomp m64", false, 2, 64},
    {VerifyFicomM16, "ficom m16", false, 2, 16},
    {VerifyFicomM32, "ficom m32", false, 2, 32},
    {VerifyFicompM16, "ficomp m16", false, 2, 16},
    {VerifyFicompM32, "ficomp m32", false, 2, 32},
    {VerifyFcomi, "fcomi st(0), st(1)", false, 2, 0},
    {VerifyFcomip, "fcomip st(0), st(1)", false, 2, 0},
    {VerifyFucomi, "fucomi st(0), st(1)", false, 2, 0},
    {VerifyFucomip, "fucomip st(0), st(1)", false, 2, 0},
    {VerifyFtst, "ftst", false, 1, 0},
    {VerifyFxam, "fxam", false, 1, 0},
    {VerifyFxamEmpty, "fxam (st(0) freed)", false, 1, 0},
    {VerifyFincstp, "fincstp", false, 2, 0},
    {VerifyFdecstp, "fdecstp", false, 2, 0},
    {VerifyFfreeSt1, "ffree st(1)", false, 2, 0},
    {VerifyFfreeSt0, "ffree st(0)", false, 2, 0},
    {VerifyFninit, "fninit (after fdiv)", false, 2, 0},
    {VerifyFnclex, "fnclex (after fdiv)", false, 2, 0},
    {VerifyFnclexStack, "fnclex (after a stack underflow)", false, 2, 0},
    {VerifyFldcw, "fldcw, fnstcw", false, 0, 0},
    {VerifyFldenv, "fldenv, fnstcw, fnstsw m16, fnstsw ax", false, 1, 0},
    {VerifyFrstor, "fnsave, frstor", false, 2, 0},
    {VerifyFxsave, "fxsave", false, 2, 0},
    {VerifyFxrstor, "fxsave, fxrstor", false, 2, 0},
    {VerifyFldenv16, "fldenv (16-bit), fnstcw, fnstsw m16, fnstsw ax", false, 1, 0},
    {VerifyFnstenv16, "fnstenv (16-bit)", false, 2, 0},
    {VerifyFnsave16, "fnsave (16-bit), frstor (16-bit)", false, 2, 0},
    {VerifyExcFldM32, "fld m32", false, 1, 32},
    {VerifyExcFldM80, "fld m80", false, 1, 80},
    {VerifyUnmaskedFadd, "fadd st(0), st(1); fwait", false, 2, 0},
    {VerifyUnmaskedFmul, "fmul st(0), st(1); fwait", false, 2, 0},
    {VerifyUnmaskedFdiv, "fdiv st(0), st(1); fwait", false, 2, 0},
    {VerifyUnmaskedFsqrt, "fsqrt; fwait", false, 1, 0},
    {VerifyUnmaskedFdivFld1, "fdiv st(0), st(1); fld1", false, 2, 0},
    {VerifyUnmaskedFnclex, "fdiv st(0), st(1); fnclex; fwait", false, 2, 0},
};

const RoutineName& Named(VerifyRoutine Routine) {
  for (const RoutineName& Name : RoutineNames)
    if (Name.Routine == Routine) return Name;
  return RoutineNames[0];
}

bool Same(Extended80 A, Extended80 B) {
  return A.SignExponent == B.SignExponent && A.Significand == B.Significand;
}

}  // namespace

std::string SlotHex(const unsigned char* Slot, int Width) {
  std::string Hex;
  for (int Byte = Width - 1; Byte >= 0; Byte--) {
    char Digits[3];
    std::snprintf(Digits, sizeof Digits, "%02x", Slot[Byte]);
    Hex += Digits;
  }
  return Hex;
}

bool HoldsFault(const VerifyCase& Case) { return std::string(Case.Group) == "unmasked"; }

namespace {
const char* const FaultPlaces[] = {"instruction", "wait", "never"};
const char* const FaultKinds[] = {"none",     "invalid operation",    "zero divide",
                                  "overflow", "other floating point", "illegal instruction"};
}  // namespace

FaultNames NameFault(Extended80 Record) {
  auto Name = [](auto& Names, uint64_t Index) {
    return Index < std::size(Names) ? std::string(Names[Index])
                                    : "unknown " + std::to_string(Index);
  };
  return {Name(FaultPlaces, Record.SignExponent), Name(FaultKinds, Record.Significand)};
}

bool ReadFault(const FaultNames& Names, Extended80* Record) {
  auto Find = [](auto& Names, const std::string& Name) {
    auto Found = std::find(std::begin(Names), std::end(Names), Name);
    return Found == std::end(Names) ? -1 : int(Found - std::begin(Names));
  };
  int At = Find(FaultPlaces, Names.At), Exception = Find(FaultKinds, Names.Exception);
  if (At < 0 || Exception < 0) return false;
  *Record = {uint16_t(At), uint64_t(Exception)};
  return true;
}

std::string FaultText(Extended80 Record) {
  FaultNames Names = NameFault(Record);
  if (Names.At == "never" && Names.Exception == "none") return "no fault";
  std::string Where = Names.At == "wait"          ? "at the waiting instruction"
                      : Names.At == "instruction" ? "at the instruction"
                      : Names.At == "never"       ? "that never came"
                                                  : "at " + Names.At;
  bool Vowel = std::string("aeiou").find(Names.Exception[0]) != std::string::npos;
  return (Vowel ? "an " : "a ") + Names.Exception + " fault " + Where;
}

std::string WordHex(uint16_t Word) {
  char Text[8];
  std::snprintf(Text, sizeof Text, "%04x", Word);
  return Text;
}

const char* VerifyInstruction(VerifyRoutine Routine) { return Named(Routine).Mnemonic; }

std::vector<VerifyOperandSlot> VerifyOperandSlots(const VerifyCase& Case) {
  const RoutineName& Name = Named(Case.Routine);
  if (Name.MemoryBits) {
    char Place[8];
    std::snprintf(Place, sizeof Place, "m%d", Name.MemoryBits);
    VerifyOperandSlot Memory{Place, Name.MemoryBits, Case.A}, Top{"st(0)", 0, Case.B};
    if (Name.Operands == 1) return {Memory};
    if (Name.Reversed) return {Memory, Top};
    return {Top, Memory};
  }
  VerifyOperandSlot Top{"st(0)", 0, Case.A}, Next{"st(1)", 0, Case.B};
  if (Name.Operands == 0) return {};
  if (Name.Operands == 1) return {Top};
  if (Name.Reversed) return {Next, Top};
  return {Top, Next};
}

std::vector<std::string> VerifyOperands(const VerifyCase& Case) {
  std::vector<std::string> Operands;
  for (const VerifyOperandSlot& Slot : VerifyOperandSlots(Case))
    Operands.push_back(Hex80(Slot.Value).substr(Slot.MemoryBits ? 20 - Slot.MemoryBits / 4 : 0));
  return Operands;
}

namespace {

struct RoutineCall {
  VerifyRoutine Routine;
  VerifyFrame* Frame;
};

void CallRoutine(void* Argument) {
  RoutineCall* Call = static_cast<RoutineCall*>(Argument);
  Call->Routine(Call->Frame);
}

}  // namespace

// Runs the routine; what stopped it, if anything did: an instruction this
// x87 (an emulator without FBLD, say) refuses fails one case rather than the
// run. VerifyResume then restores the state the routine saved on entry and
// returns for it.
static PlatformFault RunRoutine(VerifyRoutine Routine, VerifyFrame* Frame) {
  RoutineCall Call{Routine, Frame};
  return PlatformCatchFault(CallRoutine, &Call, VerifyResume);
}

VerifyOutcome RunVerifyCase(const VerifyCase& Case) {
  VerifyFrame Frame{};
  StoreExtended80(Frame.A, Case.A);
  StoreExtended80(Frame.B, Case.B);
  Frame.ControlWord = Case.ControlWord;
  Frame.FlagsBefore = Case.FlagsBefore;
  Frame.StatusBefore = Case.StatusBefore;
  Frame.FreeBefore = Case.FreeBefore;
  // EFLAGS enter with the opposite of what is expected: a flag left as it
  // was fails.
  Frame.Flags = uint32_t(Case.FlagsExpected ^ Case.FlagsMask);
  PlatformFault Fault = RunRoutine(Case.Routine, &Frame);
  uint16_t Status, Tag;
  memcpy(&Status, Frame.Env + 4, 2);
  memcpy(&Tag, Frame.Env + 8, 2);
  VerifyOutcome Outcome =
      JudgeVerifyCase(Case, LoadExtended80(Frame.Result), LoadExtended80(Frame.Result2), Status,
                      Tag, Frame.Stored, Frame.Flags);
  if (Fault != FaultNone) {
    Outcome.Illegal = Fault == FaultIllegalInstruction;
    Outcome.Verdict = VerifyOutcome::Fail;
  }
  return Outcome;
}

double UlpsBetween(Extended80 Value, Extended80 Reference) {
  int ValueExponent = Value.SignExponent & 0x7FFF,
      ReferenceExponent = Reference.SignExponent & 0x7FFF;
  if (ValueExponent == 0x7FFF || ReferenceExponent == 0x7FFF)
    return Same(Value, Reference) ? 0 : FarUlps;
  // Magnitudes as Significand x 2^Exponent (denormals at the smallest
  // normal exponent), compared in units of the reference's last place.
  int Shift = std::max(ValueExponent, 1) - std::max(ReferenceExponent, 1);
  bool Negative = Value.SignExponent & 0x8000, ReferenceNegative = Reference.SignExponent & 0x8000;
  if (Negative != ReferenceNegative) {
    if (Value.Significand == 0 && Reference.Significand == 0) return 0;
    return FarUlps;
  }
  uint64_t A = Value.Significand, B = Reference.Significand;
  double Distance;
  if (Shift == 0) {
    Distance = A >= B ? double(A - B) : -double(B - A);
  } else if (Shift == 1) {  // A x 2 - B, without overflow: (A - B/2) x 2 - B's low bit
    Distance = 2 * double(A - (B >> 1)) - double(B & 1);
  } else if (Shift == -1) {  // A / 2 - B: A's low bit is half a unit
    Distance = -(double(B - (A >> 1)) - 0.5 * double(A & 1));
  } else {
    return Shift > 0 ? FarUlps : -FarUlps;
  }
  return Negative ? -Distance : Distance;
}

namespace {

// C1 reports the rounding of the processor's own approximation, which may
// lie on the other side of the exact value than the result does: by up to
// 0.4 ulp on an Intel Xeon (family 6, model 167), 0.05 on an AMD EPYC
// (family 25), never at 1/2 ulp or more. Beyond that C1 is settled.
constexpr double C1Settled = 0.5;

// +1 when the result's magnitude is above the exact value's, -1 below, 0
// when C1 is not settled by it.
int RoundedUp(Extended80 Value, Extended80 Reference, double Residual) {
  double Above = UlpsBetween(Value, Reference) - Residual;
  if (std::fabs(Above) < C1Settled) return 0;
  bool Negative = Reference.SignExponent & 0x8000;
  return (Negative ? Above < 0 : Above > 0) ? 1 : -1;
}

}  // namespace

StatusExpectation ExpectedStatus(const VerifyCase& Case, Extended80 Got, Extended80 Got2) {
  if (!Case.C1FromResult) return {Case.StatusMask, Case.StatusExpected};
  // FPTAN's 1.0 is exact: its tangent, second, is the rounded result.
  // FSINCOS rounds two, and the makers do not say which one C1 reports (an
  // Intel's follows the cosine): judged where both were rounded alike.
  int Up = Case.Routine == VerifyFptan ? RoundedUp(Got2, Case.Expected2, Case.Residual2)
                                       : RoundedUp(Got, Case.Expected, Case.Residual);
  if (Case.Routine == VerifyFsincos && RoundedUp(Got2, Case.Expected2, Case.Residual2) != Up)
    Up = 0;
  if (Up == 0) return {Case.StatusMask, Case.StatusExpected};
  return {uint16_t(Case.StatusMask | StatusC1),
          uint16_t(Case.StatusExpected | (Up > 0 ? StatusC1 : 0))};
}

VerifyOutcome JudgeVerifyCase(const VerifyCase& Case, Extended80 Got, Extended80 Got2,
                              uint16_t Status, uint16_t Tag, const unsigned char* Stored,
                              uint32_t Flags) {
  VerifyOutcome Outcome{Got, Got2, Status, Tag, 0, VerifyOutcome::Pass, {}, false, Flags};
  StatusExpectation Expected = ExpectedStatus(Case, Got, Got2);
  bool StatusHolds = ((Status ^ Expected.Value) & Expected.Mask) == 0 && Tag == Case.TagExpected &&
                     ((Flags ^ Case.FlagsExpected) & Case.FlagsMask) == 0;
  bool Holds = StatusHolds;
  if (Case.StoredSize) {
    size_t Size = std::min<size_t>(Case.StoredSize, sizeof Outcome.Stored);
    if (Stored) memcpy(Outcome.Stored, Stored, Size);
    Holds = Holds && Stored && memcmp(Stored, Case.StoredExpected, Size) == 0;
  }
  switch (Case.Check) {
    case CheckExact:
    case CheckInfo:
      Holds = Holds && Same(Got, Case.Expected) && (!Case.HasSecond || Same(Got2, Case.Expected2));
      if (Case.Check == CheckInfo) {
        Outcome.Verdict = VerifyOutcome::Info;
        return Outcome;
      }
      break;
    case CheckUlp:
    case CheckUlpInfo: {
      // FPTAN's 1.0 is exact; its tangent, like FSINCOS's sine, comes second.
      double Error = Case.Routine == VerifyFptan
                         ? (Same(Got, Case.Expected) ? 0 : FarUlps)
                         : std::fabs(UlpsBetween(Got, Case.Expected) - Case.Residual);
      if (Case.HasSecond)
        Error = std::max(Error, std::fabs(UlpsBetween(Got2, Case.Expected2) - Case.Residual2));
      Outcome.UlpError = Error;
      Holds = Holds && Error < 1;
      if (Case.Check == CheckUlpInfo) {
        Outcome.Verdict = VerifyOutcome::Info;
        return Outcome;
      }
      break;
    }
    case CheckStatus: break;
  }
  if (!Holds) Outcome.Verdict = VerifyOutcome::Fail;
  return Outcome;
}

namespace {

// The deviation that first names each status bit never set and each EFLAGS
// bit left alone, and the one that tags every register valid: looked up for
// every failure, under an emulator, so found once.
struct DeviationLookup {
  int NeverSet[16], Unchanged[16], Kept[16], TagsValid = -1;
};

const DeviationLookup& Lookup() {
  static const DeviationLookup Found = [] {
    DeviationLookup Table;
    std::fill(std::begin(Table.NeverSet), std::end(Table.NeverSet), -1);
    std::fill(std::begin(Table.Unchanged), std::end(Table.Unchanged), -1);
    std::fill(std::begin(Table.Kept), std::end(Table.Kept), -1);
    for (int Index = int(std::size(DeviationTable)) - 1; Index >= 0; Index--) {
      for (int Bit = 0; Bit < 16; Bit++) {
        if (DeviationTable[Index].NeverSet >> Bit & 1) Table.NeverSet[Bit] = Index;
        if (DeviationTable[Index].Unchanged >> Bit & 1) Table.Unchanged[Bit] = Index;
        if (DeviationTable[Index].Kept >> Bit & 1) Table.Kept[Bit] = Index;
      }
      if (DeviationTable[Index].TagsValid) Table.TagsValid = Index;
    }
    return Table;
  }();
  return Found;
}

// Names the deviations that account for Bits (NeverSet, Unchanged or Kept);
// false when a bit has none.
bool NameBits(uint16_t Bits, const int (&By)[16], Explanation* Named) {
  for (; Bits; Bits &= uint16_t(Bits - 1)) {
    int Bit = __builtin_ctz(Bits);
    if (By[Bit] < 0) return false;
    if (std::find(Named->begin(), Named->end(), By[Bit]) == Named->end()) Named->push_back(By[Bit]);
  }
  return true;
}

}  // namespace

std::vector<Explanation> ExplainVerifyCase(const VerifyCase& Case, const VerifyAlternative* First,
                                           const VerifyAlternative* Last,
                                           const VerifyOutcome& Outcome) {
  if (Outcome.Illegal || Outcome.Verdict != VerifyOutcome::Fail) return {};
  // The hardware's expectation and each deviation's, the bits never set and
  // the flags left alone beside any of them.
  std::vector<Explanation> Best;
  size_t Fewest = SIZE_MAX;
  Explanation Named;
  for (ptrdiff_t Place = -1; Place < Last - First; Place++) {
    // Exact values that differ explain nothing: most alternatives end here.
    const Extended80& Expected = Place >= 0 ? First[Place].Expected : Case.Expected;
    const Extended80& Expected2 = Place >= 0 ? First[Place].Expected2 : Case.Expected2;
    if (Case.Check == CheckExact &&
        !(Same(Outcome.Got, Expected) && (!Case.HasSecond || Same(Outcome.Got2, Expected2))))
      continue;
    VerifyCase Copy = Case;
    Named.clear();
    if (Place >= 0) {
      const VerifyAlternative* Alternative = First + Place;
      Copy.Expected = Alternative->Expected;
      Copy.Expected2 = Alternative->Expected2;
      Copy.StatusExpected = Alternative->Status;
      Copy.TagExpected = Alternative->Tag;
      Copy.Residual = Copy.Residual2 = 0;
      Copy.C1FromResult = false;
      Named.push_back(Alternative->Deviation);
    }
    StatusExpectation Status = ExpectedStatus(Copy, Outcome.Got, Outcome.Got2);
    // A bit set beyond the expectation only where it was set before.
    uint16_t Extra = Outcome.Status & ~Status.Value & Status.Mask;
    if (Extra & ~Case.StatusBefore) continue;
    uint16_t Missing = Status.Value & ~Outcome.Status & Status.Mask;
    uint16_t Flags = uint16_t((Outcome.Flags ^ Copy.FlagsExpected) & Copy.FlagsMask);
    if (!NameBits(Missing, Lookup().NeverSet, &Named) ||
        !NameBits(Flags, Lookup().Unchanged, &Named) || !NameBits(Extra, Lookup().Kept, &Named))
      continue;
    // Every full register tagged valid: empty (11) stays, the rest 00.
    uint16_t AllValid = 0;
    for (int Place = 0; Place < 16; Place += 2)
      if ((Copy.TagExpected >> Place & 3) == 3) AllValid |= uint16_t(3 << Place);
    if (Outcome.Tag != Copy.TagExpected && Outcome.Tag == AllValid && Lookup().TagsValid >= 0) {
      Named.push_back(Lookup().TagsValid);
      Copy.TagExpected = AllValid;
    }
    if (Named.empty() || Named.size() > Fewest) continue;
    Copy.StatusMask = 0;
    Copy.C1FromResult = false;
    Copy.FlagsMask = 0;
    VerifyOutcome Again = JudgeVerifyCase(Copy, Outcome.Got, Outcome.Got2, Outcome.Status,
                                          Outcome.Tag, Outcome.Stored, Outcome.Flags);
    if (Again.Verdict == VerifyOutcome::Fail) continue;
    if (Named.size() < Fewest) Best.clear();
    Fewest = Named.size();
    std::sort(Named.begin(), Named.end());
    if (std::find(Best.begin(), Best.end(), Named) == Best.end()) Best.push_back(Named);
  }
  return Best;
}

std::vector<Explanation> ChooseExplanations(
    const std::vector<std::vector<Explanation>>& Candidates) {
  std::vector<Explanation> Chosen(Candidates.size());
  // How many failures each deviation could explain; a failure with one
  // candidate (most of them) takes it at once, the others wait, each with
  // the deviations it could name.
  std::vector<int> Count(VerifyDeviations().size());
  std::vector<std::pair<size_t, Explanation>> Waiting;
  for (size_t Failure = 0; Failure < Candidates.size(); Failure++) {
    if (Candidates[Failure].empty()) continue;
    if (Candidates[Failure].size() == 1) {
      Chosen[Failure] = Candidates[Failure][0];
      for (int Deviation : Chosen[Failure]) Count[size_t(Deviation)]++;
      continue;
    }
    Explanation Named;
    for (const Explanation& Candidate : Candidates[Failure])
      Named.insert(Named.end(), Candidate.begin(), Candidate.end());
    std::sort(Named.begin(), Named.end());
    Named.erase(std::unique(Named.begin(), Named.end()), Named.end());
    for (int Deviation : Named) Count[size_t(Deviation)]++;
    Waiting.push_back({Failure, Named});
  }
  while (!Waiting.empty()) {
    int Most = int(std::max_element(Count.begin(), Count.end()) - Count.begin());
    Count[size_t(Most)] = 0;
    std::vector<std::pair<size_t, Explanation>> Still;
    for (auto& [Failure, Named] : Waiting) {
      // Of the candidates naming it, the one whose other deviations
      // explain the most failures besides.
      auto Taken = Candidates[Failure].end();
      int Support = -1;
      for (auto Candidate = Candidates[Failure].begin(); Candidate != Candidates[Failure].end();
           ++Candidate) {
        if (std::find(Candidate->begin(), Candidate->end(), Most) == Candidate->end()) continue;
        int Sum = 0;
        for (int Deviation : *Candidate) Sum += Count[size_t(Deviation)];
        if (Sum > Support) Support = Sum, Taken = Candidate;
      }
      if (Taken == Candidates[Failure].end()) {
        Still.push_back({Failure, std::move(Named)});
        continue;
      }
      Chosen[Failure] = *Taken;
      // It no longer counts for the others it could name.
      for (int Deviation : Named)
        if (Count[size_t(Deviation)] > 0) Count[size_t(Deviation)]--;
    }
    Waiting.swap(Still);
  }
  return Chosen;
}

const std::vector<VerifyAlternative>& VerifyAlternatives() {
  static const std::vector<VerifyAlternative> Alternatives(std::begin(AlternativeTable),
                                                           std::end(AlternativeTable));
  return Alternatives;
}

std::vector<Explanation> ExplainVerifyCase(size_t CaseIndex, const VerifyOutcome& Outcome) {
  const VerifyAlternative* First = std::lower_bound(
      std::begin(AlternativeTable), std::end(AlternativeTable), uint32_t(CaseIndex),
      [](const VerifyAlternative& Item, uint32_t Index) { return Item.Case < Index; });
  const VerifyAlternative* Last = std::upper_bound(
      First, std::end(AlternativeTable), uint32_t(CaseIndex),
      [](uint32_t Index, const VerifyAlternative& Item) { return Index < Item.Case; });
  return ExplainVerifyCase(CaseTable[CaseIndex], First, Last, Outcome);
}
