// The kernels of rows 2 to 9 run for real, and the routines they call.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "X87State.h"
#include "rows/AlignedBlock.h"
#include "rows/AlignedRows.h"
#include "rows/KernelModel.h"
#include "rows/Precision.h"

namespace {

alignas(32) unsigned char Block[64];

const char* const TypeNames[] = {"single", "double", "extended"};
const int SlotWidths[] = {4, 8, 10};

// The accumulator slot as the hexadecimal digits of its value, most
// significant byte first: sign and exponent, then the significand.
std::string AccumulatorHex(OperandType Type) {
  std::string Hex;
  for (int Byte = SlotWidths[Type] - 1; Byte >= 0; Byte--) {
    char Digits[3];
    snprintf(Digits, sizeof Digits, "%02X", Block[AccumulatorOffset + Byte]);
    Hex += Digits;
  }
  return Hex;
}

long double AccumulatorValue(OperandType Type) {
  const unsigned char* Slot = Block + AccumulatorOffset;
  switch (Type) {
    case OperandSingle: return *reinterpret_cast<const float*>(Slot);
    case OperandDouble: return *reinterpret_cast<const double*>(Slot);
    default: return *reinterpret_cast<const long double*>(Slot);
  }
}

void RunCell(AlignedRow Row, OperandType Type) {
  RestartFpu();
  PrepareAlignedCell(Type, Block);
  RunKernel(Row, Type, Block);
  EXPECT_EQ(TagWord(), 0xFFFF) << "the cell leaves the x87 stack empty";
}

struct ExactCell {
  AlignedRow Row;
  OperandType Type;
  const char* Accumulator;  // after all passes
};

TEST(AlignedRows, ArithmeticSumsBitForBit) {
  const ExactCell Cells[] = {
      {RowAddition, OperandSingle, "4984CE08"},
      {RowAddition, OperandDouble, "412E847FFFEAE4E9"},
      {RowAddition, OperandExtended, "4012F42400000017635A"},
      {RowMultiplication, OperandSingle, "00000000"},
      {RowMultiplication, OperandDouble, "0000000000000000"},
      {RowMultiplication, OperandExtended, "00000000000000000000"},
      // The single sums stop being exact past 2^25.
      {RowDivision, OperandSingle, "4CA5634D"},
      {RowDivision, OperandDouble, "4197D78400000000"},
      {RowDivision, OperandExtended, "4019BEBC200000000000"},
      {RowSquareRoot, OperandSingle, "4A3AC2B7"},
      {RowSquareRoot, OperandDouble, "41482052D4929792"},
      {RowSquareRoot, OperandExtended, "4014C10296A4033FF7C0"},
  };
  for (const ExactCell& Cell : Cells) {
    RunCell(Cell.Row, Cell.Type);
    EXPECT_EQ(AccumulatorHex(Cell.Type), Cell.Accumulator)
        << "row " << Cell.Row + 2 << ", " << TypeNames[Cell.Type];
  }
  EXPECT_EQ(ConstantOne, 1.0f);
}

// The model's accumulator, in the test block's slot, as hexadecimal.
std::string ModelAccumulator(OperandType Type, long double F, int Passes) {
  ModelAccumulation(Type, F, Passes, Block + AccumulatorOffset);
  return AccumulatorHex(Type);
}

struct FunctionRow {
  AlignedRow Row;
  const char* Name;
  // The function of the exact operand of each type, to 21 digits.
  long double Exact[3];
};

// Transcendental results may differ in the last bit between processor
// makers: the sums are checked against a model fed with this processor's
// own function value, the function value against the exact one.
TEST(AlignedRows, TranscendentalSumsFollowTheFunctionValue) {
  const FunctionRow Rows[] = {
      {RowSine,
       "sin",
       {0.0998334181294998977317L, 0.0998334166468281578302L, 0.0998334166468281523082L}},
      {RowArctangent,
       "arctan",
       {0.0996686539665245216011L, 0.0996686524911620328746L, 0.0996686524911620273798L}},
      {RowExponential,
       "exp",
       {1.10517091972248062573848L, 1.10517091807564763094664L, 1.10517091807564762481321L}},
      {RowLogarithm,
       "ln",
       {-2.30258507809288460119264L, -2.30258509299404562850684L, -2.30258509299404568400444L}},
  };
  const long double Operands[] = {0.1f, 0.1, 0.1L};
  const int Significands[] = {24, 53, 64};
  for (const FunctionRow& Row : Rows) {
    for (OperandType Type : {OperandSingle, OperandDouble, OperandExtended}) {
      SCOPED_TRACE(std::string(Row.Name) + ", " + TypeNames[Type]);
      RunCell(Row.Row, Type);
      std::string Kernel = AccumulatorHex(Type);

      SelectPrecision(Type);
      long double F = FunctionValue(Row.Row, Operands[Type]);
      EXPECT_EQ(Kernel, ModelAccumulator(Type, F, IterationCount));
      ModelAccumulator(Type, F, 1);
      long double OnePass = AccumulatorValue(Type);
      long double Ulp = std::ldexp(1.0L, std::ilogb(Row.Exact[Type]) - (Significands[Type] - 1));
      EXPECT_LE(std::fabs(OnePass - Row.Exact[Type]), Ulp) << "one pass: " << double(OnePass);
      RestartFpu();
    }
  }
}

TEST(SinTop, SineInRangeZeroBeyond) {
  RestartFpu();
  int Top = StackTop(StatusWord());
  long double X = 0.1L;
  EXPECT_EQ(StackTop(CallSinTop(&X)), Top);
  EXPECT_NEAR(double(X), 0.0998334166468281523, 1e-17);
  for (long double Beyond : {0x1p63L, -0x1p63L, 0x1p100L}) {
    X = Beyond;
    EXPECT_EQ(StackTop(CallSinTop(&X)), Top);
    EXPECT_EQ(X, 0.0L);
    EXPECT_FALSE(std::signbit(X));
  }
}

TEST(ExpTop, ValuesAndStackDepth) {
  RestartFpu();
  int Top = StackTop(StatusWord());
  struct Case {
    long double X, Expected, Tolerance;
  };
  const Case Cases[] = {
      {0, 1, 0},
      {1, 2.71828182845904523536L, 4e-19L},
      {-1, 0.367879441171442321596L, 1e-19L},
  };
  for (const Case& C : Cases) {
    long double X = C.X;
    EXPECT_EQ(StackTop(CallExpTop(&X)), Top);
    EXPECT_NEAR(double(X - C.Expected), 0, double(C.Tolerance)) << double(C.X);
  }
}

long double TimesLog2E(long double X) {
  asm("fldl2e\n\tfmulp" : "+t"(X));
  return X;
}

long double TwoToTheMinusOne(long double F) {
  asm("f2xm1" : "+t"(F));
  return F;
}

// Where x log2 e is a half, the even neighbour is n and f is +0.5 or -0.5:
// 2.5 gives n = 2, f = +0.5 and 3.5 gives n = 4, f = -0.5.
TEST(ExpTop, HalfwayRoundsToEven) {
  RestartFpu();
  struct Case {
    long double Y, F;
    int N;
  };
  for (const Case& C : {Case{2.5L, 0.5L, 2}, Case{3.5L, -0.5L, 4}, Case{-2.5L, -0.5L, -2}}) {
    // An x whose product with log2 e rounds to the half exactly.
    long double X = C.Y / 1.44269504088896340736L;
    for (int Step = 0; Step < 8 && TimesLog2E(X) != C.Y; Step++) {
      X = std::nextafter(X, TimesLog2E(X) < C.Y ? 10.0L : -10.0L);
    }
    ASSERT_EQ(TimesLog2E(X), C.Y);
    long double Expected = std::ldexp(TwoToTheMinusOne(C.F) + 1, C.N);
    CallExpTop(&X);
    EXPECT_EQ(X, Expected) << double(C.Y);
  }
}

TEST(AlignedBlock, BaseClearsBitFourOnly) {
  const uintptr_t Addresses[][2] = {
      {0x1000, 0x1000}, {0x1008, 0x1008}, {0x1010, 0x1020}, {0x101C, 0x102C}, {0x1024, 0x1024},
  };
  for (const auto& [Address, Base] : Addresses) {
    EXPECT_EQ(AlignedBase(Address), Base) << std::hex << Address;
    EXPECT_EQ(AlignedBase(Address) % 16, Address % 16);
    EXPECT_EQ(AlignedBase(Address) & 16, 0u);
  }
}

TEST(AlignedRows, ControlWordEndsAsItStarted) {
  RestartFpu();
  for (int Row = 0; Row < AlignedRowCount; Row++) {
    for (OperandType Type : {OperandSingle, OperandDouble, OperandExtended}) {
      PrepareAlignedCell(Type, Block);
      EXPECT_EQ(DefaultControlWord, GetControlWord());
    }
  }
  // Bit 6 is reserved; some processors read it back set.
  EXPECT_EQ(GetControlWord() & ~0x40, 0x1332);
}

}  // namespace
