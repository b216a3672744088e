// The CPUID instruction, reached only through this function so that tests
// can link a scripted processor in its place.
#pragma once

#include <cstdint>

struct CpuidResult {
  uint32_t Eax;
  uint32_t Ebx;
  uint32_t Ecx;
  uint32_t Edx;
};

// Executes CPUID with EAX = Leaf; ECX is left as it is.
CpuidResult Cpuid(uint32_t Leaf);
