#include "lab/measure/ChainTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <sstream>
#include <string>

#include "Profiler/Profiler.h"
#include "lab/Cells.h"
#include "lab/Extended80.h"
#include "platform/Cpuid.h"
#include "rows/Precision.h"

#define X87LAB_CHAINS(Name)                                             \
  extern "C" void Latency##Name(unsigned char* Block, uint32_t Passes); \
  extern "C" void Throughput##Name(unsigned char* Block, uint32_t Passes);
X87LAB_CHAINS(Fadd)
X87LAB_CHAINS(Fsub)
X87LAB_CHAINS(Fmul)
X87LAB_CHAINS(Fdiv)
X87LAB_CHAINS(Fdivr)
X87LAB_CHAINS(Fsqrt)
X87LAB_CHAINS(Fsin)
X87LAB_CHAINS(Fcos)
X87LAB_CHAINS(Fsincos)
X87LAB_CHAINS(Fptan)
X87LAB_CHAINS(Fpatan)
X87LAB_CHAINS(F2xm1)
X87LAB_CHAINS(Fyl2x)
X87LAB_CHAINS(Fyl2xp1)
X87LAB_CHAINS(Fscale)
X87LAB_CHAINS(Frndint)
X87LAB_CHAINS(Fprem)
X87LAB_CHAINS(Fprem1)
X87LAB_CHAINS(Fxtract)
X87LAB_CHAINS(Fabs)
X87LAB_CHAINS(Fchs)
X87LAB_CHAINS(FstpFldM32)
X87LAB_CHAINS(FstpFldM64)
X87LAB_CHAINS(FstpFldM80)
X87LAB_CHAINS(FstFldM32)
X87LAB_CHAINS(FstFldM64)
X87LAB_CHAINS(FistpFildM32)
X87LAB_CHAINS(FistpFildM64)
X87LAB_CHAINS(FaddM32)
X87LAB_CHAINS(FiaddM16)
X87LAB_CHAINS(FiaddM32)
X87LAB_CHAINS(FsubM32)
X87LAB_CHAINS(FisubM16)
X87LAB_CHAINS(FisubM32)
X87LAB_CHAINS(FsubrM32)
X87LAB_CHAINS(FisubrM16)
X87LAB_CHAINS(FisubrM32)
X87LAB_CHAINS(FmulM32)
X87LAB_CHAINS(FimulM16)
X87LAB_CHAINS(FimulM32)
X87LAB_CHAINS(FdivM32)
X87LAB_CHAINS(FidivM16)
X87LAB_CHAINS(FidivM32)
X87LAB_CHAINS(FdivrM32)
X87LAB_CHAINS(FidivrM16)
X87LAB_CHAINS(FidivrM32)
X87LAB_CHAINS(Faddp)
X87LAB_CHAINS(Fsubp)
X87LAB_CHAINS(Fsubrp)
X87LAB_CHAINS(Fmulp)
X87LAB_CHAINS(Fdivp)
X87LAB_CHAINS(Fdivrp)
X87LAB_CHAINS(Fsubr)
X87LAB_CHAINS(Fcmove)
X87LAB_CHAINS(Fcmovb)
X87LAB_CHAINS(Fcmovbe)
X87LAB_CHAINS(Fcmovu)
X87LAB_CHAINS(Fcmovnb)
X87LAB_CHAINS(Fcmovnbe)
X87LAB_CHAINS(Fcmovnu)
X87LAB_CHAINS(FbstpFbld)
X87LAB_CHAINS(FistpFildM16)
X87LAB_CHAINS(FisttpFildM16)
X87LAB_CHAINS(FisttpFildM32)
X87LAB_CHAINS(FisttpFildM64)
X87LAB_CHAINS(FaddSti)
X87LAB_CHAINS(FsubSti)
X87LAB_CHAINS(FsubrSti)
X87LAB_CHAINS(FmulSti)
X87LAB_CHAINS(FdivSti)
X87LAB_CHAINS(FdivrSti)
#undef X87LAB_CHAINS
// Repeated, with no value through them.
extern "C" void LatencyFtst(unsigned char* Block, uint32_t Passes);
extern "C" void LatencyFxam(unsigned char* Block, uint32_t Passes);
extern "C" void LatencyFcomi(unsigned char* Block, uint32_t Passes);
extern "C" void LatencyFucomi(unsigned char* Block, uint32_t Passes);
extern "C" void LatencyFcomFnstswSahf(unsigned char* Block, uint32_t Passes);
extern "C" void LatencyFincstp(unsigned char* Block, uint32_t Passes);
extern "C" void LatencyFdecstp(unsigned char* Block, uint32_t Passes);
extern "C" void LatencyFfree(unsigned char* Block, uint32_t Passes);
extern "C" void LatencyFnclex(unsigned char* Block, uint32_t Passes);
extern "C" void LatencyFwait(unsigned char* Block, uint32_t Passes);
extern "C" void LatencyFnop(unsigned char* Block, uint32_t Passes);
extern "C" void LatencyFninit(unsigned char* Block, uint32_t Passes);
extern "C" void LatencyFnstenvFldenv(unsigned char* Block, uint32_t Passes);
extern "C" void LatencyFnsaveFrstor(unsigned char* Block, uint32_t Passes);
extern "C" void LatencyFxsaveFxrstor(unsigned char* Block, uint32_t Passes);
extern "C" void LatencyFcmovne(unsigned char* Block, uint32_t Passes);
extern "C" void ThroughputFsqrtCopied(unsigned char* Block, uint32_t Passes);
extern "C" void ThroughputFcmovne(unsigned char* Block, uint32_t Passes);
extern "C" void LatencyFcomiJne(unsigned char* Block, uint32_t Passes);
extern "C" void LatencyFcomFnstswSahfJne(unsigned char* Block, uint32_t Passes);
// A comparison's flags into FCMOVE: latency alone.
extern "C" void LatencyFcomiFcmove(unsigned char* Block, uint32_t Passes);
extern "C" void LatencyFucomiFcmove(unsigned char* Block, uint32_t Passes);
extern "C" void LatencyFcomFnstswSahfFcmove(unsigned char* Block, uint32_t Passes);

// Loads, stores and constants: throughput alone.
extern "C" void ThroughputFldM32(unsigned char* Block, uint32_t Passes);
extern "C" void ThroughputFldM64(unsigned char* Block, uint32_t Passes);
extern "C" void ThroughputFldM80(unsigned char* Block, uint32_t Passes);
extern "C" void ThroughputFildM16(unsigned char* Block, uint32_t Passes);
extern "C" void ThroughputFildM32(unsigned char* Block, uint32_t Passes);
extern "C" void ThroughputFildM64(unsigned char* Block, uint32_t Passes);
extern "C" void ThroughputFstM32(unsigned char* Block, uint32_t Passes);
extern "C" void ThroughputFstM64(unsigned char* Block, uint32_t Passes);
extern "C" void ThroughputFstpM32(unsigned char* Block, uint32_t Passes);
extern "C" void ThroughputFstpM64(unsigned char* Block, uint32_t Passes);
extern "C" void ThroughputFstpM80(unsigned char* Block, uint32_t Passes);
extern "C" void ThroughputFistM16(unsigned char* Block, uint32_t Passes);
extern "C" void ThroughputFistM32(unsigned char* Block, uint32_t Passes);
extern "C" void ThroughputFistpM16(unsigned char* Block, uint32_t Passes);
extern "C" void ThroughputFistpM32(unsigned char* Block, uint32_t Passes);
extern "C" void ThroughputFistpM64(unsigned char* Block, uint32_t Passes);
extern "C" void ThroughputFisttpM16(unsigned char* Block, uint32_t Passes);
extern "C" void ThroughputFisttpM32(unsigned char* Block, uint32_t Passes);
extern "C" void ThroughputFisttpM64(unsigned char* Block, uint32_t Passes);
extern "C" void ThroughputFld1(unsigned char* Block, uint32_t Passes);
extern "C" void ThroughputFldz(unsigned char* Block, uint32_t Passes);
extern "C" void ThroughputFldpi(unsigned char* Block, uint32_t Passes);
extern "C" void ThroughputFldl2t(unsigned char* Block, uint32_t Passes);
extern "C" void ThroughputFldl2e(unsigned char* Block, uint32_t Passes);
extern "C" void ThroughputFldlg2(unsigned char* Block, uint32_t Passes);
extern "C" void ThroughputFldln2(unsigned char* Block, uint32_t Passes);

