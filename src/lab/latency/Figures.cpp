#include "lab/latency/Figures.h"

#include <algorithm>

#include "lab/Calibration.h"
#include "lab/Output.h"

FigureValue FigureFrom(const FigureParts& Parts) {
  FigureValue Value;
  std::vector<std::string> Reasons;
  if (!Parts.PerLink.Settled) Reasons.push_back("the chain never settled");
  if (!Parts.CalibrationSettled || !(Parts.CyclesPerTick > 0))
    Reasons.push_back("the calibration beside it never settled");
  double Chain = Parts.PerLink.PerUnit * Parts.CyclesPerTick;
  for (const ClosingPart& Closing : Parts.Closings) {
    Value.ClosingCycles += Closing.Count * Closing.PerLink.PerUnit * Closing.CyclesPerTick;
    if (!Closing.PerLink.Settled) Reasons.push_back("its closing never settled");
  }
  int Instructions = std::max(1, Parts.InstructionsPerLink);
  Value.ClosingCycles /= Instructions;
  Value.Cycles = std::max(0.0, Chain / Instructions - Value.ClosingCycles);
  Value.Ticks = Parts.CyclesPerTick > 0 ? Value.Cycles / Parts.CyclesPerTick : 0;
  for (const std::string& Reason : Reasons)
    Value.Unsettled += (Value.Unsettled.empty() ? "" : "; ") + Reason;
  Value.Settled = Reasons.empty();
  return Value;
}

std::string ClockLines(const std::vector<double>& Calibrations, double TscMhz) {
  constexpr double DriftLimit = 0.02;
  ClockSpread Spread = SpreadOf(Calibrations);
  std::string Lines =
      "TSC " + Fixed(TscMhz, 1) + " MHz; core clock about " + Fixed(TscMhz * Spread.Median, 0) +
      " MHz (" + Fixed(TscMhz * Spread.Minimum, 0) + " to " + Fixed(TscMhz * Spread.Maximum, 0) +
      " MHz over " + std::to_string(Calibrations.size()) + " calibrations)\n" +
      "core cycles per TSC tick: median " + Fixed(Spread.Median, 4) + ", " +
      Fixed(Spread.Minimum, 4) + " to " + Fixed(Spread.Maximum, 4) + " (spread " +
      Fixed(Spread.Drift * 100, 2) + " %)\n";
  if (Spread.Drift > DriftLimit)
    Lines += "warning: the core clock moved by more than " + Fixed(DriftLimit * 100, 0) +
             " % during the run; each figure is converted by the calibrations beside it\n";
  return Lines;
}
