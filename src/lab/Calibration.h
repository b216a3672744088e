// The core clock against the time-stamp counter, measured where it is used.
#pragma once

#include <cstdint>
#include <vector>

#include "lab/Estimator.h"

// Links of one AddChain pass.
constexpr int AddChainLinks = 100;

extern "C" void AddChain(uint32_t Passes);
// The bare loop frame under the timer, given the block's base like the
// kernels (it touches nothing).
extern "C" void EmptyLoop(unsigned char* Base);

struct Calibration {
  double CyclesPerTick = 0;
  bool Settled = false;
};

// Core cycles per TSC tick: a chain of dependent one-cycle additions timed
// by the estimator at N and 2N links, alone or beside what it converts.
RunSeries CalibrationSeries();
Calibration CalibrationFrom(const Estimate& Found);
Calibration MeasureCalibration(const EstimatorRule& Rule);
double CyclesPerTick();

// A calibration far from the run's others (beyond Tolerance of their
// median) is taken again rather than used; the first is judged by nothing.
bool PlausibleBeside(double Value, const std::vector<double>& Others, double Tolerance);

// What the run's calibrations saw: the drift is the spread between the
// slowest and the fastest clock over their median.
struct ClockSpread {
  double Minimum = 0, Median = 0, Maximum = 0, Drift = 0;
};
ClockSpread SpreadOf(const std::vector<double>& Calibrations);
