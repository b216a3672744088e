#include "lab/Estimator.h"

#include <algorithm>
#include <cmath>

namespace {

// Ticks per unit from the runs of each length ranked Rank by speed.
struct Ranked {
  std::vector<int64_t> Singles, Doubles;
  void Add(const TimedPair& Pair) {
    Singles.push_back(Pair.Single);
    Doubles.push_back(Pair.Double);
  }
  double PerUnit(size_t Rank, double Units) {
    std::nth_element(Singles.begin(), Singles.begin() + Rank, Singles.end());
    std::nth_element(Doubles.begin(), Doubles.begin() + Rank, Doubles.end());
    return std::max(0.0, double(Doubles[Rank] - Singles[Rank]) / Units);
  }
};

}  // namespace

bool ConsistentPair(const TimedPair& Pair, double Consistency) {
  if (Pair.Single <= 0 || Pair.Double <= 0) return false;
  return std::fabs(double(Pair.Double) - 2.0 * double(Pair.Single)) <=
         Consistency * 2.0 * double(Pair.Single);
}

Estimate EstimateFrom(const std::vector<TimedPair>& Pairs, double Units,
                      const EstimatorRule& Rule) {
  Estimate Result;
  Ranked Accepted, Timed;
  for (const TimedPair& Pair : Pairs) {
    if (Pair.Single > 0 && Pair.Double > 0) Timed.Add(Pair);
    if (ConsistentPair(Pair, Rule.Consistency))
      Accepted.Add(Pair);
    else
      Result.Rejected++;
  }
  Result.Tries = int(Accepted.Singles.size());
  if (!(Units > 0)) return Result;
  // None consistent: the fastest runs of all still bound the figure, but it
  // cannot have settled.
  if (Accepted.Singles.empty()) {
    if (!Timed.Singles.empty()) Result.PerUnit = Timed.PerUnit(0, Units);
    return Result;
  }
  Result.PerUnit = Accepted.PerUnit(0, Units);
  // Each fastest run matched by another: the floor was reached, not a lucky
  // or a disturbed run taken for it.
  if (Result.Tries >= std::max(2, Rule.MinimumTries)) {
    double Next = Accepted.PerUnit(1, Units);
    Result.Settled =
        std::fabs(Next - Result.PerUnit) <= std::max(Rule.Agreement * Result.PerUnit, Rule.Floor);
  }
  return Result;
}

Estimate RunEstimator(const std::function<TimedPair()>& TimePair, double Units,
                      const EstimatorRule& Rule) {
  return RunEstimators({TimePair}, {Units}, Rule)[0];
}

std::vector<Estimate> RunEstimators(const std::vector<std::function<TimedPair()>>& TimePairs,
                                    const std::vector<double>& Units, const EstimatorRule& Rule) {
  std::vector<std::vector<TimedPair>> Pairs(TimePairs.size());
  std::vector<Estimate> Results(TimePairs.size());
  int64_t Spent = 0, Budget = Rule.BudgetTicks * int64_t(TimePairs.size());
  for (int Try = 0; Try < Rule.MaximumTries; Try++) {
    bool Settled = true;
    for (size_t Index = 0; Index < TimePairs.size(); Index++) {
      TimedPair Pair = TimePairs[Index]();
      Pairs[Index].push_back(Pair);
      Spent += std::max<int64_t>(Pair.Single, 0) + std::max<int64_t>(Pair.Double, 0);
      Results[Index] = EstimateFrom(Pairs[Index], Units[Index], Rule);
      Settled = Settled && Results[Index].Settled;
    }
    if (Settled) break;
    // The budget counts from the minimum of tries on, so that one long
    // preemption does not leave a figure of one pair; four budgets are the
    // most a figure may take whatever happens.
    if (Spent > Budget && Try + 1 >= Rule.MinimumTries) break;
    if (Spent > 4 * Budget) break;
  }
  return Results;
}

std::vector<Estimate> EstimateSideBySide(const std::vector<RunSeries>& Series,
                                         const EstimatorRule& Rule) {
  std::vector<std::function<TimedPair()>> TimePairs;
  std::vector<double> Units;
  // Held here: each series' order flips from one pair to the next.
  std::vector<char> SingleFirst(Series.size(), 1);
  for (size_t Index = 0; Index < Series.size(); Index++) {
    TimePairs.push_back([&, Index] {
      const RunSeries& One = Series[Index];
      TimedPair Pair{};
      if (SingleFirst[Index]) Pair.Single = One.Run(One.Passes);
      Pair.Double = One.Run(2 * One.Passes);
      if (!SingleFirst[Index]) Pair.Single = One.Run(One.Passes);
      SingleFirst[Index] = !SingleFirst[Index];
      return Pair;
    });
    Units.push_back(double(Series[Index].Passes) * Series[Index].UnitsPerPass);
  }
  return RunEstimators(TimePairs, Units, Rule);
}

Estimate EstimateRuns(const RunSeries& Series, const EstimatorRule& Rule) {
  return EstimateSideBySide({Series}, Rule)[0];
}
