// The timer built with its priority switch on, linked against a priority
// layer that records each call and the stamps as they stood at that moment.
#include <gtest/gtest.h>

#include <vector>

#include "Profiler/Profiler.h"
#include "platform/Platform.h"

namespace {

struct PriorityCall {
  bool IsSet;
  uint32_t PriorityClass;
  uint64_t StartStampThen;
  uint64_t StopStampThen;
};

std::vector<PriorityCall> Calls;
const uint32_t ClassAtStart = 0x8000;

}  // namespace

uint32_t PlatformGetPriorityClass() {
  Calls.push_back({false, 0, StartStamp, StopStamp});
  return ClassAtStart;
}

void PlatformSetPriorityClass(uint32_t PriorityClass) {
  Calls.push_back({true, PriorityClass, StartStamp, StopStamp});
}

namespace {

TEST(ProfilerRaisingPriority, ReadSetStampThenStampRestore) {
  ASSERT_TRUE(ProfilerRaisePriority);
  Calls.clear();
  StartStamp = 0;
  StopStamp = 0;

  ProfilerStart();
  ASSERT_EQ(Calls.size(), 2u);
  EXPECT_FALSE(Calls[0].IsSet);
  EXPECT_TRUE(Calls[1].IsSet);
  EXPECT_EQ(Calls[1].PriorityClass, 0x100u);
  EXPECT_EQ(Calls[1].StartStampThen, 0u) << "start stamp read before the raise";
  EXPECT_NE(StartStamp, 0u);
  EXPECT_EQ(SavedPriorityClass, ClassAtStart);

  ProfilerStop();
  ASSERT_EQ(Calls.size(), 3u);
  EXPECT_TRUE(Calls[2].IsSet);
  EXPECT_EQ(Calls[2].PriorityClass, ClassAtStart);
  EXPECT_NE(Calls[2].StopStampThen, 0u) << "stop stamp read after the restore";
}

}  // namespace
