#include <gtest/gtest.h>

#include <cstring>

#include "X87State.h"
#include "benchmark/ResultRow.h"
#include "rows/Precision.h"

namespace {

struct TickCase {
  int64_t Ticks;
  const char* Text;
};

// Row 1's conversion runs under the start-up word: 64-bit significand.
TEST(ResultText, TickCountsUnderStartUpWord) {
  RestartFpu();
  const TickCase Cases[] = {
      {30'240'000, "3.02"},
      {30'250'000, "3.03"},
      {31'250'000, "3.13"},
      {20'050'000, "2.01"},
      {0, "0.00"},
      {40'000, "0.00"},
      {50'000, "0.01"},
      {-40'000, "0.00"},
      {-50'000, "-0.01"},
      {-5'000'000, "-0.50"},
      {123'456'780'000, "12345.70"},
      {1'234'567'800'000, "123457.00"},
      {12'345'678'000'000, "1.23457E06"},
      {9'999'999'960'000, "1E06"},
      {99'999'950'000, "10000.00"},
      {10'000'000'000'000'000, "1E09"},
  };
  for (const TickCase& Case : Cases) {
    EXPECT_EQ(ResultText(TicksToClocks(Case.Ticks), "."), Case.Text) << Case.Ticks << " ticks";
  }
}

TEST(ResultText, LocaleSeparator) {
  RestartFpu();
  EXPECT_EQ(ResultText(TicksToClocks(30'240'000), ","), "3,02");
  EXPECT_EQ(ResultText(TicksToClocks(-50'000), ","), "-0,01");
  EXPECT_EQ(ResultText(TicksToClocks(12'345'678'000'000), ","), "1,23457E06");
  // A separator of several bytes (one UTF-8 character) stands whole.
  EXPECT_EQ(ResultText(3.5L, "\xD9\xAB"),
            "3\xD9\xAB"
            "50");
}

// A single cell of the aligned rows divides with a 24-bit significand: the
// text follows that exact quotient, which for 50,000 ticks lies below 0.005.
TEST(ResultText, FollowsTheRoundedQuotient) {
  RestartFpu();
  SelectPrecision(OperandSingle);
  long double Quotient = TicksToClocks(50'000);
  long double Negative = TicksToClocks(-50'000);
  RestartFpu();
  EXPECT_EQ(Quotient, 0.004999999888241291046142578125L);
  EXPECT_EQ(ResultText(Quotient, "."), "0.00");
  EXPECT_EQ(ResultText(Negative, "."), "0.00");
}

struct ScientificCase {
  long double Value;
  const char* Text;
};

TEST(ScientificText, ExactTwentyThreeCharacters) {
  const ScientificCase Cases[] = {
      {1087937.0L, " 1.08793700000000E+0006"},
      {999999.999838975374586880207061767578125L, " 9.99999999838975E+0005"},
      {0.0L, " 0.00000000000000E+0000"},
      {-0.0L, " 0.00000000000000E+0000"},
      {-2.5L, "-2.50000000000000E+0000"},
      {0.001L, " 1.00000000000000E-0003"},
      // Rounded to 18 digits first (…500), then to 15: up.
      {1.0000000000000049999999L, " 1.00000000000001E+0000"},
      {1.0000000000000049L, " 1.00000000000000E+0000"},
      // A carry out of the first digit raises the power.
      {9.9999999999999996L, " 1.00000000000000E+0001"},
      {1e300L * 1e300L, " 1.00000000000000E+0600"},
  };
  for (const ScientificCase& Case : Cases) {
    std::string Text = ScientificText(Case.Value);
    EXPECT_EQ(Text, Case.Text);
    EXPECT_EQ(Text.size(), 23u);
  }
}

struct PatternCase {
  uint16_t SignExponent;
  uint64_t Significand;
  const char* Result;
  const char* Scientific;
};

// Expected texts worked out with exact rational arithmetic, independently of
// the formatter. The control word must not change them: the cells format
// under their own precision.
TEST(Formats, ExactUnderEveryPrecision) {
  const PatternCase Cases[] = {
      {0x7FFE, 0xFFFFFFFFFFFFFFFF, "1.18973E4932", " 1.18973149535723E+4932"},  // largest finite
      {0xFFFE, 0xFFFFFFFFFFFFFFFF, "-1.18973E4932", "-1.18973149535723E+4932"},
      {0x0000, 0x0000000000000001, "0.00", " 3.64519953188247E-4951"},        // smallest denormal
      {0x8000, 0x7FFFFFFFFFFFFFFF, "0.00", "-3.36210314311209E-4932"},        // largest denormal
      {0x0001, 0x8000000000000000, "0.00", " 3.36210314311209E-4932"},        // smallest normal
      {0x3FFB, 0xCCCCCCCCCCCCCCCD, "0.10", " 1.00000000000000E-0001"},        // 0.1
      {0x403E, 0xFFFFFFFFFFFFFFFF, "1.84467E19", " 1.84467440737096E+0019"},  // 2^64 - 1
      {0x4020, 0x87F0E451E0000000, "9.12284E09", " 9.12284499950000E+0009"},  // 9122844999.5
      {0x4023, 0xBA43B73FFFF00000, "1E11", " 9.99999999999922E+0010"},        // 1e11 - 1/128
      {0xC023, 0xBA43B73FFFF00000, "-1E11", "-9.99999999999922E+0010"},
      // 24-bit significands, as single cells' quotients have them, that a
      // conversion on the x87 under precision 24 gets wrong.
      {0x4023, 0xF382D10000000000, "1.30734E11", " 1.30733973504000E+0011"},
      {0x401D, 0xF97EFA0000000000, "2.09292E09", " 2.09292416000000E+0009"},
      {0x4020, 0x96E6670000000000, "1.01267E10", " 1.01267281920000E+0010"},
      // 1000000000000004995: a tie at 18 digits goes to even (…500), which
      // then rounds the 15 digits up.
      {0x403A, 0xDE0B6B3A76413830, "1E18", " 1.00000000000001E+0018"},
      {0x4016, 0xBC614E8000000000, "1.23457E07", " 1.23456785000000E+0007"},  // 12345678.5
      {0x4016, 0x98967B8000000000, "1E07", " 9.99999550000000E+0006"},        // 9999995.5
      {0x4012, 0xF423F80000000000, "1E06", " 9.99999500000000E+0005"},        // 999999.5
      {0x4013, 0x84CE080000000000, "1.08794E06", " 1.08793700000000E+0006"},  // 1087937
      {0x4002, 0x9FFFFF8000000000, "10.00", " 9.99999952316284E+0000"},       // 10 - 2^-21
      {0xBFF7, 0xA3C0000000000000, "0.00", "-4.99725341796875E-0003"},        // above -0.005
      {0xBFF7, 0xA440000000000000, "-0.01", "-5.01251220703125E-0003"},       // below -0.005
  };
  for (OperandType Precision : {OperandSingle, OperandDouble, OperandExtended}) {
    for (const PatternCase& Case : Cases) {
      long double Value = 0;
      memcpy(&Value, &Case.Significand, 8);
      memcpy(reinterpret_cast<char*>(&Value) + 8, &Case.SignExponent, 2);
      RestartFpu();
      SelectPrecision(Precision);
      std::string Result = ResultText(Value, ".");
      std::string Scientific = ScientificText(Value);
      RestartFpu();
      EXPECT_EQ(Result, Case.Result) << std::hex << Case.SignExponent << ":" << Case.Significand
                                     << " under precision " << Precision;
      EXPECT_EQ(Scientific, Case.Scientific)
          << std::hex << Case.SignExponent << ":" << Case.Significand << " under precision "
          << Precision;
    }
  }
}

TEST(EraseTexts, BackspacesSpacesBackspaces) {
  EXPECT_EQ(EraseText, std::string(22, '\b') + std::string(23, ' ') + std::string(23, '\b'));
  EXPECT_EQ(EraseTextDouble, std::string(22, '\b') + std::string(22, ' ') + std::string(24, '\b'));
  EXPECT_EQ(EraseText.size(), 68u);
  EXPECT_EQ(EraseTextDouble.size(), 68u);
}

}  // namespace
