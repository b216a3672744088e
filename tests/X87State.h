// The parts of the x87 state the tests look at.
#pragma once

#include <cstdint>

#include "rows/Precision.h"

inline uint16_t StatusWord() {
  uint16_t Word;
  asm volatile("fnstsw %0" : "=m"(Word));
  return Word;
}

// 0xFFFF when every stack register is empty. FNSTENV masks all exceptions,
// so the environment is loaded back at once.
inline uint16_t TagWord() {
  uint16_t Environment[14];
  asm volatile("fnstenv %0\n\tfldenv %0" : "=m"(Environment));
  return Environment[4];
}

inline int StackTop(uint16_t Status) { return (Status >> 11) & 7; }

// The start-up state again, whatever word a test left behind.
inline void RestartFpu() {
  DefaultControlWord = 0x1332;
  StartFpu();
}
