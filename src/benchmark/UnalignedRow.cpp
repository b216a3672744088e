/*
 * Runs row 1 on fixed globals. Each cell stores its type's operand and zero sum, runs the timed
 * loop (which takes no base), then hands FinishCell the sum read back from its bytes.
 * PrepareUnalignedCell and RunUnalignedKernel also let single cells run outside the row.
 */
#include "benchmark/UnalignedRow.h"

#include <cstring>

void PrepareUnalignedCell(OperandType Type) {
  switch (Type) {
    case OperandSingle: StoreInitialValues(Type, SingleOperand, SingleSum); break;
    case OperandDouble: StoreInitialValues(Type, DoubleOperand, DoubleSum); break;
    case OperandExtended: StoreInitialValues(Type, ExtendedOperand, ExtendedSum); break;
  }
}

void RunUnalignedKernel(OperandType Type) {
  switch (Type) {
    case OperandSingle: return UnalignedSingle();
    case OperandDouble: return UnalignedDouble();
    case OperandExtended: return UnalignedExtended();
  }
}

long double SingleSumValue() {
  // Copying from the bytes avoids an unaligned float access, and widening to long double keeps the
  // value exact.
  float Value;
  memcpy(&Value, SingleSum, sizeof Value);
  return Value;
}

long double DoubleSumValue() {
  double Value;
  memcpy(&Value, DoubleSum, sizeof Value);
  return Value;
}

// The control word is left as start-up loaded it.
void RunUnalignedRow() {
  // RowTitle flushes, so no buffered output is pending when the first timed loop starts.
  RowTitle("1. Unaligned variables (typical for Delphi compiler) ");
  PrepareUnalignedCell(OperandSingle);
  UnalignedSingle();
  FinishCell(OperandSingle, SingleSumValue(), EraseText);
  PrepareUnalignedCell(OperandDouble);
  UnalignedDouble();
  FinishCell(OperandDouble, DoubleSumValue(), EraseTextDouble);
  PrepareUnalignedCell(OperandExtended);
  UnalignedExtended();
  FinishCell(OperandExtended, SingleSumValue(), EraseText);
  RowEnd();
}
