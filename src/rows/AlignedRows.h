// Rows 2 to 9: the kernels on the aligned block, each cell under the
// precision control of its operand type.
#pragma once

#include "benchmark/ResultRow.h"

enum AlignedRow {
  RowAddition,
  RowMultiplication,
  RowDivision,
  RowSquareRoot,
  RowSine,
  RowArctangent,
  RowExponential,
  RowLogarithm,
};
constexpr int AlignedRowCount = 8;

// The timed loops, each given the block's base.
#define X87BENCH_KERNELS(Row)                       \
  extern "C" void Row##Single(unsigned char* Base); \
  extern "C" void Row##Double(unsigned char* Base); \
  extern "C" void Row##Extended(unsigned char* Base);
X87BENCH_KERNELS(Addition)
X87BENCH_KERNELS(Multiplication)
X87BENCH_KERNELS(Division)
X87BENCH_KERNELS(SquareRoot)
X87BENCH_KERNELS(Sine)
X87BENCH_KERNELS(Arctangent)
X87BENCH_KERNELS(Exponential)
X87BENCH_KERNELS(Logarithm)
#undef X87BENCH_KERNELS

// 1.0 in read-only data, read by the division kernels.
extern "C" const float ConstantOne;

// A cell's preparation: precision, operand slot, accumulator slot.
void PrepareAlignedCell(OperandType Type, unsigned char* Base);
// The cell's timed loop alone.
void RunKernel(AlignedRow Row, OperandType Type, unsigned char* Base);

// Title, three cells, row end, for rows 2 to 9 in order.
void RunAlignedRows();
