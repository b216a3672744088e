// The variable block of the aligned rows: 100 heap bytes, never freed.
#pragma once

#include <cstdint>

// Operand slot at offset 0, accumulator slot at offset 16.
extern unsigned char* AlignedBlock;
constexpr int AccumulatorOffset = 16;

// (Address + 16) with bit 4 cleared: the address itself or 16 past it, so
// that both slots lie in one 32-byte stretch. Not a rounding up: the
// remainder modulo 16 stays the allocator's.
uintptr_t AlignedBase(uintptr_t Address);

// Allocates the block and sets AlignedBlock; a failed allocation ends the
// run with an error report.
void AllocateAlignedBlock();
