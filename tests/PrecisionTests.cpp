#include <gtest/gtest.h>

#include "X87State.h"
#include "rows/Precision.h"

namespace {

// Bit 6 is reserved; some processors read it back set.
uint16_t Loaded() { return GetControlWord() & ~0x40; }

TEST(SelectPrecision, ReplacesThePrecisionFieldOnly) {
  struct Case {
    uint16_t From;
    OperandType Type;
    uint16_t To;
  };
  const Case Cases[] = {
      {0x1332, OperandSingle, 0x1032},
      {0x1332, OperandDouble, 0x1232},
      {0x1332, OperandExtended, 0x1332},
      {0x1032, OperandExtended, 0x1332},
      // Rounding toward zero (bits 10 and 11) survives.
      {0x1F32, OperandSingle, 0x1C32},
      {0x1F32, OperandDouble, 0x1E32},
  };
  for (const Case& C : Cases) {
    SetControlWord(C.From);
    SelectPrecision(C.Type);
    EXPECT_EQ(Loaded(), C.To) << std::hex << C.From << " type " << C.Type;
    EXPECT_EQ(DefaultControlWord & ~0x40, C.To);
  }
  RestartFpu();
}

TEST(SelectPrecision, ClearsPendingExceptionFlags) {
  RestartFpu();
  // 1/3 is inexact: the masked precision flag is set.
  volatile long double Three = 3;
  volatile long double Third = 1 / Three;
  (void)Third;
  ASSERT_NE(StatusWord() & 0x20, 0);
  SelectPrecision(OperandDouble);
  EXPECT_EQ(StatusWord() & 0xBF, 0) << "exception and summary flags";
  RestartFpu();
}

TEST(StartFpu, LoadsTheDefaultWord) {
  SetControlWord(0x037F);
  asm volatile("fld1");  // left on the stack: start-up empties it
  DefaultControlWord = 0x1332;
  StartFpu();
  EXPECT_EQ(Loaded(), 0x1332);
  EXPECT_EQ(DefaultControlWord, 0x1332);
  EXPECT_EQ(TagWord(), 0xFFFF);
}

}  // namespace
