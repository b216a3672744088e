// The one estimator behind every timed figure of x87lab: noise only ever
// adds time, so a figure comes from the fastest run at N units of work and
// the fastest at 2N, differenced so that the frame and the timer cancel.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// One try: the ticks of a run at N units and of one at 2N.
struct TimedPair {
  int64_t Single;
  int64_t Double;
};

struct EstimatorRule {
  // Pairs accepted before an estimate can be settled.
  int MinimumTries = 5;
  // Settled when the estimate from the fastest runs and the one from the
  // runs next to them agree within this fraction, or within Floor ticks per
  // unit for a figure near zero.
  double Agreement = 0.005;
  double Floor = 0.005;
  // A pair whose 2N run is further than this fraction from twice its N run
  // was disturbed in one of them.
  double Consistency = 0.05;
  // Ticks spent on one figure, once it has had its minimum of tries, before
  // it is given up as unsettled; never more than four times this.
  int64_t BudgetTicks = 150'000'000;
  int MaximumTries = 2000;
};

struct Estimate {
  double PerUnit = 0;  // ticks per unit of work; never negative
  bool Settled = false;
  int Tries = 0;     // pairs accepted
  int Rejected = 0;  // pairs discarded as inconsistent
};

bool ConsistentPair(const TimedPair& Pair, double Consistency);
// The estimate from the pairs timed so far; Units is the work of the N run.
Estimate EstimateFrom(const std::vector<TimedPair>& Pairs, double Units, const EstimatorRule& Rule);
// Times pairs until the estimate settles or the budget is spent.
Estimate RunEstimator(const std::function<TimedPair()>& TimePair, double Units,
                      const EstimatorRule& Rule);
// Several at once, a pair of each per try, until all settle or their
// budgets together are spent.
std::vector<Estimate> RunEstimators(const std::vector<std::function<TimedPair()>>& TimePairs,
                                    const std::vector<double>& Units, const EstimatorRule& Rule);
// A kind of run: Run gives the ticks of that many passes; a pair times
// Passes and 2 × Passes.
struct RunSeries {
  std::function<int64_t(uint32_t Passes)> Run;
  uint32_t Passes;
  double UnitsPerPass;
};
// Pairs of each series timed in turn, a pair of each per try, until every
// estimate settles or the budget (per series) is spent: a figure and the
// calibration that converts it see the same moments of the clock. Within a
// series the shorter run goes first in one pair and second in the next: a
// cost that falls on whichever run comes first (the caches, the
// predictors, the clock after what ran before) then spares some runs of
// each length, and the fastest of each are spared alike.
std::vector<Estimate> EstimateSideBySide(const std::vector<RunSeries>& Series,
                                         const EstimatorRule& Rule);
// One series alone.
Estimate EstimateRuns(const RunSeries& Series, const EstimatorRule& Rule);
