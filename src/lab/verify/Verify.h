// x87lab verify: cases with expected results from MPFR, run on this x87.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lab/Extended80.h"

// What a verify routine reads and writes; offsets as VerifyOps.S uses them.
struct alignas(16) VerifyFrame {
  unsigned char A[16];        // 0: ST(0) at the start, or the memory operand
  unsigned char B[16];        // 16: ST(1)
  unsigned char Result[16];   // 32: ST(0) after
  unsigned char Result2[16];  // 48: ST(1) after
  uint16_t ControlWord;       // 64
  uint16_t Status;            // 66
  unsigned char FlagsBefore;  // 68: the flags FCMOVcc's SAHF takes
  unsigned char FreeBefore;   // 69: registers emptied, pushes, before the instruction
  uint16_t StatusBefore;      // 70: ORed into the status word before the instruction
  unsigned char Scratch[8];   // 72
  unsigned char Save[112];    // 80: FNSAVE area
  unsigned char Env[28];      // 192: FNSTENV right after the instruction
  uint32_t Flags;             // 220: EFLAGS after the instruction (FCOMI and kin)
  unsigned char Stored[16];   // 224: the bytes a store wrote (m16 ... m80, BCD)
  unsigned char Fxsave[512];  // 240: FXSAVE area, 16-byte aligned
};

using VerifyRoutine = void (*)(VerifyFrame* Frame);
// Where a routine goes on after a fault (platform/Platform.h's
// PlatformCatchFault): the routine saved the state at Save first and keeps
// its frame register and stack pointer, so that this can drop a pending
// exception, restore the state and return for it.
extern "C" void VerifyResume();

enum VerifyCheck {
  CheckExact,    // result bits (and the second result's, where given)
  CheckUlp,      // within 1 ulp of the exact value: pass or fail
  CheckUlpInfo,  // the error reported, never a failure
  CheckStatus,   // the status bits alone
  CheckInfo,     // as CheckExact, reported and never a failure: the makers'
                 // processors are not yet seen to agree (Basis says why)
};

struct VerifyCase {
  const char* Group;
  const char* Name;
  VerifyRoutine Routine;
  uint16_t ControlWord;
  Extended80 A, B;
  Extended80 Expected, Expected2;
  bool HasSecond;
  // The status word's bits that are judged (all but those the makers leave
  // undefined) and their values; the whole tag word.
  uint16_t StatusMask, StatusExpected, TagExpected;
  VerifyCheck Check;
  // C1 judged against the rounding of the result given (the second, where
  // there is one): set when its magnitude is above the exact value's.
  bool C1FromResult;
  // The exact value's distance from Expected, in Expected's ulps.
  double Residual, Residual2;
  // A store's bytes (m16 ... m80, BCD), judged where StoredSize is not 0.
  uint8_t StoredSize;
  unsigned char StoredExpected[10];
  // The flags set before the instruction (FCMOVcc): SF ZF AF PF CF in
  // SAHF's layout.
  uint8_t FlagsBefore;
  // The status word's condition codes, flags and SF set before the
  // instruction (0: as FNINIT leaves them), so that a bit the instruction
  // clears is told from one it leaves.
  uint16_t StatusBefore;
  // The stack changed right before the instruction, once the operands are
  // set up: registers emptied (FFREE; bit 0 ST(0), bit 1 ST(1)), then 1.0
  // pushed as often as bits 4 to 6 say (a full stack).
  uint8_t FreeBefore;
  // EFLAGS' bits judged after the instruction (FCOMI and kin; none
  // elsewhere) and their values.
  uint16_t FlagsMask, FlagsExpected;
  // Where the expectation rests on what processors were seen to do rather
  // than on the manuals, what; "" where the manuals settle it.
  const char* Basis;
};

// What one case gave, and what it is judged.
struct VerifyOutcome {
  Extended80 Got, Got2;
  uint16_t Status, Tag;
  double UlpError;  // the larger of the two results' errors; 0 for exact checks
  enum { Pass, Fail, Info } Verdict;
  unsigned char Stored[10];  // the case's StoredSize bytes that the store wrote
  // The x87 (or an emulator's) refused an instruction of the routine: a
  // failure, whatever else the outcome holds.
  bool Illegal;
  uint32_t Flags;  // EFLAGS after the instruction
};

