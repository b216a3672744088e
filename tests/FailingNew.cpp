// Linked into a test build of the program: every allocation after the
// variable block fails, as it would with the memory exhausted.
#include <cstdlib>
#include <new>

#include "rows/AlignedBlock.h"

void* operator new(std::size_t Size) {
  if (AlignedBlock != nullptr) throw std::bad_alloc();
  if (void* Memory = std::malloc(Size == 0 ? 1 : Size)) return Memory;
  throw std::bad_alloc();
}

void operator delete(void* Memory) noexcept { std::free(Memory); }
void operator delete(void* Memory, std::size_t) noexcept { std::free(Memory); }
