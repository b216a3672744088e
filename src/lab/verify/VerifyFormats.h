// x87lab verify's results in words, and for other programs: JUnit XML for CI systems,
// and the cases themselves as JSON for an emulator's own test harness.
#pragma once

#include <string>
#include <vector>

#include "lab/verify/Verify.h"

// One check as a CI system shows it.
struct VerifyReport {
  std::string Group, Name;
  int Verdict;       // VerifyOutcome's
  std::string Text;  // a failure's readable text, or the information given
};

// One testsuite per group, in the order the reports first name them, and
// one testcase per check; information passes, with its text as output.
std::string JunitText(const std::vector<VerifyReport>& Reports);

// Every case given: operands, control word, expected results and status.
std::string ExportText(const std::vector<const VerifyCase*>& Cases);

// An 80-bit value in decimal, enough digits to give it back; words for
// infinities, NaNs and encodings the x87 refuses.
std::string Decimal80(Extended80 Value);
// An operand in decimal as the instruction reads it: a register's 80 bits,
// a memory operand in its own format (real, integer or BCD).
std::string SlotDecimal(const std::string& Instruction, const VerifyOperandSlot& Slot);

// A failure in words, as the table, --all, JSON and JUnit give it.
// An ulp error: three decimals, or "far".
std::string UlpText(double Error);
// The status bits set, by name, and TOP where the mask judges it.
std::string StatusText(uint16_t Status, uint16_t Mask);
// "PC 64, RC nearest, exceptions masked".
std::string ControlText(uint16_t Word);
// A case's results: values in decimal and hexadecimal, a fault record as
// the fault.
std::string ValueText(const VerifyCase& Case, Extended80 First, Extended80 Second);
// What differs, field by field and bit by bit; "" where nothing judged does.
std::string DifferencesText(const VerifyCase& Case, const VerifyOutcome& Got);
// The registers a case empties before its instruction: "st(0)", "st(0) st(1)",
// "" for none.
std::string FreedRegisters(uint8_t FreeBefore);
// A word, and the bits of it that were kept where not all ("3020/baff").
std::string KeptHex(uint16_t Word, uint16_t Kept);