// The generated table.
const std::vector<VerifyCase>& VerifyCases();
// The instruction's mnemonic, from the routine.
const char* VerifyInstruction(VerifyRoutine Routine);
// Operands in the order the instruction takes them (minuend or dividend
// first), as hexadecimal text: m80 in 20 digits, m64 in 16.
std::vector<std::string> VerifyOperands(const VerifyCase& Case);
// The same operands with where each is: "st(0)", "st(1)", or a memory
// operand "m16" ... "m80" (A's low bytes).
struct VerifyOperandSlot {
  std::string Place;
  int MemoryBits;  // 0 for a register
  Extended80 Value;
};
std::vector<VerifyOperandSlot> VerifyOperandSlots(const VerifyCase& Case);

// Runs the case on this x87.
VerifyOutcome RunVerifyCase(const VerifyCase& Case);
// Judges what a case gave (separate from running, so that it can be tested
// with results of our own). Stored: the bytes the store wrote, for a case
// that judges them (a store case judged without them fails).
VerifyOutcome JudgeVerifyCase(const VerifyCase& Case, Extended80 Got, Extended80 Got2,
                              uint16_t Status, uint16_t Tag, const unsigned char* Stored = nullptr,
                              uint32_t Flags = 0);
// The status word's bits judged and their expected values, C1 included
// where it follows the result.
struct StatusExpectation {
  uint16_t Mask, Value;
};
StatusExpectation ExpectedStatus(const VerifyCase& Case, Extended80 Got, Extended80 Got2);
constexpr uint16_t StatusC1 = 0x0200;
// Distance from Reference to Value in Reference's ulps, by integer
// arithmetic; FarUlps when they are binades apart or not both finite.
double UlpsBetween(Extended80 Value, Extended80 Reference);
constexpr double FarUlps = 1e30;
// An error that stands for "far", whatever residual was taken from it.
inline bool IsFar(double UlpError) { return UlpError >= FarUlps / 10; }
// In the unmasked group the second result is no register but a fault
// record: its sign and exponent where the routine stopped (0 at the
// instruction, 1 at the waiting one, 2 never), its significand the fault
// (PlatformFault's order).
bool HoldsFault(const VerifyCase& Case);
// Such a record's parts by name ("wait", "zero divide"), and back; false
// for names it does not have.
struct FaultNames {
  std::string At, Exception;
};
FaultNames NameFault(Extended80 Record);
bool ReadFault(const FaultNames& Names, Extended80* Record);
// "a zero divide fault at the waiting instruction", "no fault".
std::string FaultText(Extended80 Record);
// Bytes in memory as hexadecimal, most significant first; a 16-bit word
// in four digits.
std::string SlotHex(const unsigned char* Slot, int Width);
std::string WordHex(uint16_t Word);

// A way an x87 implementation is known to deviate from the hardware. The
// generator gives, per case, the expectations under each deviation that
// changes them; NeverSet, Unchanged and Kept apply to any case as it is judged,
// alone or beside one of the others.
struct VerifyDeviation {
  const char* Name;
  const char* Description;
  uint16_t NeverSet;   // status bits never set
  uint16_t Unchanged;  // EFLAGS bits left as they were
  uint16_t Kept;       // status bits left as they were: set before, set after
  bool TagsValid;      // every full register tagged valid
};
struct VerifyAlternative {
  uint32_t Case;  // index in VerifyCases()
  uint16_t Deviation;
  Extended80 Expected, Expected2;
  uint16_t Status, Tag;
};
const std::vector<VerifyDeviation>& VerifyDeviations();
// Sorted by case.
const std::vector<VerifyAlternative>& VerifyAlternatives();
// An explanation: the deviations that together give what a case gave
// (indices into VerifyDeviations(), sorted).
using Explanation = std::vector<int>;
// Every explanation with the fewest deviations (two deviations may agree on
// a case); none when nothing explains it, or the case passed.
std::vector<Explanation> ExplainVerifyCase(size_t CaseIndex, const VerifyOutcome& Outcome);
// The same, with the alternatives given (for tests of the rule itself).
std::vector<Explanation> ExplainVerifyCase(const VerifyCase& Case, const VerifyAlternative* First,
                                           const VerifyAlternative* Last,
                                           const VerifyOutcome& Outcome);
// One explanation per failure, from each one's candidates: the deviation
// that explains the most failures still open is taken first, so that a
// tie goes to the fault the run shows most; empty where none is given.
std::vector<Explanation> ChooseExplanations(
    const std::vector<std::vector<Explanation>>& Candidates);
