// x87lab latency: items measured in rounds, each figure from the round
// chosen among its own.
#pragma once

#include <string>
#include <vector>

#include "lab/Estimator.h"
#include "lab/latency/Figures.h"
#include "lab/latency/Latency.h"

// One measured name.
struct Figure {
  std::string Name;  // "latency/fdiv/pc24/normal"
  bool Wanted = false;
  std::string Label = "";
  bool Measured = false;
  FigureParts Parts = {};
  FigureValue Value = {};
  uint64_t Instructions = 0;             // over which the figure was measured (the N run)
  std::vector<double> RoundCycles = {};  // each round's figure
  std::string Error = "";
};

struct Item {
  const ChainInstruction* Instruction;
  const ChainOperand* Operand;
  int Precision;
  Figure Latency, Throughput;
};

// Every item in rounds, seconds apart; per figure the round chosen. The
// calibrations kept join Calibrations.
std::vector<Item> MeasureInRounds(std::vector<Item> Items, const EstimatorRule& Rule,
                                  std::vector<double>* Calibrations);
