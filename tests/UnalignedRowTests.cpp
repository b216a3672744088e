/*
 * Checks the unaligned benchmark row: where its six variables sit against each other, a 64-byte
 * line and a 4096-byte page, and the exact bits each of the single, double and extended passes
 * leaves. Each pass runs only after PrepareUnalignedCell has set it up for its operand kind.
 * RestartFpu comes first so the final control-word check sees what the row leaves.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "X87State.h"
#include "benchmark/UnalignedRow.h"
#include "rows/Precision.h"

namespace {

// memcpy reads the bytes without dereferencing an unaligned uint32_t; byte order is the host's, as
// in Word16 and Word64.
uint32_t Word32(const unsigned char* Place) {
  uint32_t Word;
  memcpy(&Word, Place, 4);
  return Word;
}

uint64_t Word64(const unsigned char* Place) {
  uint64_t Word;
  memcpy(&Word, Place, 8);
  return Word;
}

uint16_t Word16(const unsigned char* Place) {
  uint16_t Word;
  memcpy(&Word, Place, 2);
  return Word;
}

uintptr_t Address(const void* Place) { return reinterpret_cast<uintptr_t>(Place); }

TEST(UnalignedRow, VariablesArePlacedAsMeasured) {
  // With the group at 36 mod 64, ExtendedOperand at +24 spans bytes 60 to 69 of a line and so
  // crosses a 64-byte boundary.
  uintptr_t Group = Address(SingleOperand);
  EXPECT_EQ(Group % 64, 36u);
  EXPECT_EQ(Address(SingleSum) - Group, 4u);
  EXPECT_EQ(Address(DoubleOperand) - Group, 8u);
  EXPECT_EQ(Address(DoubleSum) - Group, 16u);
  EXPECT_EQ(Address(ExtendedOperand) - Group, 24u);
  EXPECT_EQ(Address(ExtendedSum) - Group, 36u);
  // ExtendedSum's last byte is at +9, so this keeps the group's first and last bytes in one page.
  EXPECT_EQ(Group / 4096, (Address(ExtendedSum) + 9) / 4096) << "group spans a page";
}

// The sums round to the variable's own type in every pass.
TEST(UnalignedRow, FinalSumsBitForBit) {
  RestartFpu();
  PrepareUnalignedCell(OperandSingle);
  UnalignedSingle();
  EXPECT_EQ(Word32(SingleSum), 0x4984CE08u);
  EXPECT_EQ(Word32(SingleOperand), 0x3DCCCCCDu);

  PrepareUnalignedCell(OperandDouble);
  UnalignedDouble();
  EXPECT_EQ(Word64(DoubleSum), 0x412E847FFFEAE4E9u);
  EXPECT_EQ(Word64(DoubleOperand), 0x3FB999999999999Au);

  PrepareUnalignedCell(OperandExtended);
  UnalignedExtended();
  // The ten-byte sums keep the significand in bytes 0 to 7 and the sign-and-exponent word at
  // offset 8.
  EXPECT_EQ(Word16(ExtendedSum + 8), 0x4012u);
  EXPECT_EQ(Word64(ExtendedSum), 0xF42400000017635Au);
  EXPECT_EQ(Word16(ExtendedOperand + 8), 0x3FFBu);
  EXPECT_EQ(Word64(ExtendedOperand), 0xCCCCCCCCCCCCCCCDu);

  // Bit 6 is reserved; some processors read it back set.
  EXPECT_EQ(GetControlWord() & ~0x40, 0x1332) << "row 1 leaves the start-up word";
  // These texts also fix the format: a leading space for the sign, 15 digits after the point, a
  // four-digit exponent.
  EXPECT_EQ(ScientificText(SingleSumValue()), " 1.08793700000000E+0006");
  EXPECT_EQ(ScientificText(DoubleSumValue()), " 9.99999999838975E+0005");
}

}  // namespace
