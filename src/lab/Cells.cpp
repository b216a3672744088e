/*
 * Maps cell numbers 0 to 26 onto rows and operand types, and runs one cell's timed loop with the
 * profiler's start and stop inside the kernel, so ProfilerTicks reads that run.
 */
#include "lab/Cells.h"

#include "Profiler/Profiler.h"
#include "benchmark/UnalignedRow.h"
#include "lab/Calibration.h"
#include "rows/AlignedBlock.h"
#include "rows/AlignedRows.h"
#include "rows/Precision.h"

// Three cells per row: cell 4 is row 2, the double cell.
int CellRow(int Cell) { return Cell / 3 + 1; }

OperandType CellType(int Cell) { return OperandType(Cell % 3); }

std::string CellName(int Cell) {
  static const char* const TypeNames[] = {"single", "double", "extended"};
  return "row" + std::to_string(CellRow(Cell)) + "/" + TypeNames[CellType(Cell)];
}

int64_t RunCell(int Cell) {
  OperandType Type = CellType(Cell);
  // The start-up word goes in before preparation, so the kernel starts as it does under x87bench.
  SetControlWord(StartControlWord);
  if (CellRow(Cell) == 1) {
    PrepareUnalignedCell(Type);
    RunUnalignedKernel(Type);
  } else {
    PrepareAlignedCell(Type, AlignedBlock);
    // Row 2 is the first aligned row, AlignedRow(0).
    RunKernel(AlignedRow(CellRow(Cell) - 2), Type, AlignedBlock);
  }
  // ProfilerTicks is integer arithmetic, so restoring the lab word first does not change the
  // figure.
  SetControlWord(LabControlWord);
  return ProfilerTicks();
}

int64_t RunEmptyLoop() {
  EmptyLoop(AlignedBlock);
  return ProfilerTicks();
}