// The m64 forms' throughput is the register form's, which runs on m64.
extern "C" void LatencyFaddM64(unsigned char* Block, uint32_t Passes);
extern "C" void LatencyFsubM64(unsigned char* Block, uint32_t Passes);
extern "C" void LatencyFsubrM64(unsigned char* Block, uint32_t Passes);
extern "C" void LatencyFmulM64(unsigned char* Block, uint32_t Passes);
extern "C" void LatencyFdivM64(unsigned char* Block, uint32_t Passes);
extern "C" void LatencyFdivrM64(unsigned char* Block, uint32_t Passes);

extern "C" void LatencyFsqrtDenormal(unsigned char* Block, uint32_t Passes);
extern "C" void LatencyFdivrDenormal(unsigned char* Block, uint32_t Passes);
extern "C" void ThroughputFdivrDenormal(unsigned char* Block, uint32_t Passes);
extern "C" void ClosingDenormalBack(unsigned char* Block, uint32_t Passes);
extern "C" void ClosingCopy(unsigned char* Block, uint32_t Passes);
extern "C" void ClosingCopyPair(unsigned char* Block, uint32_t Passes);
extern "C" void ThroughputFaddStreams6(unsigned char* Block, uint32_t Passes);
extern "C" void ThroughputFaddStreams7(unsigned char* Block, uint32_t Passes);
extern "C" void ThroughputFmulStreams6(unsigned char* Block, uint32_t Passes);
extern "C" void ThroughputFmulStreams7(unsigned char* Block, uint32_t Passes);
extern "C" void LatencyFxch(unsigned char* Block, uint32_t Passes);
extern "C" void LatencyFldcw(unsigned char* Block, uint32_t Passes);
extern "C" void LatencyFnstsw(unsigned char* Block, uint32_t Passes);

namespace {

long double Extended(uint16_t SignExponent, uint64_t Significand) {
  long double Value = 0;
  StoreExtended80(reinterpret_cast<unsigned char*>(&Value), {SignExponent, Significand});
  return Value;
}

// Denormals whose sums and differences stay denormal and exact at every
// precision control: the reduced precisions round a denormal result to
// their width too.
const long double Denormal16390 = Extended(0, uint64_t{1} << 55);  // 2^-16390
const long double Denormal16412 = Extended(0, uint64_t{1} << 33);  // 2^-16412
const long double LargeDenormal = Extended(0, uint64_t{1} << 62);  // 2^-16384
const long double Denormal16400 = Extended(0, uint64_t{1} << 45);  // 2^-16400
const long double Tiny16000 = std::ldexp(1.0L, -16000);

// The argument is the chain's start and constant 1.
ChainOperand Argument(const char* Name, long double Value) { return {Name, Value, Value, 0}; }

const std::vector<ChainOperand> TrigonometricArguments = {
    Argument("x0", 0),
    Argument("x1e-10", 1e-10L),
    Argument("x0.1", 0.1L),
    Argument("x1.0", 1.0L),
    Argument("x3.14", 3.14159265358979323851L),
    Argument("x1e6", 1e6L),
    Argument("x9.2e18", 9.2e18L),  // just below 2^63
};

const char* const ArithmeticLatency = "dependent chain through ST(0), nothing subtracted";
const char* const ArithmeticThroughput =
    "eight independent accumulators, each brought to ST(0) in turn by FXCH and combined with "
    "constant 1 from memory (the m64 form)";
// A denormal constant has no m64 form: rounded to m64 it is zero.
const char* const DenormalSumThroughput =
    "eight independent denormal accumulators, each brought to ST(0) in turn by FXCH, plus zero "
    "from memory (the m64 form; the denormal constant rounds to zero in m64)";
const char* const FewerStreams =
    "as the eight accumulators, on fewer of them (only on request: whether more would help)";
const char* const CopyThroughput =
    "independent: the operand copied by FLD ST(i) each time, FSTP after; the copy timed alone "
    "beside it and subtracted";
const char* const CopyPairThroughput =
    "independent: both operands copied by FLD ST(i) each time, FSTP after; the copies timed alone "
    "beside it and subtracted";
const char* const RoundTripThroughput =
    "eight independent values, each brought to ST(0) in turn by FXCH (eliminated), stored and "
    "read back; nothing subtracted";
const char* const StreamsThroughput =
    "eight independent values, each brought to ST(0) in turn by FXCH (eliminated); nothing "
    "subtracted";
const char* const SquaredBackThroughput =
    "eight independent values, each brought to ST(0) in turn by FXCH (eliminated) and squared "
    "back by FMUL ST,ST after its root (FMUL runs beside the divider); nothing subtracted";
const char* const Closed2 =
    "chain closed by FSUB ST,ST and FADD back to the argument; 2 FADD latencies subtracted";
const char* const Closed3 =
    "chain closed by FSUBP, FSUB ST,ST and FADD back to the argument; 3 FADD latencies subtracted";
const char* const ArgumentClosed2 =
    "argument on the chain (with FXCH), closed by FSUB ST,ST and FADD; 2 FADD latencies subtracted";

// The closings, each timed as a chain of its own beside the figure.
const ChainOperand AddOperand = {"normal", 1.0L, 0.1L, 0};
const ChainOperand MultiplyOperand = {"normal", 1.0L, 0.99999999L, 0};
const ChainClosing AddClosing = {"FADD", LatencyFadd, &AddOperand};
const ChainClosing MultiplyClosing = {"FMUL", LatencyFmul, &MultiplyOperand};
// The root of a denormal is normal: squared back, it would be an FMUL with
// a denormal result, an assist of its own. The denormal comes back from
// memory instead, at an address that holds the root's low bits (zero).
const ChainClosing DenormalBackClosing = {"store and reload", ClosingDenormalBack, nullptr};
// The copies around each instruction of a copied throughput form.
const ChainClosing CopyClosing = {"copy", ClosingCopy, nullptr};
const ChainClosing CopyPairClosing = {"copies", ClosingCopyPair, nullptr};
const char* const RoundTrip = "store and the load that reads it back, chained through ST(0)";
const char* const KeptRoundTrip =
    "FST, FSTP ST(0) dropping the value it kept (off the path) and the load that reads the store "
    "back, chained through ST(0); nothing subtracted";

// FCMOVcc on flags that no value sets, so that it always moves constant 1,
// equal to the value; the throughput form moves a copy on flags set alike.
// The latency's label, by how the flags are set.
const char* MovesOn(const char* Flags) {
  static std::deque<std::string> Labels;
  Labels.push_back("dependent chain through ST(0), flags set by " + std::string(Flags) +
                   " so that it always moves (constant 1, equal to the value); nothing "
                   "subtracted");
  return Labels.back().c_str();
}
const char* const FlagsCopyThroughput =
    "independent: the value copied by FLD ST(0) each time, the flags set as on the chain, FSTP "
    "after; the copy timed alone beside it and subtracted, the setting of the flags not";

// The other forms of the arithmetic: constant 1 from memory in the form's
// width, or copied above the value for the P form. A reversed form takes
// the constant less (or over) the value, so that values alternate.
const char* const FormLatency =
    "dependent chain through ST(0), constant 1 from memory in this form, nothing subtracted";
const char* const ReversedFormLatency =
    "dependent chain through ST(0) (constant from memory less or over the value, so values "
    "alternate), nothing subtracted";
const char* const FormThroughput =
    "eight independent accumulators, each brought to ST(0) in turn by FXCH and combined with "
    "constant 1 from memory in this form";
const char* const PopLatency =
    "dependent chain: constant 1 copied above the value by FLD ST(1), the P form combines them "
    "into the value's register and pops; nothing subtracted";
const char* const PopThroughput =
    "seven independent accumulators (the eighth register takes the operand each P form pops), "
    "each brought to ST(0) in turn by FXCH, constant 1 loaded from memory (m64) before each; "
    "nothing subtracted";
const char* const UnderLatency =
    "dependent chain through ST(1), the destination: the value brought there by FXCH (renamed, "
    "no latency) under constant 1 and back; nothing subtracted";
const char* const UnderThroughput =
    "seven independent accumulators in ST(1) to ST(7), each the destination in turn, constant 1 "
    "in ST(0)";
const std::vector<ChainOperand> AddOperands = {{"normal", 1.0L, 0.1L, 0}};
const std::vector<ChainOperand> SubtractOperands = {{"normal", 1e6L, 0.1L, 0}};
const std::vector<ChainOperand> ReversedSubtractOperands = {{"normal", 1.0L, 0.1L, 0}};
const std::vector<ChainOperand> MultiplyOperands = {{"normal", 1.0L, 0.99999999L, 0}};
const std::vector<ChainOperand> DivideOperands = {{"normal", 1.0L, 1.00000001L, 0}};
const std::vector<ChainOperand> ReversedDivideOperands = {{"normal", 3.0L, 2.0L, 0}};
// m32: constants that m32 holds (0.99999999 and 1.00000001 round to 1 there).
const std::vector<ChainOperand> MultiplyM32Operands = {{"normal", 1.0L, 1 - 0x1p-24L, 0}};
const std::vector<ChainOperand> DivideM32Operands = {{"normal", 1.0L, 1 + 0x1p-23L, 0}};
// Integers: one added or taken (the value never reaches zero), -1 as
// multiplier and divisor (any other would run the value out of range).
const std::vector<ChainOperand> IntegerSumOperands = {{"normal", 0.1L, 1.0L, 0}};
const std::vector<ChainOperand> IntegerProductOperands = {{"minus1", 1.5L, -1.0L, 0}};

const char* const LoadThroughput = "load then FSTP ST(0), repeated; nothing subtracted";
const char* const StoreThroughput = "store of ST(0), kept, repeated";
const char* const PopStoreThroughput =
    "FLD ST(0) then the popping store, repeated; nothing subtracted";
const char* const ConstantThroughput = "pushed then FSTP ST(0), repeated; nothing subtracted";
// A value that every integer width holds, and constant 1 a whole number.
const std::vector<ChainOperand> LoadStoreOperands = {{"normal", 1234.5L, 1234.0L, 0}};

}  // namespace

