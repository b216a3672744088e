#include "rows/Precision.h"

uint16_t DefaultControlWord = 0x1332;

void StartFpu() { asm volatile("fninit\n\tfwait\n\tfldcw %0" : : "m"(DefaultControlWord)); }

uint16_t GetControlWord() {
  uint16_t Word = 0;
  asm volatile("fnstcw %0" : "+m"(Word));
  return Word;
}

void SetControlWord(uint16_t Word) {
  DefaultControlWord = Word;
  asm volatile("fnclex\n\tfldcw %0" : : "m"(DefaultControlWord) : "memory");
}

void SelectPrecision(OperandType Type) { SetControlWord(WithPrecision(GetControlWord(), Type)); }
