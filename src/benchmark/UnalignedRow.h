// Row 1: addition on six plainly placed globals, under the start-up word.
#pragma once

#include "benchmark/ResultRow.h"

// Defined in assembly with their exact placement; accessed bytewise here,
// since most of them are not aligned to their type.
extern "C" unsigned char SingleOperand[4], SingleSum[4];
extern "C" unsigned char DoubleOperand[8], DoubleSum[8];
extern "C" unsigned char ExtendedOperand[10], ExtendedSum[10];

// The timed loops; they take no base.
extern "C" void UnalignedSingle();
extern "C" void UnalignedDouble();
extern "C" void UnalignedExtended();

// Stores the cell's initial operand and accumulator.
void PrepareUnalignedCell(OperandType Type);
// The cell's timed loop alone.
void RunUnalignedKernel(OperandType Type);

// The values the hidden value writes show, read exactly.
long double SingleSumValue();
long double DoubleSumValue();

void RunUnalignedRow();
