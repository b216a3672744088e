#include <gtest/gtest.h>

#include "Profiler/Profiler.h"

namespace {

// Each test runs in a process of its own under CTest; this one must also
// come first when the binary runs whole.
TEST(Profiler, TicksBeforeAnyStampAreZero) { EXPECT_EQ(ProfilerTicks(), 0); }

TEST(Profiler, TicksAreStableAfterOneStop) {
  ProfilerStart();
  ProfilerStop();
  int64_t First = ProfilerTicks();
  EXPECT_GE(First, 0);
  EXPECT_EQ(ProfilerTicks(), First);
}

TEST(Profiler, DifferenceModuloTwoToTheSixtyFour) {
  StartStamp = ~uint64_t{0} - 9;  // 2^64 - 10
  StopStamp = 5;
  EXPECT_EQ(ProfilerTicks(), 15);
  StartStamp = 100;
  StopStamp = 50;
  EXPECT_EQ(ProfilerTicks(), -50);
}

}  // namespace
