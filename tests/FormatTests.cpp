#include <gtest/gtest.h>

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

TEST(EraseTexts, BackspacesSpacesBackspaces) {
  EXPECT_EQ(EraseText, std::string(22, '\b') + std::string(23, ' ') + std::string(23, '\b'));
  EXPECT_EQ(EraseTextDouble, std::string(22, '\b') + std::string(22, ' ') + std::string(24, '\b'));
  EXPECT_EQ(EraseText.size(), 68u);
  EXPECT_EQ(EraseTextDouble.size(), 68u);
}

}  // namespace
