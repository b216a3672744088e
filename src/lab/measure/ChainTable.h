// The measuring engine: the chains of each instruction (latency and sweep
// time them), their operands, and the measurement of one chain.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lab/Calibration.h"
#include "lab/Estimator.h"

// Links of a chain pass, as the chains are written.
constexpr int ChainLinks = 8;

// The data block a chain reads and writes; offsets as the chains use them.
struct alignas(64) ChainBlock {
  unsigned char Bytes[832];
};
constexpr int ChainStart = 0, ChainConstant1 = 16, ChainConstant2 = 32, ChainControlWord = 68,
              ChainResult = 80, ChainMemory = 96, ChainConstant1M64 = 112, ChainConstant1M32 = 120,
              ChainConstant1M32Int = 124, ChainConstant1M16Int = 128, ChainConstant1M64Int = 136;

using ChainRoutine = void (*)(unsigned char* Block, uint32_t Passes);

struct ChainOperand;

// What closes a chain that cannot feed its result back unchanged: the
// closing instructions as a chain of their own, timed beside the figure
// they are subtracted from, on their own operand or (null) on the figure's.
struct ChainClosing {
  const char* Name;  // as the label names it: "FADD", "FMUL", ...
  ChainRoutine Routine;
  const ChainOperand* Operand;
};

struct ChainOperand {
  const char* Name;  // "normal", "x0.1", ...
  long double Start, Constant1, Constant2;
  // Where this operand needs a latency chain of its own: the chain, its
  // closing and how it is measured; null for the instruction's.
  ChainRoutine Latency = nullptr;
  const ChainClosing* Closing = nullptr;
  const char* LatencyMethod = nullptr;
  // Likewise a throughput form of its own, with its instructions a link.
  ChainRoutine Throughput = nullptr;
  const char* ThroughputMethod = nullptr;
  int ThroughputPerLink = 1;
  // Measured only when a filter names it, never in the default table.
  bool OnRequest = false;
};

struct ChainInstruction {
  const char* Name;  // lower-case mnemonic, or the round trip's pair
  // Throughput null: the instruction carries no value through a chain, its
  // one figure is shown as latency. Latency null: a load, store or constant
  // measured by throughput alone (a load's latency is its round trip's).
  ChainRoutine Latency = nullptr, Throughput = nullptr;
  // Instructions measured per throughput link.
  int ThroughputPerLink;
  // The latency chain's closing and how many of its links one chain link
  // holds; null and 0 for a chain that needs none.
  const ChainClosing* Closing = nullptr;
  int ClosingCount = 0;
  // Measured under precision control 24, 53 and 64, or under 64 alone.
  bool PrecisionAxis = false;
  const char* LatencyMethod;
  const char* ThroughputMethod;
  std::vector<ChainOperand> Operands;
  // The features CPUID must show for the chains to run, separated by
  // spaces ("sse3", "cmov", "fxsr", "lahf", "cmov lahf"); null for none.
  const char* Needs = nullptr;
};

// All instructions, in the table's order; FADD and FMUL first, whose
// latencies the closings need.
const std::vector<ChainInstruction>& ChainInstructions();

// Whether this processor runs the instruction's chains.
bool ChainRunsHere(const ChainInstruction& Instruction);

// Precision control: 24, 53 or 64 bits; the word the chains run under
// (every exception masked).
uint16_t ChainControlWordFor(int Precision);

// Puts the operand's values and the control word into the block.
void PrepareChain(ChainBlock& Block, const ChainOperand& Operand, uint16_t ControlWord);
// Runs the chain under the control word; its ticks. The lab's word is back
// after.
int64_t RunChain(ChainRoutine Routine, ChainBlock& Block, uint32_t Passes, uint16_t ControlWord);
long double ChainValue(const ChainBlock& Block, int Offset);

// "" when the result has the kind of the start (zero, denormal, normal),
// otherwise what it drifted to.
std::string ChainDrift(long double Start, long double Result);

// The latency chain, closing and method of an operand of an instruction.
ChainRoutine LatencyRoutine(const ChainInstruction& Instruction, const ChainOperand& Operand);
const ChainClosing* LatencyClosing(const ChainInstruction& Instruction,
                                   const ChainOperand& Operand);
const char* LatencyMethod(const ChainInstruction& Instruction, const ChainOperand& Operand);
// What a throughput form does besides the instruction (the copies it works
// on), timed alone and subtracted; null where it does nothing else.
const ChainClosing* ThroughputClosing(const ChainInstruction& Instruction,
                                      const ChainOperand& Operand);
// The throughput form of an operand of an instruction: its chain (null for
// none), instructions per link and method.
ChainRoutine ThroughputRoutine(const ChainInstruction& Instruction, const ChainOperand& Operand);
int ThroughputPerLink(const ChainInstruction& Instruction, const ChainOperand& Operand);
const char* ThroughputMethod(const ChainInstruction& Instruction, const ChainOperand& Operand);

// One chain timed by the estimator: ticks per link, the passes of its N
// run, and what its value drifted to ("" when it held).
struct ChainMeasurement {
  Estimate PerLink;
  Calibration Beside;  // timed in turn with the chain's runs
  uint32_t Passes = 0;
  std::string Drift;
};
// The passes grown until a run is long enough (the growth is the warm-up),
// then pairs of runs at N and 2N passes, each beside a pair of the
// calibration's, until both estimates settle.
ChainMeasurement MeasureChain(ChainRoutine Routine, const ChainOperand& Operand,
                              uint16_t ControlWord, const EstimatorRule& Rule);
