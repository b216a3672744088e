// x87lab latency: the chains of each instruction, their operands, and the
// measurement of one chain.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Links of a chain pass, as the chains are written.
constexpr int ChainLinks = 8;

// The data block a chain reads and writes; offsets as the chains use them.
struct alignas(64) ChainBlock {
  unsigned char Bytes[128];
};
constexpr int ChainStart = 0, ChainConstant1 = 16, ChainConstant2 = 32, ChainControlWord = 68,
              ChainResult = 80;

using ChainRoutine = void (*)(unsigned char* Block, uint32_t Passes);

struct ChainOperand {
  const char* Name;  // "normal", "x0.1", ...
  long double Start, Constant1, Constant2;
};

struct ChainInstruction {
  const char* Name;  // lower-case mnemonic, or the round trip's pair
  ChainRoutine Latency, Throughput;
  // Instructions measured per throughput link.
  int ThroughputPerLink;
  // Closing instructions on the latency chain: add-class and FMUL latencies
  // subtracted.
  int ClosingAdds, ClosingMultiplies;
  // Measured under precision control 24, 53 and 64, or under 64 alone.
  bool PrecisionAxis;
  const char* LatencyMethod;
  const char* ThroughputMethod;
  std::vector<ChainOperand> Operands;
};

// All instructions, in the table's order; FADD and FMUL first, whose
// latencies the closings need.
const std::vector<ChainInstruction>& ChainInstructions();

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

// Ticks per link of one chain: the passes grown until a run is long enough,
// then Tries runs at N and 2N passes differenced. Sets *Drift when the
// chain's value drifted.
std::vector<double> MeasureChain(ChainRoutine Routine, const ChainOperand& Operand,
                                 uint16_t ControlWord, int Tries, std::string* Drift);
