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
// Replaces the precision-control field (bits 8 and 9) for the type.
void SelectPrecision(OperandType Type);
