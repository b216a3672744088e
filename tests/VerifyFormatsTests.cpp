// verify's writers for other programs: decimal text and JUnit XML.
#include <gtest/gtest.h>

#include "lab/verify/VerifyFormats.h"

// Each pattern is a sign-exponent word and a 64-bit significand with an explicit integer bit.
// Trailing zeros are dropped ("1"), zero and NaN keep their sign, and an integer bit wrong for its
// exponent is reported as unsupported.
TEST(VerifyFormats, DecimalsOfEightyBitPatterns) {
  // Digits from exact rationals (Python's fractions), 21 significant.
  const struct {
    Extended80 Value;
    const char* Text;
  } Cases[] = {
      {{0x3FFF, 0x8000000000000000ULL}, "1"},
      {{0xBFFF, 0xC000000000000000ULL}, "-1.5"},
      {{0x3FFD, 0xAAAAAAAAAAAAAAABULL}, "0.333333333333333333342"},
      {{0x0000, 0x0000000000000001ULL}, "3.64519953188247460253e-4951"},  // least denormal
      {{0x7FFE, 0xFFFFFFFFFFFFFFFFULL}, "1.18973149535723176502e+4932"},  // greatest finite
      {{0x8000, 0x0000000000000000ULL}, "-0"},
      {{0x7FFF, 0x8000000000000000ULL}, "inf"},
      {{0xFFFF, 0x8000000000000000ULL}, "-inf"},
      {{0x7FFF, 0xC000000000000000ULL}, "nan"},
      {{0xFFFF, 0x8000000000000001ULL}, "-nan"},
      {{0x4000, 0x4000000000000000ULL}, "unsupported encoding"},  // unnormal
      {{0x7FFF, 0x4000000000000000ULL}, "unsupported encoding"},  // pseudo-NaN
  };
  // Hex80 is appended so a failure shows which bit pattern gave the wrong text.
  for (const auto& Case : Cases) EXPECT_EQ(Decimal80(Case.Value), Case.Text) << Hex80(Case.Value);
}

// An operand as its instruction reads it, in the failure text and the
// export alike: a BCD operand's digits, not its bits taken for a real.
TEST(VerifyFormats, OperandsInDecimalByTheirFormat) {
  // A slot carries its name, width in bits and raw bits. For example, width 32 under "fadd m32"
  // reads 0x3FC00000 as the single 1.5. Under "fiadd m32" it reads 0x01000001 as the integer
  // 16777217, which is 2^24 + 1 and has no exact single.
  const struct {
    const char* Instruction;
    VerifyOperandSlot Slot;
    const char* Text;
  } Cases[] = {
      {"fadd", {"st(0)", 0, {0x3FFF, 0xC000000000000000ULL}}, "1.5"},
      {"fadd m32", {"m32", 32, {0, 0x3FC00000}}, "1.5"},
      {"fadd m64", {"m64", 64, {0, 0xBFF8000000000000ULL}}, "-1.5"},
      {"fiadd m16", {"m16", 16, {0, 0xFFFE}}, "-2"},
      {"fiadd m32", {"m32", 32, {0, 0x01000001}}, "16777217"},
      {"fbld m80bcd", {"m80", 80, {0x0012, 0x3456789012345678ULL}}, "123456789012345678"},
      {"fbld m80bcd", {"m80", 80, {0x8000, 0x0000000000000001ULL}}, "-1"},
  };
  // The instruction, not only the slot width, selects how the bits are read.
  for (const auto& Case : Cases)
    EXPECT_EQ(SlotDecimal(Case.Instruction, Case.Slot), Case.Text) << Case.Instruction;
}

// One testsuite per group: arithmetic's two reports share a suite although the special report lies
// between them. Pass gives an empty testcase, Info a system-out, Fail a failure element. Info
// counts neither as failed nor as skipped.
TEST(VerifyFormats, JunitHoldsEveryCheckEscaped) {
  std::vector<VerifyReport> Reports = {
      {"arithmetic", "a < b & \"c\"", VerifyOutcome::Pass, ""},
      {"special", "x", VerifyOutcome::Fail, "FAIL special: x\n     got <1>\n"},
      {"arithmetic", "y", VerifyOutcome::Info, "information: error 2.500 ulp"},
  };
  // The failure's message attribute takes only the text's first line; the body keeps the whole
  // text with its newlines, and &, <, > and quotes are escaped.
  EXPECT_EQ(
      JunitText(Reports),
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<testsuites name=\"x87lab verify\" tests=\"3\" failures=\"1\" errors=\"0\">\n"
      "  <testsuite name=\"arithmetic\" tests=\"2\" failures=\"0\" errors=\"0\" skipped=\"0\">\n"
      "    <testcase classname=\"x87lab.verify.arithmetic\" name=\"a &lt; b &amp; "
      "&quot;c&quot;\"/>\n"
      "    <testcase classname=\"x87lab.verify.arithmetic\" name=\"y\">\n"
      "      <system-out>information: error 2.500 ulp</system-out>\n"
      "    </testcase>\n"
      "  </testsuite>\n"
      "  <testsuite name=\"special\" tests=\"1\" failures=\"1\" errors=\"0\" skipped=\"0\">\n"
      "    <testcase classname=\"x87lab.verify.special\" name=\"x\">\n"
      "      <failure message=\"FAIL special: x\" type=\"mismatch\">FAIL special: x\n"
      "     got &lt;1&gt;\n"
      "</failure>\n"
      "    </testcase>\n"
      "  </testsuite>\n"
      "</testsuites>\n");
}
