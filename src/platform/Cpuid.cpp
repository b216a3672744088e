#include "platform/Cpuid.h"

CpuidResult Cpuid(uint32_t Leaf) {
  CpuidResult R;
  asm volatile("cpuid" : "=a"(R.Eax), "=b"(R.Ebx), "=c"(R.Ecx), "=d"(R.Edx) : "a"(Leaf));
  return R;
}
