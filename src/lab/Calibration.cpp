#include "lab/Calibration.h"

#include <algorithm>
#include <vector>

#include "Profiler/Profiler.h"
#include "lab/Statistics.h"

double CyclesPerTick() {
  // About a million cycles a try: short beside any cell, long beside the
  // timer's own jitter.
  constexpr uint32_t Passes = 10'000;
  constexpr int Tries = 5;
  std::vector<double> Estimates;
  AddChain(Passes);  // warm-up
  for (int Try = 0; Try < Tries; Try++) {
    uint64_t Start = ReadTimeStamp();
    AddChain(Passes);
    uint64_t Middle = ReadTimeStamp();
    AddChain(2 * Passes);
    uint64_t Stop = ReadTimeStamp();
    int64_t Difference = int64_t(Stop - Middle) - int64_t(Middle - Start);
    if (Difference > 0) Estimates.push_back(double(Passes) * AddChainLinks / double(Difference));
  }
  return Estimates.empty() ? 0 : Summarise(Estimates).Median;
}