// Per instruction, by the fields of ChainInstruction (a field left out is
// null, 0 or false; an operand of four values: name, start, constants).
//
// Adding a chain (FNOP was added by following this):
// 1. Chains.S: CHAIN LatencyX (and ThroughputX) with the link's text.
// 2. Here: an extern "C" line for each routine (above), and a row below.
// 3. tests/ChainTests.cpp: Link(), the value the chain leaves, where it is
//    not the value it started with; tests/audit.py: NAMED where the
//    routine's name does not say the instruction, NO_VALUE where it carries
//    no value (repeated), the streams a throughput form must keep.
// 4. latency/Rules.cpp: a round trip with its parts, a form with the form
//    doing the same work, or an instruction whose figure may be below one
//    cycle, with why.
// 5. data/published-latency.json: its published figures, with the source.
// 6. The manual page's list (doc/x87lab.1.scd) and the README's.
const std::vector<ChainInstruction>& ChainInstructions() {
  // clang-format off
  static const std::vector<ChainInstruction> Table = {
      {.Name = "fadd", .Latency = LatencyFadd, .Throughput = ThroughputFadd, .ThroughputPerLink = 8,
       .PrecisionAxis = true, .LatencyMethod = ArithmeticLatency, .ThroughputMethod = ArithmeticThroughput,
       .Operands = {
           {"normal", 1.0L, 0.1L, 0},
           {.Name = "denormal", .Start = Denormal16390, .Constant1 = Denormal16412, .Constant2 = 0,
            .ThroughputMethod = DenormalSumThroughput},
           {.Name = "streams6", .Start = 1.0L, .Constant1 = 0.1L, .Constant2 = 0,
            .Throughput = ThroughputFaddStreams6, .ThroughputMethod = FewerStreams, .ThroughputPerLink = 6,
            .OnRequest = true},
           {.Name = "streams7", .Start = 1.0L, .Constant1 = 0.1L, .Constant2 = 0,
            .Throughput = ThroughputFaddStreams7, .ThroughputMethod = FewerStreams, .ThroughputPerLink = 7,
            .OnRequest = true}}},
      {.Name = "fmul", .Latency = LatencyFmul, .Throughput = ThroughputFmul, .ThroughputPerLink = 8,
       .PrecisionAxis = true, .LatencyMethod = ArithmeticLatency, .ThroughputMethod = ArithmeticThroughput,
       .Operands = {
           {"normal", 1.0L, 0.99999999L, 0},
           {"one", 3.0L, 1.0L, 0},
           {"denormal", LargeDenormal, 0.99999999L, 0},
           {.Name = "streams6", .Start = 1.0L, .Constant1 = 0.99999999L, .Constant2 = 0,
            .Throughput = ThroughputFmulStreams6, .ThroughputMethod = FewerStreams, .ThroughputPerLink = 6,
            .OnRequest = true},
           {.Name = "streams7", .Start = 1.0L, .Constant1 = 0.99999999L, .Constant2 = 0,
            .Throughput = ThroughputFmulStreams7, .ThroughputMethod = FewerStreams, .ThroughputPerLink = 7,
            .OnRequest = true}}},
      {.Name = "fsub", .Latency = LatencyFsub, .Throughput = ThroughputFsub, .ThroughputPerLink = 8,
       .PrecisionAxis = true, .LatencyMethod = ArithmeticLatency, .ThroughputMethod = ArithmeticThroughput,
       .Operands = {
           {"normal", 1e6L, 0.1L, 0},
           {.Name = "denormal", .Start = Denormal16390, .Constant1 = Denormal16412, .Constant2 = 0,
            .ThroughputMethod = DenormalSumThroughput}}},
      {.Name = "fdiv", .Latency = LatencyFdiv, .Throughput = ThroughputFdiv, .ThroughputPerLink = 8,
       .PrecisionAxis = true, .LatencyMethod = ArithmeticLatency, .ThroughputMethod = ArithmeticThroughput,
       .Operands = {{"normal", 1.0L, 1.00000001L, 0}, {"one", 3.0L, 1.0L, 0},
                    {"denormal", LargeDenormal, 1.00000001L, 0}}},
      {.Name = "fdivr", .Latency = LatencyFdivr, .Throughput = ThroughputFdivr, .ThroughputPerLink = 8,
       .PrecisionAxis = true,
       .LatencyMethod = "dependent chain through ST(0) (constant / value, so values alternate), nothing subtracted",
       .ThroughputMethod = ArithmeticThroughput,
       .Operands = {
           {"normal", 3.0L, 2.0L, 0},
           // 1 / 1: the divisor is one on every link.
           {"one", 1.0L, 1.0L, 0},
           // Its dividend and result denormal, its divisor normal, as FDIV's:
           // the value copied under the constant, so that it is the dividend.
           {.Name = "denormal", .Start = LargeDenormal, .Constant1 = 1.00000001L, .Constant2 = 0,
            .Latency = LatencyFdivrDenormal,
            .LatencyMethod = "dependent chain: the value copied under the divisor (FLD, FXCH) so that FDIVR divides "
                             "it, nothing subtracted",
            .Throughput = ThroughputFdivrDenormal, .ThroughputMethod = CopyPairThroughput}}},
      {.Name = "fsubr", .Latency = LatencyFsubr, .Throughput = ThroughputFsubr, .ThroughputPerLink = 8,
       .PrecisionAxis = true,
       .LatencyMethod = "dependent chain through ST(0) (constant less value, so values alternate), nothing "
                        "subtracted",
       .ThroughputMethod = ArithmeticThroughput, .Operands = ReversedSubtractOperands},
      {.Name = "fsqrt", .Latency = LatencyFsqrt, .Throughput = ThroughputFsqrt, .ThroughputPerLink = 8,
       .Closing = &MultiplyClosing, .ClosingCount = 1, .PrecisionAxis = true,
       .LatencyMethod = "chain closed by FMUL ST,ST (squared back); 1 FMUL latency subtracted",
       .ThroughputMethod = SquaredBackThroughput,
       .Operands = {
           {"normal", 2.0L, 0, 0},
           {"one", 1.0L, 0, 0},
           {.Name = "denormal", .Start = Denormal16400, .Constant1 = Denormal16400, .Constant2 = 0,
            .Latency = LatencyFsqrtDenormal, .Closing = &DenormalBackClosing,
            .LatencyMethod = "chain closed by a store of the root and a reload of the denormal from an address that "
                             "holds the root's low bits; the closing's own chain subtracted",
            .Throughput = ThroughputFsqrtCopied, .ThroughputMethod = CopyThroughput}}},
      {.Name = "fsin", .Latency = LatencyFsin, .Throughput = ThroughputFsin, .ThroughputPerLink = 1,
       .Closing = &AddClosing, .ClosingCount = 2, .LatencyMethod = Closed2, .ThroughputMethod = CopyThroughput,
       .Operands = TrigonometricArguments},
      {.Name = "fcos", .Latency = LatencyFcos, .Throughput = ThroughputFcos, .ThroughputPerLink = 1,
       .Closing = &AddClosing, .ClosingCount = 2, .LatencyMethod = Closed2, .ThroughputMethod = CopyThroughput,
       .Operands = TrigonometricArguments},
      {.Name = "fsincos", .Latency = LatencyFsincos, .Throughput = ThroughputFsincos, .ThroughputPerLink = 1,
       .Closing = &AddClosing, .ClosingCount = 3, .LatencyMethod = Closed3, .ThroughputMethod = CopyThroughput,
       .Operands = TrigonometricArguments},
      {.Name = "fptan", .Latency = LatencyFptan, .Throughput = ThroughputFptan, .ThroughputPerLink = 1,
       .Closing = &AddClosing, .ClosingCount = 3, .LatencyMethod = Closed3, .ThroughputMethod = CopyThroughput,
       .Operands = TrigonometricArguments},
      {.Name = "fpatan", .Latency = LatencyFpatan, .Throughput = ThroughputFpatan, .ThroughputPerLink = 1,
       .Closing = &AddClosing, .ClosingCount = 2,
       .LatencyMethod = "dividend on the chain, closed by FSUB ST,ST and FADD; 2 FADD latencies subtracted",
       .ThroughputMethod = CopyPairThroughput,
       .Operands = {{"x0.1", 0.1L, 1.0L, 0.1L}, {"x1", 1.0L, 1.0L, 1.0L}, {"x10", 10.0L, 1.0L, 10.0L}}},
      {.Name = "f2xm1", .Latency = LatencyF2xm1, .Throughput = ThroughputF2xm1, .ThroughputPerLink = 1,
       .Closing = &AddClosing, .ClosingCount = 2, .LatencyMethod = Closed2, .ThroughputMethod = CopyThroughput,
       .Operands = {Argument("x0", 0), Argument("x0.1", 0.1L), Argument("x0.5", 0.5L), Argument("x-0.5", -0.5L)}},
      {.Name = "fyl2x", .Latency = LatencyFyl2x, .Throughput = ThroughputFyl2x, .ThroughputPerLink = 1,
       .Closing = &AddClosing, .ClosingCount = 2, .LatencyMethod = ArgumentClosed2,
       .ThroughputMethod = CopyPairThroughput,
       .Operands = {{"x0.1", 0.1L, 1.0L, 0.1L}, {"x1.0", 1.0L, 1.0L, 1.0L}, {"x1e300", 1e300L, 1.0L, 1e300L}}},
      {.Name = "fyl2xp1", .Latency = LatencyFyl2xp1, .Throughput = ThroughputFyl2xp1, .ThroughputPerLink = 1,
       .Closing = &AddClosing, .ClosingCount = 2, .LatencyMethod = ArgumentClosed2,
       .ThroughputMethod = CopyPairThroughput,
       .Operands = {{"x0.1", 0.1L, 1.0L, 0.1L}, {"x1e-10", 1e-10L, 1.0L, 1e-10L}}},
      {.Name = "fscale", .Latency = LatencyFscale, .Throughput = ThroughputFscale, .ThroughputPerLink = 1,
       .LatencyMethod = "dependent chain, scaled by 2^0 so the value stands", .ThroughputMethod = CopyPairThroughput,
       .Operands = {{"normal", 1.5L, 0, 0}}},
      {.Name = "frndint", .Latency = LatencyFrndint, .Throughput = ThroughputFrndint, .ThroughputPerLink = 1,
       .Closing = &AddClosing, .ClosingCount = 1,
       .LatencyMethod = "2.5 rounded, 0.5 added back; 1 FADD latency subtracted", .ThroughputMethod = CopyThroughput,
       .Operands = {{"normal", 2.5L, 0.5L, 0}}},
      {.Name = "fprem", .Latency = LatencyFprem, .Throughput = ThroughputFprem, .ThroughputPerLink = 1,
       .Closing = &AddClosing, .ClosingCount = 1,
       .LatencyMethod = "10.5 rem 3, 9 added back; 1 FADD latency subtracted", .ThroughputMethod = CopyPairThroughput,
       .Operands = {{"normal", 10.5L, 3.0L, 9.0L}}},
      {.Name = "fprem1", .Latency = LatencyFprem1, .Throughput = ThroughputFprem1, .ThroughputPerLink = 1,
       .Closing = &AddClosing, .ClosingCount = 1,
       .LatencyMethod = "10.5 rem 3 (IEEE), 12 added back; 1 FADD latency subtracted",
       .ThroughputMethod = CopyPairThroughput, .Operands = {{"normal", 10.5L, 3.0L, 12.0L}}},
      {.Name = "fxtract", .Latency = LatencyFxtract, .Throughput = ThroughputFxtract, .ThroughputPerLink = 1,
       .Closing = &AddClosing, .ClosingCount = 3, .LatencyMethod = Closed3, .ThroughputMethod = CopyThroughput,
       .Operands = {{"normal", 10.5L, 10.5L, 0}}},
      {.Name = "fabs", .Latency = LatencyFabs, .Throughput = ThroughputFabs, .ThroughputPerLink = 8,
       .LatencyMethod = "dependent chain", .ThroughputMethod = StreamsThroughput,
       .Operands = {{"normal", 1.5L, 0, 0}}},
      {.Name = "fchs", .Latency = LatencyFchs, .Throughput = ThroughputFchs, .ThroughputPerLink = 8,
       .LatencyMethod = "dependent chain", .ThroughputMethod = StreamsThroughput,
       .Operands = {{"normal", 1.5L, 0, 0}}},
      {.Name = "fxch", .Latency = LatencyFxch, .ThroughputPerLink = 1, .LatencyMethod = "FXCH ST(1) repeated",
       .ThroughputMethod = "", .Operands = {{"normal", 1.5L, 2.5L, 0}}},
      {.Name = "fldcw", .Latency = LatencyFldcw, .ThroughputPerLink = 1,
       .LatencyMethod = "FLDCW of the same word repeated", .ThroughputMethod = "",
       .Operands = {{"normal", 1.5L, 0, 0}}},
      {.Name = "fnstsw", .Latency = LatencyFnstsw, .ThroughputPerLink = 1, .LatencyMethod = "FNSTSW AX repeated",
       .ThroughputMethod = "", .Operands = {{"normal", 1.5L, 0, 0}}},
      {.Name = "fstp-fld-m32", .Latency = LatencyFstpFldM32, .Throughput = ThroughputFstpFldM32,
       .ThroughputPerLink = 8, .LatencyMethod = RoundTrip, .ThroughputMethod = RoundTripThroughput,
       .Operands = {{"normal", 1.5L, 0, 0}}},
      {.Name = "fstp-fld-m64", .Latency = LatencyFstpFldM64, .Throughput = ThroughputFstpFldM64,
       .ThroughputPerLink = 8, .LatencyMethod = RoundTrip, .ThroughputMethod = RoundTripThroughput,
       .Operands = {{"normal", 1.5L, 0, 0}}},
      {.Name = "fstp-fld-m80", .Latency = LatencyFstpFldM80, .Throughput = ThroughputFstpFldM80,
       .ThroughputPerLink = 8, .LatencyMethod = RoundTrip, .ThroughputMethod = RoundTripThroughput,
       .Operands = {{"normal", 0.1L, 0, 0}}},
      {.Name = "fst-fld-m32", .Latency = LatencyFstFldM32, .Throughput = ThroughputFstFldM32, .ThroughputPerLink = 8,
       .LatencyMethod = KeptRoundTrip, .ThroughputMethod = RoundTripThroughput, .Operands = {{"normal", 1.5L, 0, 0}}},
      {.Name = "fst-fld-m64", .Latency = LatencyFstFldM64, .Throughput = ThroughputFstFldM64, .ThroughputPerLink = 8,
       .LatencyMethod = KeptRoundTrip, .ThroughputMethod = RoundTripThroughput, .Operands = {{"normal", 1.5L, 0, 0}}},
      {.Name = "fistp-fild-m32", .Latency = LatencyFistpFildM32, .Throughput = ThroughputFistpFildM32,
       .ThroughputPerLink = 8, .LatencyMethod = RoundTrip, .ThroughputMethod = RoundTripThroughput,
       .Operands = {{"normal", 12345.0L, 0, 0}}},
      {.Name = "fistp-fild-m64", .Latency = LatencyFistpFildM64, .Throughput = ThroughputFistpFildM64,
       .ThroughputPerLink = 8, .LatencyMethod = RoundTrip, .ThroughputMethod = RoundTripThroughput,
       .Operands = {{"normal", 1e15L, 0, 0}}},
      {.Name = "fadd-m32", .Latency = LatencyFaddM32, .Throughput = ThroughputFaddM32, .ThroughputPerLink = 8,
       .LatencyMethod = FormLatency, .ThroughputMethod = FormThroughput, .Operands = AddOperands},
      {.Name = "fadd-m64", .Latency = LatencyFaddM64, .Throughput = ThroughputFadd, .ThroughputPerLink = 8,
       .LatencyMethod = FormLatency, .ThroughputMethod = FormThroughput, .Operands = AddOperands},
      {.Name = "fiadd-m16", .Latency = LatencyFiaddM16, .Throughput = ThroughputFiaddM16, .ThroughputPerLink = 8,
       .LatencyMethod = FormLatency, .ThroughputMethod = FormThroughput, .Operands = IntegerSumOperands},
      {.Name = "fiadd-m32", .Latency = LatencyFiaddM32, .Throughput = ThroughputFiaddM32, .ThroughputPerLink = 8,
       .LatencyMethod = FormLatency, .ThroughputMethod = FormThroughput, .Operands = IntegerSumOperands},
      {.Name = "faddp", .Latency = LatencyFaddp, .Throughput = ThroughputFaddp, .ThroughputPerLink = 7,
       .LatencyMethod = PopLatency, .ThroughputMethod = PopThroughput, .Operands = AddOperands},
      {.Name = "fsub-m32", .Latency = LatencyFsubM32, .Throughput = ThroughputFsubM32, .ThroughputPerLink = 8,
       .LatencyMethod = FormLatency, .ThroughputMethod = FormThroughput, .Operands = SubtractOperands},
      {.Name = "fsub-m64", .Latency = LatencyFsubM64, .Throughput = ThroughputFsub, .ThroughputPerLink = 8,
       .LatencyMethod = FormLatency, .ThroughputMethod = FormThroughput, .Operands = SubtractOperands},
      {.Name = "fisub-m16", .Latency = LatencyFisubM16, .Throughput = ThroughputFisubM16, .ThroughputPerLink = 8,
       .LatencyMethod = FormLatency, .ThroughputMethod = FormThroughput, .Operands = IntegerSumOperands},
      {.Name = "fisub-m32", .Latency = LatencyFisubM32, .Throughput = ThroughputFisubM32, .ThroughputPerLink = 8,
       .LatencyMethod = FormLatency, .ThroughputMethod = FormThroughput, .Operands = IntegerSumOperands},
      {.Name = "fsubp", .Latency = LatencyFsubp, .Throughput = ThroughputFsubp, .ThroughputPerLink = 7,
       .LatencyMethod = PopLatency, .ThroughputMethod = PopThroughput, .Operands = SubtractOperands},
      {.Name = "fsubr-m32", .Latency = LatencyFsubrM32, .Throughput = ThroughputFsubrM32, .ThroughputPerLink = 8,
       .LatencyMethod = ReversedFormLatency, .ThroughputMethod = FormThroughput,
       .Operands = ReversedSubtractOperands},
      {.Name = "fsubr-m64", .Latency = LatencyFsubrM64, .Throughput = ThroughputFsubr, .ThroughputPerLink = 8,
       .LatencyMethod = ReversedFormLatency, .ThroughputMethod = FormThroughput,
       .Operands = ReversedSubtractOperands},
      {.Name = "fisubr-m16", .Latency = LatencyFisubrM16, .Throughput = ThroughputFisubrM16, .ThroughputPerLink = 8,
       .LatencyMethod = ReversedFormLatency, .ThroughputMethod = FormThroughput, .Operands = IntegerSumOperands},
      {.Name = "fisubr-m32", .Latency = LatencyFisubrM32, .Throughput = ThroughputFisubrM32, .ThroughputPerLink = 8,
       .LatencyMethod = ReversedFormLatency, .ThroughputMethod = FormThroughput, .Operands = IntegerSumOperands},
      {.Name = "fsubrp", .Latency = LatencyFsubrp, .Throughput = ThroughputFsubrp, .ThroughputPerLink = 7,
       .LatencyMethod = PopLatency, .ThroughputMethod = PopThroughput, .Operands = ReversedSubtractOperands},
      {.Name = "fmul-m32", .Latency = LatencyFmulM32, .Throughput = ThroughputFmulM32, .ThroughputPerLink = 8,
       .LatencyMethod = FormLatency, .ThroughputMethod = FormThroughput, .Operands = MultiplyM32Operands},
      {.Name = "fmul-m64", .Latency = LatencyFmulM64, .Throughput = ThroughputFmul, .ThroughputPerLink = 8,
       .LatencyMethod = FormLatency, .ThroughputMethod = FormThroughput, .Operands = MultiplyOperands},
      {.Name = "fimul-m16", .Latency = LatencyFimulM16, .Throughput = ThroughputFimulM16, .ThroughputPerLink = 8,
       .LatencyMethod = FormLatency, .ThroughputMethod = FormThroughput, .Operands = IntegerProductOperands},
      {.Name = "fimul-m32", .Latency = LatencyFimulM32, .Throughput = ThroughputFimulM32, .ThroughputPerLink = 8,
       .LatencyMethod = FormLatency, .ThroughputMethod = FormThroughput, .Operands = IntegerProductOperands},
      {.Name = "fmulp", .Latency = LatencyFmulp, .Throughput = ThroughputFmulp, .ThroughputPerLink = 7,
       .LatencyMethod = PopLatency, .ThroughputMethod = PopThroughput, .Operands = MultiplyOperands},
      {.Name = "fdiv-m32", .Latency = LatencyFdivM32, .Throughput = ThroughputFdivM32, .ThroughputPerLink = 8,
       .LatencyMethod = FormLatency, .ThroughputMethod = FormThroughput, .Operands = DivideM32Operands},
      {.Name = "fdiv-m64", .Latency = LatencyFdivM64, .Throughput = ThroughputFdiv, .ThroughputPerLink = 8,
       .LatencyMethod = FormLatency, .ThroughputMethod = FormThroughput, .Operands = DivideOperands},
      {.Name = "fidiv-m16", .Latency = LatencyFidivM16, .Throughput = ThroughputFidivM16, .ThroughputPerLink = 8,
       .LatencyMethod = FormLatency, .ThroughputMethod = FormThroughput, .Operands = IntegerProductOperands},
      {.Name = "fidiv-m32", .Latency = LatencyFidivM32, .Throughput = ThroughputFidivM32, .ThroughputPerLink = 8,
       .LatencyMethod = FormLatency, .ThroughputMethod = FormThroughput, .Operands = IntegerProductOperands},
      {.Name = "fdivp", .Latency = LatencyFdivp, .Throughput = ThroughputFdivp, .ThroughputPerLink = 7,
       .LatencyMethod = PopLatency, .ThroughputMethod = PopThroughput, .Operands = DivideOperands},
      {.Name = "fdivr-m32", .Latency = LatencyFdivrM32, .Throughput = ThroughputFdivrM32, .ThroughputPerLink = 8,
       .LatencyMethod = ReversedFormLatency, .ThroughputMethod = FormThroughput, .Operands = ReversedDivideOperands},
      {.Name = "fdivr-m64", .Latency = LatencyFdivrM64, .Throughput = ThroughputFdivr, .ThroughputPerLink = 8,
       .LatencyMethod = ReversedFormLatency, .ThroughputMethod = FormThroughput, .Operands = ReversedDivideOperands},
      {.Name = "fidivr-m16", .Latency = LatencyFidivrM16, .Throughput = ThroughputFidivrM16, .ThroughputPerLink = 8,
       .LatencyMethod = ReversedFormLatency, .ThroughputMethod = FormThroughput, .Operands = ReversedDivideOperands},
      {.Name = "fidivr-m32", .Latency = LatencyFidivrM32, .Throughput = ThroughputFidivrM32, .ThroughputPerLink = 8,
       .LatencyMethod = ReversedFormLatency, .ThroughputMethod = FormThroughput, .Operands = ReversedDivideOperands},
      {.Name = "fdivrp", .Latency = LatencyFdivrp, .Throughput = ThroughputFdivrp, .ThroughputPerLink = 7,
       .LatencyMethod = PopLatency, .ThroughputMethod = PopThroughput, .Operands = ReversedDivideOperands},
      {.Name = "fbstp-fbld", .Latency = LatencyFbstpFbld, .Throughput = ThroughputFbstpFbld, .ThroughputPerLink = 8,
       .LatencyMethod = RoundTrip, .ThroughputMethod = RoundTripThroughput,
       .Operands = {{"normal", 123456789.0L, 0, 0}}},
      {.Name = "fistp-fild-m16", .Latency = LatencyFistpFildM16, .Throughput = ThroughputFistpFildM16,
       .ThroughputPerLink = 8, .LatencyMethod = RoundTrip, .ThroughputMethod = RoundTripThroughput,
       .Operands = {{"normal", 1234.0L, 0, 0}}},
      {.Name = "fisttp-fild-m16", .Latency = LatencyFisttpFildM16, .Throughput = ThroughputFisttpFildM16,
       .ThroughputPerLink = 8, .LatencyMethod = RoundTrip, .ThroughputMethod = RoundTripThroughput,
       .Operands = {{"normal", 1234.0L, 0, 0}}, .Needs = "sse3"},
      {.Name = "fisttp-fild-m32", .Latency = LatencyFisttpFildM32, .Throughput = ThroughputFisttpFildM32,
       .ThroughputPerLink = 8, .LatencyMethod = RoundTrip, .ThroughputMethod = RoundTripThroughput,
       .Operands = {{"normal", 12345.0L, 0, 0}}, .Needs = "sse3"},
      {.Name = "fisttp-fild-m64", .Latency = LatencyFisttpFildM64, .Throughput = ThroughputFisttpFildM64,
       .ThroughputPerLink = 8, .LatencyMethod = RoundTrip, .ThroughputMethod = RoundTripThroughput,
       .Operands = {{"normal", 1e15L, 0, 0}}, .Needs = "sse3"},
      {.Name = "fld-m32", .Throughput = ThroughputFldM32, .ThroughputPerLink = 1, .LatencyMethod = "",
       .ThroughputMethod = LoadThroughput, .Operands = LoadStoreOperands},
      {.Name = "fld-m64", .Throughput = ThroughputFldM64, .ThroughputPerLink = 1, .LatencyMethod = "",
       .ThroughputMethod = LoadThroughput, .Operands = LoadStoreOperands},
      {.Name = "fld-m80", .Throughput = ThroughputFldM80, .ThroughputPerLink = 1, .LatencyMethod = "",
       .ThroughputMethod = LoadThroughput, .Operands = LoadStoreOperands},
      {.Name = "fild-m16", .Throughput = ThroughputFildM16, .ThroughputPerLink = 1, .LatencyMethod = "",
       .ThroughputMethod = LoadThroughput, .Operands = LoadStoreOperands},
      {.Name = "fild-m32", .Throughput = ThroughputFildM32, .ThroughputPerLink = 1, .LatencyMethod = "",
       .ThroughputMethod = LoadThroughput, .Operands = LoadStoreOperands},
      {.Name = "fild-m64", .Throughput = ThroughputFildM64, .ThroughputPerLink = 1, .LatencyMethod = "",
       .ThroughputMethod = LoadThroughput, .Operands = LoadStoreOperands},
      {.Name = "fst-m32", .Throughput = ThroughputFstM32, .ThroughputPerLink = 1, .LatencyMethod = "",
       .ThroughputMethod = StoreThroughput, .Operands = LoadStoreOperands},
      {.Name = "fst-m64", .Throughput = ThroughputFstM64, .ThroughputPerLink = 1, .LatencyMethod = "",
       .ThroughputMethod = StoreThroughput, .Operands = LoadStoreOperands},
      {.Name = "fstp-m32", .Throughput = ThroughputFstpM32, .ThroughputPerLink = 1, .LatencyMethod = "",
       .ThroughputMethod = PopStoreThroughput, .Operands = LoadStoreOperands},
      {.Name = "fstp-m64", .Throughput = ThroughputFstpM64, .ThroughputPerLink = 1, .LatencyMethod = "",
       .ThroughputMethod = PopStoreThroughput, .Operands = LoadStoreOperands},
      {.Name = "fstp-m80", .Throughput = ThroughputFstpM80, .ThroughputPerLink = 1, .LatencyMethod = "",
       .ThroughputMethod = PopStoreThroughput, .Operands = LoadStoreOperands},
      {.Name = "fist-m16", .Throughput = ThroughputFistM16, .ThroughputPerLink = 1, .LatencyMethod = "",
       .ThroughputMethod = StoreThroughput, .Operands = LoadStoreOperands},
      {.Name = "fist-m32", .Throughput = ThroughputFistM32, .ThroughputPerLink = 1, .LatencyMethod = "",
       .ThroughputMethod = StoreThroughput, .Operands = LoadStoreOperands},
      {.Name = "fistp-m16", .Throughput = ThroughputFistpM16, .ThroughputPerLink = 1, .LatencyMethod = "",
       .ThroughputMethod = PopStoreThroughput, .Operands = LoadStoreOperands},
      {.Name = "fistp-m32", .Throughput = ThroughputFistpM32, .ThroughputPerLink = 1, .LatencyMethod = "",
       .ThroughputMethod = PopStoreThroughput, .Operands = LoadStoreOperands},
      {.Name = "fistp-m64", .Throughput = ThroughputFistpM64, .ThroughputPerLink = 1, .LatencyMethod = "",
       .ThroughputMethod = PopStoreThroughput, .Operands = LoadStoreOperands},
      {.Name = "fisttp-m16", .Throughput = ThroughputFisttpM16, .ThroughputPerLink = 1, .LatencyMethod = "",
       .ThroughputMethod = PopStoreThroughput, .Operands = LoadStoreOperands, .Needs = "sse3"},
      {.Name = "fisttp-m32", .Throughput = ThroughputFisttpM32, .ThroughputPerLink = 1, .LatencyMethod = "",
       .ThroughputMethod = PopStoreThroughput, .Operands = LoadStoreOperands, .Needs = "sse3"},
      {.Name = "fisttp-m64", .Throughput = ThroughputFisttpM64, .ThroughputPerLink = 1, .LatencyMethod = "",
       .ThroughputMethod = PopStoreThroughput, .Operands = LoadStoreOperands, .Needs = "sse3"},
      {.Name = "fld1", .Throughput = ThroughputFld1, .ThroughputPerLink = 1, .LatencyMethod = "",
       .ThroughputMethod = ConstantThroughput, .Operands = LoadStoreOperands},
      {.Name = "fldz", .Throughput = ThroughputFldz, .ThroughputPerLink = 1, .LatencyMethod = "",
       .ThroughputMethod = ConstantThroughput, .Operands = LoadStoreOperands},
      {.Name = "fldpi", .Throughput = ThroughputFldpi, .ThroughputPerLink = 1, .LatencyMethod = "",
       .ThroughputMethod = ConstantThroughput, .Operands = LoadStoreOperands},
      {.Name = "fldl2t", .Throughput = ThroughputFldl2t, .ThroughputPerLink = 1, .LatencyMethod = "",
       .ThroughputMethod = ConstantThroughput, .Operands = LoadStoreOperands},
      {.Name = "fldl2e", .Throughput = ThroughputFldl2e, .ThroughputPerLink = 1, .LatencyMethod = "",
       .ThroughputMethod = ConstantThroughput, .Operands = LoadStoreOperands},
      {.Name = "fldlg2", .Throughput = ThroughputFldlg2, .ThroughputPerLink = 1, .LatencyMethod = "",
       .ThroughputMethod = ConstantThroughput, .Operands = LoadStoreOperands},
      {.Name = "fldln2", .Throughput = ThroughputFldln2, .ThroughputPerLink = 1, .LatencyMethod = "",
       .ThroughputMethod = ConstantThroughput, .Operands = LoadStoreOperands},
      {.Name = "ftst", .Latency = LatencyFtst, .ThroughputPerLink = 1, .LatencyMethod = "FTST repeated",
       .ThroughputMethod = "", .Operands = {{"normal", 1.5L, 0, 0}}},
      {.Name = "fxam", .Latency = LatencyFxam, .ThroughputPerLink = 1, .LatencyMethod = "FXAM repeated",
       .ThroughputMethod = "", .Operands = {{"normal", 1.5L, 0, 0}}},
      {.Name = "fcomi", .Latency = LatencyFcomi, .ThroughputPerLink = 1,
       .LatencyMethod = "FCOMI ST(0),ST(1) repeated", .ThroughputMethod = "", .Operands = {{"normal", 1.5L, 0, 0}},
       .Needs = "cmov"},
      {.Name = "fucomi", .Latency = LatencyFucomi, .ThroughputPerLink = 1,
       .LatencyMethod = "FUCOMI ST(0),ST(1) repeated", .ThroughputMethod = "", .Operands = {{"normal", 1.5L, 0, 0}},
       .Needs = "cmov"},
      {.Name = "fcom-fnstsw-sahf", .Latency = LatencyFcomFnstswSahf, .ThroughputPerLink = 1,
       .LatencyMethod = "FCOM ST(1), FNSTSW AX and SAHF repeated (the flags as FCOMI sets them)",
       .ThroughputMethod = "", .Operands = {{"normal", 1.5L, 0, 0}}, .Needs = "lahf"},
      {.Name = "fincstp", .Latency = LatencyFincstp, .ThroughputPerLink = 1, .LatencyMethod = "FINCSTP repeated",
       .ThroughputMethod = "", .Operands = {{"normal", 1.5L, 0, 0}}},
      {.Name = "fdecstp", .Latency = LatencyFdecstp, .ThroughputPerLink = 1, .LatencyMethod = "FDECSTP repeated",
       .ThroughputMethod = "", .Operands = {{"normal", 1.5L, 0, 0}}},
      {.Name = "ffree", .Latency = LatencyFfree, .ThroughputPerLink = 1,
       .LatencyMethod = "FFREE ST(7) (an empty register) repeated", .ThroughputMethod = "",
       .Operands = {{"normal", 1.5L, 0, 0}}},
      {.Name = "fnclex", .Latency = LatencyFnclex, .ThroughputPerLink = 1, .LatencyMethod = "FNCLEX repeated",
       .ThroughputMethod = "", .Operands = {{"normal", 1.5L, 0, 0}}},
      {.Name = "fwait", .Latency = LatencyFwait, .ThroughputPerLink = 1,
       .LatencyMethod = "FWAIT repeated, no exception pending", .ThroughputMethod = "",
       .Operands = {{"normal", 1.5L, 0, 0}}},
      {.Name = "fnop", .Latency = LatencyFnop, .ThroughputPerLink = 1, .LatencyMethod = "FNOP repeated",
       .ThroughputMethod = "", .Operands = {{"normal", 1.5L, 0, 0}}},
      {.Name = "fninit", .Latency = LatencyFninit, .ThroughputPerLink = 1,
       .LatencyMethod = "FNINIT repeated, on an empty stack", .ThroughputMethod = "",
       .Operands = {{"normal", 1.5L, 0, 0}}},
      {.Name = "fnstenv-fldenv", .Latency = LatencyFnstenvFldenv, .ThroughputPerLink = 1,
       .LatencyMethod = "FNSTENV and FLDENV of the environment it stored, repeated", .ThroughputMethod = "",
       .Operands = {{"normal", 1.5L, 0, 0}}},
      {.Name = "fnsave-frstor", .Latency = LatencyFnsaveFrstor, .ThroughputPerLink = 1,
       .LatencyMethod = "FNSAVE and FRSTOR of the state it saved (four registers in use), repeated",
       .ThroughputMethod = "", .Operands = {{"normal", 1.5L, 0, 0}}},
      {.Name = "fxsave-fxrstor", .Latency = LatencyFxsaveFxrstor, .ThroughputPerLink = 1,
       .LatencyMethod = "FXSAVE and FXRSTOR of the state it saved (four registers in use), repeated",
       .ThroughputMethod = "", .Operands = {{"normal", 1.5L, 0, 0}}, .Needs = "fxsr"},
      {.Name = "fcmove", .Latency = LatencyFcmove, .Throughput = ThroughputFcmove, .ThroughputPerLink = 1,
       .LatencyMethod = "dependent chain through ST(0), flags set by TEST so that it never moves",
       .ThroughputMethod = CopyThroughput, .Operands = {{"normal", 1.5L, 1.5L, 0}}, .Needs = "cmov"},
      {.Name = "fcmovne", .Latency = LatencyFcmovne, .Throughput = ThroughputFcmovne, .ThroughputPerLink = 1,
       .LatencyMethod = MovesOn("TEST"), .ThroughputMethod = FlagsCopyThroughput,
       .Operands = {{"normal", 1.5L, 1.5L, 0}}, .Needs = "cmov"},
      {.Name = "fcmovb", .Latency = LatencyFcmovb, .Throughput = ThroughputFcmovb, .ThroughputPerLink = 1,
       .LatencyMethod = MovesOn("STC (CF=1)"), .ThroughputMethod = FlagsCopyThroughput,
       .Operands = {{"normal", 1.5L, 1.5L, 0}}, .Needs = "cmov"},
      {.Name = "fcmovbe", .Latency = LatencyFcmovbe, .Throughput = ThroughputFcmovbe, .ThroughputPerLink = 1,
       .LatencyMethod = MovesOn("STC (CF=1)"), .ThroughputMethod = FlagsCopyThroughput,
       .Operands = {{"normal", 1.5L, 1.5L, 0}}, .Needs = "cmov"},
      {.Name = "fcmovu", .Latency = LatencyFcmovu, .Throughput = ThroughputFcmovu, .ThroughputPerLink = 1,
       .LatencyMethod = MovesOn("CMP ECX,ECX (PF=1)"), .ThroughputMethod = FlagsCopyThroughput,
       .Operands = {{"normal", 1.5L, 1.5L, 0}}, .Needs = "cmov"},
      {.Name = "fcmovnb", .Latency = LatencyFcmovnb, .Throughput = ThroughputFcmovnb, .ThroughputPerLink = 1,
       .LatencyMethod = MovesOn("CLC (CF=0)"), .ThroughputMethod = FlagsCopyThroughput,
       .Operands = {{"normal", 1.5L, 1.5L, 0}}, .Needs = "cmov"},
      {.Name = "fcmovnbe", .Latency = LatencyFcmovnbe, .Throughput = ThroughputFcmovnbe, .ThroughputPerLink = 1,
       .LatencyMethod = MovesOn("TEST of the pass count (CF=0, ZF=0)"), .ThroughputMethod = FlagsCopyThroughput,
       .Operands = {{"normal", 1.5L, 1.5L, 0}}, .Needs = "cmov"},
      {.Name = "fcmovnu", .Latency = LatencyFcmovnu, .Throughput = ThroughputFcmovnu, .ThroughputPerLink = 1,
       .LatencyMethod = MovesOn("XOR EAX,EAX and INC EAX (PF=0)"), .ThroughputMethod = FlagsCopyThroughput,
       .Operands = {{"normal", 1.5L, 1.5L, 0}}, .Needs = "cmov"},
      {.Name = "fcomi-fcmove", .Latency = LatencyFcomiFcmove, .ThroughputPerLink = 1,
       .LatencyMethod = "dependent chain: FCOMI ST(0),ST(1) sets the flags from the value (equal to constant 1), "
                        "FCMOVE moves constant 1 on them; the pair's latency, FCOMI to the flags and FCMOVE from "
                        "them, nothing subtracted",
       .ThroughputMethod = "", .Operands = {{"normal", 1.5L, 1.5L, 0}}, .Needs = "cmov"},
      {.Name = "fucomi-fcmove", .Latency = LatencyFucomiFcmove, .ThroughputPerLink = 1,
       .LatencyMethod = "dependent chain: FUCOMI ST(0),ST(1) sets the flags from the value (equal to constant 1), "
                        "FCMOVE moves constant 1 on them; the pair's latency, FUCOMI to the flags and FCMOVE from "
                        "them, nothing subtracted",
       .ThroughputMethod = "", .Operands = {{"normal", 1.5L, 1.5L, 0}}, .Needs = "cmov"},
      {.Name = "fcom-fnstsw-sahf-fcmove", .Latency = LatencyFcomFnstswSahfFcmove, .ThroughputPerLink = 1,
       .LatencyMethod = "dependent chain: FCOM ST(1), FNSTSW AX and SAHF carry the comparison of the value with "
                        "constant 1 (equal) to the flags, FCMOVE moves constant 1 on them; the four's latency, "
                        "nothing subtracted",
       .ThroughputMethod = "", .Operands = {{"normal", 1.5L, 1.5L, 0}}, .Needs = "cmov lahf"},
      {.Name = "fcomi-jne", .Latency = LatencyFcomiJne, .ThroughputPerLink = 1,
       .LatencyMethod = "FCOMI ST(0),ST(1) and a JNE on its flags, never taken (equal values; either way to the "
                        "next instruction), repeated; nothing subtracted (fcomi: FCOMI alone)",
       .ThroughputMethod = "", .Operands = {{"normal", 1.5L, 1.5L, 0}}, .Needs = "cmov"},
      {.Name = "fcom-fnstsw-sahf-jne", .Latency = LatencyFcomFnstswSahfJne, .ThroughputPerLink = 1,
       .LatencyMethod = "FCOM ST(1), FNSTSW AX, SAHF and a JNE on the flags, never taken (equal values; either way "
                        "to the next instruction), repeated; nothing subtracted (fcom-fnstsw-sahf: the three alone)",
       .ThroughputMethod = "", .Operands = {{"normal", 1.5L, 1.5L, 0}}, .Needs = "lahf"},
      {.Name = "fadd-sti", .Latency = LatencyFaddSti, .Throughput = ThroughputFaddSti, .ThroughputPerLink = 7,
       .LatencyMethod = UnderLatency, .ThroughputMethod = UnderThroughput, .Operands = AddOperands},
      {.Name = "fsub-sti", .Latency = LatencyFsubSti, .Throughput = ThroughputFsubSti, .ThroughputPerLink = 7,
       .LatencyMethod = UnderLatency, .ThroughputMethod = UnderThroughput, .Operands = SubtractOperands},
      {.Name = "fsubr-sti", .Latency = LatencyFsubrSti, .Throughput = ThroughputFsubrSti, .ThroughputPerLink = 7,
       .LatencyMethod = UnderLatency, .ThroughputMethod = UnderThroughput, .Operands = ReversedSubtractOperands},
      {.Name = "fmul-sti", .Latency = LatencyFmulSti, .Throughput = ThroughputFmulSti, .ThroughputPerLink = 7,
       .LatencyMethod = UnderLatency, .ThroughputMethod = UnderThroughput, .Operands = MultiplyOperands},
      {.Name = "fdiv-sti", .Latency = LatencyFdivSti, .Throughput = ThroughputFdivSti, .ThroughputPerLink = 7,
       .LatencyMethod = UnderLatency, .ThroughputMethod = UnderThroughput, .Operands = DivideOperands},
      {.Name = "fdivr-sti", .Latency = LatencyFdivrSti, .Throughput = ThroughputFdivrSti, .ThroughputPerLink = 7,
       .LatencyMethod = UnderLatency, .ThroughputMethod = UnderThroughput, .Operands = ReversedDivideOperands},
  };
  // clang-format on
  return Table;
}

