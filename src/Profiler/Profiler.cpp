/*
 * Brackets a measurement with two time-stamp reads kept in globals, so ProfilerStart must come
 * before ProfilerStop, and ProfilerTicks reports the latest pair. With ProfilerRaisePriority on,
 * the priority class is saved at start and restored at stop.
 */
#include "Profiler/Profiler.h"

#include "platform/Platform.h"

uint64_t StartStamp;
uint64_t StopStamp;
uint32_t SavedPriorityClass;

extern "C" void ProfilerStart() {
  if (ProfilerRaisePriority) {
    SavedPriorityClass = PlatformGetPriorityClass();
    PlatformSetPriorityClass(PlatformRealtimePriorityClass);
  }
  // The stamp is read after the priority change, so that change falls outside the measured span.
  StartStamp = ReadTimeStamp();
}

extern "C" void ProfilerStop() {
  // The stop stamp comes before the priority is restored, for the same reason.
  StopStamp = ReadTimeStamp();
  if (ProfilerRaisePriority) PlatformSetPriorityClass(SavedPriorityClass);
}

// Unsigned subtraction wraps modulo 2^64; the cast hands it out signed.
extern "C" int64_t ProfilerTicks() { return static_cast<int64_t>(StopStamp - StartStamp); }
