#include "lab/Calibration.h"

#include <cmath>

#include "Profiler/Profiler.h"
#include "lab/Statistics.h"

Calibration MeasureCalibration(const EstimatorRule& Rule) {
  // About 300 000 cycles at N: long beside the timer's jitter, short
  // beside the scheduler's tick, so that many runs go undisturbed.
  constexpr uint32_t Passes = 3'000;
  AddChain(Passes);  // warm-up
  auto TimePair = [] {
    uint64_t Start = ReadTimeStamp();
    AddChain(Passes);
    uint64_t Middle = ReadTimeStamp();
    AddChain(2 * Passes);
    uint64_t Stop = ReadTimeStamp();
    return TimedPair{int64_t(Middle - Start), int64_t(Stop - Middle)};
  };
  Estimate Found = RunEstimator(TimePair, double(Passes) * AddChainLinks, Rule);
  Calibration Result;
  if (Found.PerUnit > 0) Result.CyclesPerTick = 1 / Found.PerUnit;
  Result.Settled = Found.Settled;
  return Result;
}

double CyclesPerTick() { return MeasureCalibration(EstimatorRule{}).CyclesPerTick; }

bool PlausibleBeside(double Value, const std::vector<double>& Others, double Tolerance) {
  if (!(Value > 0)) return false;
  if (Others.empty()) return true;
  double Median = Summarise(Others).Median;
  return std::fabs(Value - Median) <= Tolerance * Median;
}

ClockSpread SpreadOf(const std::vector<double>& Calibrations) {
  ClockSpread Spread;
  if (Calibrations.empty()) return Spread;
  Summary All = Summarise(Calibrations);
  Spread.Minimum = All.Minimum;
  Spread.Median = All.Median;
  Spread.Maximum = All.Maximum;
  Spread.Drift = All.Median > 0 ? (All.Maximum - All.Minimum) / All.Median : 0;
  return Spread;
}