// Each feature: its CPUID leaf, register (ECX or EDX) and bit.
struct CpuidFeature {
  const char* Name;
  uint32_t Leaf;
  bool Edx;
  int Bit;
};
const CpuidFeature Features[] = {{"sse3", 1, false, 0},
                                 {"cmov", 1, true, 15},
                                 {"fxsr", 1, true, 24},
                                 {"lahf", 0x80000001, false, 0}};

static bool FeatureShown(const std::string& Name) {
#if !defined(__x86_64__)
  // Only in 64-bit mode may SAHF be missing.
  if (Name == "lahf") return true;
#endif
  for (const CpuidFeature& Feature : Features) {
    if (Name != Feature.Name) continue;
    uint32_t Highest = Cpuid(Feature.Leaf & 0x80000000).Eax;
    if (Highest < Feature.Leaf) return false;
    CpuidResult Found = Cpuid(Feature.Leaf);
    return ((Feature.Edx ? Found.Edx : Found.Ecx) >> Feature.Bit & 1) != 0;
  }
  return false;
}

bool ChainRunsHere(const ChainInstruction& Instruction) {
  std::istringstream Needs(Instruction.Needs ? Instruction.Needs : "");
  for (std::string Name; Needs >> Name;)
    if (!FeatureShown(Name)) return false;
  return true;
}

