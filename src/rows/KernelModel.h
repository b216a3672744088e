// A model of the aligned rows' transcendental cells: the function value
// this x87 gives, and the accumulation without the function. Checks of the
// kernels compare their sums with it.
#pragma once

#include <cstdint>

#include "rows/AlignedRows.h"

// SinTop and ExpTop called on the value behind the argument, the result
// stored back; the status word, whose TOP shows the stack kept its depth.
extern "C" uint16_t CallSinTop(long double* Value);
extern "C" uint16_t CallExpTop(long double* Value);

// The row's function of X as its kernel computes it, under the control
// word in force.
long double FunctionValue(AlignedRow Row, long double X);
// F added Passes times to a zeroed accumulator slot of the type, rounded
// by the control word in force and stored at the type's width each pass.
void ModelAccumulation(OperandType Type, long double F, int Passes, unsigned char* Slot);
