/*
 * Derives core cycles per time-stamp tick by timing AddChain passes through the estimator and
 * inverting the result. PlausibleBeside and SpreadOf judge a run's calibrations against their
 * median.
 */
#include "lab/Calibration.h"

#include <cmath>

#include "Profiler/Profiler.h"
#include "lab/Statistics.h"

RunSeries CalibrationSeries() {
  // About 300 000 cycles at N: long beside the timer's jitter, short
  // beside the scheduler's tick, so that many runs go undisturbed.
  constexpr uint32_t Passes = 3'000;
  // The unsigned difference of the two stamps is handed out as signed ticks for Count passes.
  auto Run = [](uint32_t Count) {
    uint64_t Start = ReadTimeStamp();
    AddChain(Count);
    return int64_t(ReadTimeStamp() - Start);
  };
  return {Run, Passes, AddChainLinks};
}

Calibration CalibrationFrom(const Estimate& Found) {
  Calibration Result;
  // Inverts the estimate, so a PerUnit of 0.25 gives 4. A PerUnit that is zero or negative leaves
  // CyclesPerTick at 0.
  if (Found.PerUnit > 0) Result.CyclesPerTick = 1 / Found.PerUnit;
  Result.Settled = Found.Settled;
  return Result;
}

Calibration MeasureCalibration(const EstimatorRule& Rule) {
  RunSeries Series = CalibrationSeries();
  // The warm-up pass's ticks are discarded.
  Series.Run(Series.Passes);  // warm-up
  return CalibrationFrom(EstimateRuns(Series, Rule));
}

double CyclesPerTick() { return MeasureCalibration(EstimatorRule{}).CyclesPerTick; }

bool PlausibleBeside(double Value, const std::vector<double>& Others, double Tolerance) {
  // Written as !(Value > 0) so a NaN is rejected too.
  if (!(Value > 0)) return false;
  if (Others.empty()) return true;
  double Median = Summarise(Others).Median;
  // The tolerance is relative: with median 3.0 and tolerance 0.02, values from 2.94 to 3.06 pass.
  return std::fabs(Value - Median) <= Tolerance * Median;
}

ClockSpread SpreadOf(const std::vector<double>& Calibrations) {
  ClockSpread Spread;
  if (Calibrations.empty()) return Spread;
  Summary All = Summarise(Calibrations);
  Spread.Minimum = All.Minimum;
  Spread.Median = All.Median;
  Spread.Maximum = All.Maximum;
  // For example, minimum 2.94, maximum 3.06 and median 3.0 give a drift of 0.04.
  Spread.Drift = All.Median > 0 ? (All.Maximum - All.Minimum) / All.Median : 0;
  return Spread;
}