uint16_t ChainControlWordFor(int Precision) {
  return WithPrecision(LabControlWord, Precision == 24   ? OperandSingle
                                       : Precision == 53 ? OperandDouble
                                                         : OperandExtended);
}

static void StoreExtended(ChainBlock& Block, int Offset, long double Value) {
  memcpy(Block.Bytes + Offset, &Value, 10);
}

long double ChainValue(const ChainBlock& Block, int Offset) {
  long double Value = 0;
  memcpy(&Value, Block.Bytes + Offset, 10);
  return Value;
}

void PrepareChain(ChainBlock& Block, const ChainOperand& Operand, uint16_t ControlWord) {
  memset(Block.Bytes, 0, sizeof Block.Bytes);
  StoreExtended(Block, ChainStart, Operand.Start);
  StoreExtended(Block, ChainConstant1, Operand.Constant1);
  StoreExtended(Block, ChainConstant2, Operand.Constant2);
  double Rounded = static_cast<double>(Operand.Constant1);
  memcpy(Block.Bytes + ChainConstant1M64, &Rounded, 8);
  float Single = static_cast<float>(Operand.Constant1);
  memcpy(Block.Bytes + ChainConstant1M32, &Single, 4);
  // The integer forms' operands are whole numbers; the others' constant 1
  // need not be, nor be in range (zero then).
  bool Whole = std::fabs(Operand.Constant1) < 32768;
  int32_t Integer = Whole ? static_cast<int32_t>(Operand.Constant1) : 0;
  int16_t Short = static_cast<int16_t>(Integer);
  memcpy(Block.Bytes + ChainConstant1M32Int, &Integer, 4);
  memcpy(Block.Bytes + ChainConstant1M16Int, &Short, 2);
  int64_t Long = Integer;
  memcpy(Block.Bytes + ChainConstant1M64Int, &Long, 8);
  memcpy(Block.Bytes + ChainControlWord, &ControlWord, 2);
}

