// Cycle timer: time-stamp-counter ticks between a start and a stop mark.
#pragma once

#include <cstdint>

#ifndef X87BENCH_RAISE_PRIORITY
#define X87BENCH_RAISE_PRIORITY 0
#endif

// Lifts the process to the real-time class for the span of a measurement.
constexpr bool ProfilerRaisePriority = X87BENCH_RAISE_PRIORITY;

extern uint64_t StartStamp;
extern uint64_t StopStamp;
extern uint32_t SavedPriorityClass;

// The bare instruction, no serialisation, inlined so that nothing of ours
// lies between the stamp and the measured loop.
inline __attribute__((always_inline)) uint64_t ReadTimeStamp() {
  uint32_t Low, High;
  asm volatile("rdtsc" : "=a"(Low), "=d"(High));
  return (uint64_t{High} << 32) | Low;
}

// Called from the timed loops' frame, hence the C names.
extern "C" void ProfilerStart();
extern "C" void ProfilerStop();
extern "C" int64_t ProfilerTicks();
