// The report's 27 cells, run one at a time as x87bench runs them.
#pragma once

#include <cstdint>
#include <string>

#include "benchmark/ResultRow.h"

constexpr int CellCount = 27;
// The control word of x87lab's own arithmetic: every exception masked,
// 64-bit significand, so that no cell's precision reaches the figures.
constexpr uint16_t LabControlWord = 0x037F;
// The word x87bench starts with, under which each cell starts here too.
constexpr uint16_t StartControlWord = 0x1332;

// Row 1 to 9 and operand type of cell 0 to 26, in the report's order.
int CellRow(int Cell);
OperandType CellType(int Cell);
// "row4/double"
std::string CellName(int Cell);

// Prepares the cell as x87bench does (start-up word, precision, operands),
// runs its timed loop and returns its ticks; the lab's word is back after.
int64_t RunCell(int Cell);
// The bare loop frame under the same timer calls.
int64_t RunEmptyLoop();