int64_t RunChain(ChainRoutine Routine, ChainBlock& Block, uint32_t Passes, uint16_t ControlWord) {
  SetControlWord(ControlWord);
  Routine(Block.Bytes, Passes);
  SetControlWord(LabControlWord);
  return ProfilerTicks();
}

static const char* Kind(long double Value) {
  switch (std::fpclassify(Value)) {
    case FP_ZERO: return "zero";
    case FP_SUBNORMAL: return "a denormal";
    case FP_NORMAL: return "normal";
    case FP_INFINITE: return "an infinity";
    default: return "a NaN";
  }
}

std::string ChainDrift(long double Start, long double Result) {
  if (std::string(Kind(Start)) == Kind(Result)) return "";
  return std::string("the chain's value went from ") + Kind(Start) + " to " + Kind(Result);
}

ChainRoutine LatencyRoutine(const ChainInstruction& Instruction, const ChainOperand& Operand) {
  return Operand.Latency ? Operand.Latency : Instruction.Latency;
}

const ChainClosing* LatencyClosing(const ChainInstruction& Instruction,
                                   const ChainOperand& Operand) {
  return Operand.Closing ? Operand.Closing : Instruction.Closing;
}

ChainRoutine ThroughputRoutine(const ChainInstruction& Instruction, const ChainOperand& Operand) {
  return Operand.Throughput ? Operand.Throughput : Instruction.Throughput;
}

