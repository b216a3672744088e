#include "rows/KernelModel.h"

#include <cstring>

long double FunctionValue(AlignedRow Row, long double X) {
  switch (Row) {
    case RowSine: CallSinTop(&X); break;
    case RowExponential: CallExpTop(&X); break;
    case RowArctangent: asm("fld1\n\tfpatan" : "+t"(X) : : "st(1)"); break;
    default: asm("fldln2\n\tfxch %%st(1)\n\tfyl2x" : "+t"(X) : : "st(1)"); break;
  }
  return X;
}

void ModelAccumulation(OperandType Type, long double F, int Passes, unsigned char* Slot) {
  static const int Widths[] = {4, 8, 10};
  memset(Slot, 0, Widths[Type]);
  auto* Single = reinterpret_cast<float*>(Slot);
  auto* Double = reinterpret_cast<double*>(Slot);
  auto* Extended = reinterpret_cast<long double*>(Slot);
  for (int Pass = 0; Pass < Passes; Pass++) {
    switch (Type) {
      case OperandSingle: asm("fldt %1\n\tfadds %0\n\tfstps %0" : "+m"(*Single) : "m"(F)); break;
      case OperandDouble: asm("fldt %1\n\tfaddl %0\n\tfstpl %0" : "+m"(*Double) : "m"(F)); break;
      case OperandExtended:
        asm("fldt %1\n\tfldt %0\n\tfaddp\n\tfstpt %0" : "+m"(*Extended) : "m"(F));
        break;
    }
  }
}
