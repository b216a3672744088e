#include "rows/AlignedRows.h"

#include "benchmark/UnalignedRow.h"
#include "rows/AlignedBlock.h"
#include "rows/Precision.h"

// The trailing spaces belong to the titles.
static const char* const Titles[AlignedRowCount] = {
    "2. Aligned variables, change PC (addition)         ",
    "3. Aligned variables, change PC (multiplication)  ",
    "4. Aligned variables, change PC (division)        ",
    "5. Aligned variables, change PC (square root)     ",
    "6. Aligned variables, change PC (sin)            ",
    "7. Aligned variables, change PC (arctan)         ",
    "8. Aligned variables, change PC (exp)            ",
    "9. Aligned variables, change PC (ln)              ",
};

void PrepareAlignedCell(OperandType Type, unsigned char* Base) {
  SelectPrecision(Type);
  StoreInitialValues(Type, Base, Base + AccumulatorOffset);
}

#define X87BENCH_CELL(Kernel)                               \
  case Row##Kernel:                                         \
    if (Type == OperandSingle) return Kernel##Single(Base); \
    if (Type == OperandDouble) return Kernel##Double(Base); \
    return Kernel##Extended(Base);

void RunKernel(AlignedRow Row, OperandType Type, unsigned char* Base) {
  switch (Row) {
    X87BENCH_CELL(Addition)
    X87BENCH_CELL(Multiplication)
    X87BENCH_CELL(Division)
    X87BENCH_CELL(SquareRoot)
    X87BENCH_CELL(Sine)
    X87BENCH_CELL(Arctangent)
    X87BENCH_CELL(Exponential)
    X87BENCH_CELL(Logarithm)
  }
}
#undef X87BENCH_CELL

void RunAlignedRows() {
  for (int Row = 0; Row < AlignedRowCount; Row++) {
    RowTitle(Titles[Row]);
    for (OperandType Type : {OperandSingle, OperandDouble, OperandExtended}) {
      PrepareAlignedCell(Type, AlignedBlock);
      RunKernel(AlignedRow(Row), Type, AlignedBlock);
      // These cells all show what row 1 left in SingleSum.
      FinishCell(Type, SingleSumValue(), EraseText);
    }
    RowEnd();
  }
}
