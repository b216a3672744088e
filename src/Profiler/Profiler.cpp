#include "Profiler/Profiler.h"

#include "platform/Platform.h"

uint64_t StartStamp;
uint64_t StopStamp;
uint32_t SavedPriorityClass;

// The bare instruction, no serialisation, inlined so that nothing of ours
// lies between the stamp and the measured loop.
static inline __attribute__((always_inline)) uint64_t ReadTimeStamp() {
  uint32_t Low, High;
  asm volatile("rdtsc" : "=a"(Low), "=d"(High));
  return (uint64_t{High} << 32) | Low;
}

extern "C" void ProfilerStart() {
  if (ProfilerRaisePriority) {
    SavedPriorityClass = PlatformGetPriorityClass();
    PlatformSetPriorityClass(PlatformRealtimePriorityClass);
  }
  StartStamp = ReadTimeStamp();
}

extern "C" void ProfilerStop() {
  StopStamp = ReadTimeStamp();
  if (ProfilerRaisePriority) PlatformSetPriorityClass(SavedPriorityClass);
}

// Unsigned subtraction wraps modulo 2^64; the cast hands it out signed.
extern "C" int64_t ProfilerTicks() { return static_cast<int64_t>(StopStamp - StartStamp); }