int ThroughputPerLink(const ChainInstruction& Instruction, const ChainOperand& Operand) {
  return Operand.Throughput ? Operand.ThroughputPerLink : Instruction.ThroughputPerLink;
}

const char* ThroughputMethod(const ChainInstruction& Instruction, const ChainOperand& Operand) {
  return Operand.ThroughputMethod ? Operand.ThroughputMethod : Instruction.ThroughputMethod;
}

const ChainClosing* ThroughputClosing(const ChainInstruction& Instruction,
                                      const ChainOperand& Operand) {
  const char* Method = ThroughputMethod(Instruction, Operand);
  if (Method == CopyThroughput || Method == FlagsCopyThroughput) return &CopyClosing;
  if (Method == CopyPairThroughput) return &CopyPairClosing;
  return nullptr;
}

const char* LatencyMethod(const ChainInstruction& Instruction, const ChainOperand& Operand) {
  return Operand.LatencyMethod ? Operand.LatencyMethod : Instruction.LatencyMethod;
}

ChainMeasurement MeasureChain(ChainRoutine Routine, const ChainOperand& Operand,
                              uint16_t ControlWord, const EstimatorRule& Rule) {
  // Long beside the timer's jitter, short beside the scheduler's tick, so
  // that most runs go undisturbed: about half a million ticks at N.
  constexpr int64_t Enough = 500'000;
  ChainMeasurement Result;
  ChainBlock Block;
  auto Run = [&](uint32_t Passes) {
    PrepareChain(Block, Operand, ControlWord);
    int64_t Ticks = RunChain(Routine, Block, Passes, ControlWord);
    std::string Found = ChainDrift(Operand.Start, ChainValue(Block, ChainResult));
    if (!Found.empty()) Result.Drift = Found;
    return Ticks;
  };
  // The faster of two runs at each length: one disturbed run would stop
  // the growth too soon.
  uint32_t Passes = 4;
  while (std::min(Run(Passes), Run(Passes)) < Enough && Passes < (1u << 24)) Passes *= 2;
  Result.Passes = Passes;
  std::vector<Estimate> Found =
      EstimateSideBySide({{Run, Passes, double(ChainLinks)}, CalibrationSeries()}, Rule);
  Result.PerLink = Found[0];
  Result.Beside = CalibrationFrom(Found[1]);
  return Result;
}
