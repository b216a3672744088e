// The x87 control word as the program holds it, and the precision step of
// the aligned rows.
#pragma once

#include <cstdint>

#include "benchmark/ResultRow.h"

// Start value 0x1332: precision, underflow and denormal masked; 64-bit
// significand; round to nearest; infinity control set.
extern uint16_t DefaultControlWord;

// FNINIT, FWAIT, FLDCW DefaultControlWord.
void StartFpu();
uint16_t GetControlWord();
// Stores the word into DefaultControlWord, clears pending exceptions and
// loads it from there.
void SetControlWord(uint16_t Word);
// The word with its precision-control field (bits 8 and 9) set for the
// type: 24, 53 or 64 significand bits.
inline uint16_t WithPrecision(uint16_t Word, OperandType Type) {
  static constexpr uint16_t Field[] = {0x0000, 0x0200, 0x0300};
  return uint16_t((Word & 0xFCFF) | Field[Type]);
}
// Replaces the precision-control field for the type.
void SelectPrecision(OperandType Type);
