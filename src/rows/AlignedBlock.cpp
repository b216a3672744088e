#include "rows/AlignedBlock.h"

#include <cstdlib>

#include "benchmark/Report.h"

unsigned char* AlignedBlock;

uintptr_t AlignedBase(uintptr_t Address) { return (Address + 16) & ~uintptr_t{16}; }

void AllocateAlignedBlock() {
  void* Allocated = malloc(100);
  if (Allocated == nullptr) ReportFatal("cannot allocate the variable block: out of memory");
  AlignedBlock =
      reinterpret_cast<unsigned char*>(AlignedBase(reinterpret_cast<uintptr_t>(Allocated)));
}
