// x87lab latency: what each x87 instruction costs, by precision control and
// operand.
#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "lab/Calibration.h"
#include "lab/Commands.h"
#include "lab/Output.h"
#include "lab/Statistics.h"
#include "lab/latency/Figures.h"
#include "lab/latency/Latency.h"

namespace {

// A calibration further than this from the run's others is taken again
// (here the undisturbed ones agree within 0.1 %, disturbed ones read up to
// 3 % low).
constexpr double CalibrationTolerance = 0.005;
// Rounds of the whole table, and how near another round must come to the
// chosen one for the figure to count as settled.
constexpr int Rounds = 3, ExtraRounds = 2;
constexpr double RoundAgreement = 0.01;
// A closing further than this from the run's others of its kind, likewise.
constexpr double ClosingTolerance = 0.05;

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

// A chain measured with its calibration beside it, measured again while
// that calibration is far from the run's others: a calibration disturbed
// for its whole window (another program on the core's twin) still
// settles, low. Three alike and far from the rest: the clock itself moved,
// and the one beside the chain is the one to convert it. Otherwise the
// attempt nearest the run's others is kept, and flagged where it is still
// far. Each calibration kept joins the run's.
ChainMeasurement MeasureBeside(ChainRoutine Routine, const ChainOperand& Operand, uint16_t Word,
                               const EstimatorRule& Rule, std::vector<double>* Calibrations) {
  std::vector<ChainMeasurement> Attempts;
  for (int Attempt = 0; Attempt < 3; Attempt++) {
    Attempts.push_back(MeasureChain(Routine, Operand, Word, Rule));
    if (PlausibleBeside(Attempts.back().Beside.CyclesPerTick, *Calibrations, CalibrationTolerance))
      break;
  }
  ChainMeasurement Found = Attempts.back();
  if (Attempts.size() == 3) {
    std::vector<double> Seen;
    for (const ChainMeasurement& Attempt : Attempts) Seen.push_back(Attempt.Beside.CyclesPerTick);
    bool Alike = true;
    for (double Value : Seen) Alike = Alike && PlausibleBeside(Value, Seen, CalibrationTolerance);
    if (!Alike) {
      double Median = Summarise(*Calibrations).Median;
      for (const ChainMeasurement& Attempt : Attempts)
        if (std::fabs(Attempt.Beside.CyclesPerTick - Median) <
            std::fabs(Found.Beside.CyclesPerTick - Median))
          Found = Attempt;
      Found.Beside.Settled =
          Found.Beside.Settled &&
          PlausibleBeside(Found.Beside.CyclesPerTick, *Calibrations, CalibrationTolerance);
    }
  }
  if (Found.Beside.CyclesPerTick > 0) Calibrations->push_back(Found.Beside.CyclesPerTick);
  return Found;
}

std::string Shown(const Figure& Figure, bool Cycles) {
  if (!Figure.Measured) return "-";
  if (!Figure.Error.empty()) return "error";
  return Fixed(Cycles ? Figure.Value.Cycles : Figure.Value.Ticks, 2) +
         (Figure.Value.Settled ? " " : "*");
}

nlohmann::ordered_json JsonEntry(const Figure& Figure, int Index, double TscMhz) {
  double Nanoseconds = TscMhz > 0 ? Figure.Value.Ticks * 1000 / TscMhz : 0;
  nlohmann::ordered_json Entry = {{"name", Figure.Name},
                                  {"family_index", Index},
                                  {"per_family_instance_index", 0},
                                  {"run_name", Figure.Name},
                                  {"run_type", "iteration"},
                                  {"repetitions", 1},
                                  {"repetition_index", 0},
                                  {"threads", 1},
                                  {"iterations", Figure.Instructions},
                                  {"real_time", Nanoseconds},
                                  {"cpu_time", Nanoseconds},
                                  {"time_unit", "ns"},
                                  {"ticks", Figure.Value.Ticks},
                                  {"cycles", Figure.Value.Cycles},
                                  {"label", Figure.Label},
                                  {"settled", Figure.Value.Settled},
                                  {"tries", Figure.Parts.PerLink.Tries},
                                  {"rejected_tries", Figure.Parts.PerLink.Rejected},
                                  {"cycles_per_tick", Figure.Parts.CyclesPerTick}};
  Entry["round_cycles"] = Figure.RoundCycles;
  if (!Figure.Parts.Closings.empty()) Entry["closing_cycles"] = Figure.Value.ClosingCycles;
  if (!Figure.Value.Settled) Entry["unsettled"] = Figure.Value.Unsettled;
  return Entry;
}

// One round of an item: its figures, their closings and the calibrations
// beside them.
Item MeasureItem(Item Next, const EstimatorRule& Rule, std::vector<double>* Calibrations,
                 std::map<std::string, std::vector<double>>* ClosingsSeen) {
  uint16_t Word = ChainControlWordFor(Next.Precision);
  const ChainInstruction& Instruction = *Next.Instruction;
  const ChainOperand& Operand = *Next.Operand;

  bool ClosingPlausible = true;
  if (Next.Latency.Wanted) {
    ChainMeasurement Latency =
        MeasureBeside(LatencyRoutine(Instruction, Operand), Operand, Word, Rule, Calibrations);
    Next.Latency.Measured = true;
    Next.Latency.Error = Latency.Drift;
    Next.Latency.Parts.PerLink = Latency.PerLink;
    Next.Latency.Parts.CyclesPerTick = Latency.Beside.CyclesPerTick;
    Next.Latency.Parts.CalibrationSettled = Latency.Beside.Settled;
    Next.Latency.Instructions = uint64_t(Latency.Passes) * ChainLinks;
    Next.Latency.Label = LatencyMethod(Instruction, Operand);
    const ChainClosing* Closing = LatencyClosing(Instruction, Operand);
    if (Closing) {
      const ChainOperand& On = Closing->Operand ? *Closing->Operand : Operand;
      std::vector<double>& Seen = (*ClosingsSeen)[std::string(Closing->Name) + "/" + On.Name];
      ChainMeasurement Closed;
      for (int Attempt = 0; Attempt < 2; Attempt++) {
        Closed = MeasureBeside(Closing->Routine, On, Word, Rule, Calibrations);
        double Cycles = Closed.PerLink.PerUnit * Closed.Beside.CyclesPerTick;
        ClosingPlausible = PlausibleBeside(Cycles, Seen, ClosingTolerance);
        if (ClosingPlausible) break;
      }
      if (!Closed.Drift.empty()) Next.Latency.Error = "its closing: " + Closed.Drift;
      if (ClosingPlausible) Seen.push_back(Closed.PerLink.PerUnit * Closed.Beside.CyclesPerTick);
      Next.Latency.Parts.Closings.push_back(
          {Closed.PerLink, Closed.Beside.CyclesPerTick, Instruction.ClosingCount});
      if (Operand.Closing) Next.Latency.Parts.Closings.back().Count = 1;
    }
  }
  // Wanted only where the instruction has a throughput form.
  if (Next.Throughput.Wanted) {
    ChainRoutine Routine = ThroughputRoutine(Instruction, Operand);
    int PerLink = ThroughputPerLink(Instruction, Operand);
    ChainMeasurement Throughput = MeasureBeside(Routine, Operand, Word, Rule, Calibrations);
    Next.Throughput.Measured = true;
    Next.Throughput.Error = Throughput.Drift;
    Next.Throughput.Parts.PerLink = Throughput.PerLink;
    Next.Throughput.Parts.CyclesPerTick = Throughput.Beside.CyclesPerTick;
    Next.Throughput.Parts.CalibrationSettled = Throughput.Beside.Settled;
    Next.Throughput.Parts.InstructionsPerLink = PerLink;
    Next.Throughput.Instructions = uint64_t(Throughput.Passes) * ChainLinks * PerLink;
    Next.Throughput.Label = ThroughputMethod(Instruction, Operand);
    if (const ChainClosing* Copies = ThroughputClosing(Instruction, Operand)) {
      ChainMeasurement Alone = MeasureBeside(Copies->Routine, Operand, Word, Rule, Calibrations);
      if (!Alone.Drift.empty()) Next.Throughput.Error = "its copies: " + Alone.Drift;
      Next.Throughput.Parts.Closings.push_back({Alone.PerLink, Alone.Beside.CyclesPerTick, 1});
    }
  }

  // Each figure, and each closing, in the core clock of its own moments:
  // the calibration timed in turn with it.
  for (Figure* Figure : {&Next.Latency, &Next.Throughput})
    if (Figure->Measured) Figure->Value = FigureFrom(Figure->Parts);
  if (!ClosingPlausible) {
    Next.Latency.Value.Settled = false;
    Next.Latency.Value.Unsettled += std::string(Next.Latency.Value.Unsettled.empty() ? "" : "; ") +
                                    "its closing was far from the run's others";
  }
  for (Figure* Figure : {&Next.Latency, &Next.Throughput})
    if (!Figure->Parts.Closings.empty() && Figure->Error.empty())
      Figure->Label += " (" + Fixed(Figure->Value.ClosingCycles, 2) + " cycles)";
  return Next;
}

// An item from its rounds: per figure, the round of the median cycles.
Item Agreed(const std::vector<Item>& Rounds) {
  Item Chosen = Rounds.front();
  for (Figure Item::*Which : {&Item::Latency, &Item::Throughput}) {
    if (!(Chosen.*Which).Measured) continue;
    std::vector<double> Cycles;
    for (const Item& Round : Rounds) Cycles.push_back((Round.*Which).Value.Cycles);
    RoundChoice Choice = ChooseRound(Cycles, RoundAgreement);
    Figure& Kept = Chosen.*Which;
    Kept = Rounds[Choice.Round].*Which;
    Kept.RoundCycles = Cycles;
    for (const Item& Round : Rounds)
      if (Kept.Error.empty()) Kept.Error = (Round.*Which).Error;
    if (!Choice.Agreed) {
      Kept.Value.Settled = false;
      Kept.Value.Unsettled +=
          std::string(Kept.Value.Unsettled.empty() ? "" : "; ") + "no other round agreed with it";
    }
  }
  return Chosen;
}

bool Settled(const Item& Next) {
  for (const Figure* Figure : {&Next.Latency, &Next.Throughput})
    if (Figure->Measured && !Figure->Value.Settled) return false;
  return true;
}

}  // namespace

int RunLatencyCommand(const LabOptions& Options) {
  // A row goes by its table name (fdiv/pc24/normal), its figures by their
  // JSON names (latency/fdiv/pc24/normal, throughput/...).
  std::vector<Item> Items;
  std::vector<std::string> Listed, Names;
  for (const ChainInstruction& Instruction : ChainInstructions())
    for (int Precision : {24, 53, 64}) {
      if (!Instruction.PrecisionAxis && Precision != 64) continue;
      if (!ChainRunsHere(Instruction)) continue;
      for (const ChainOperand& Operand : Instruction.Operands) {
        std::string Tail =
            std::string(Instruction.Name) + "/pc" + std::to_string(Precision) + "/" + Operand.Name;
        Items.push_back(
            {&Instruction, &Operand, Precision, {"latency/" + Tail}, {"throughput/" + Tail}});
        Names.push_back(Tail);
        if (LatencyRoutine(Instruction, Operand)) {
          if (!Operand.OnRequest) Listed.push_back("latency/" + Tail);
          Names.push_back("latency/" + Tail);
        }
        if (ThroughputRoutine(Instruction, Operand)) {
          Listed.push_back("throughput/" + Tail);
          Names.push_back("throughput/" + Tail);
        }
      }
    }
  NameFilter Filter;
  if (int Code = ReadNameFilter(Options, Names, &Filter)) return Code;
  std::vector<Item> All = std::move(Items);
  Items.clear();
  for (Item& Next : All) {
    std::string Tail = Next.Latency.Name.substr(8);
    // An operand measured only on request is wanted where the filter names
    // its kind ("streams" for "streams6"), never by "fadd" or ".".
    std::string Kind = Next.Operand->Name;
    Kind.erase(Kind.find_last_not_of("0123456789") + 1);
    bool Requested = !Next.Operand->OnRequest || Filter.Text.find(Kind) != std::string::npos;
    bool Row = Requested && Selects(Filter, Tail);
    // Its latency is the instruction's other operand's: only the throughput.
    Next.Latency.Wanted = !Next.Operand->OnRequest && (Row || Selects(Filter, Next.Latency.Name)) &&
                          LatencyRoutine(*Next.Instruction, *Next.Operand);
    Next.Throughput.Wanted = (Row || (Requested && Selects(Filter, Next.Throughput.Name))) &&
                             ThroughputRoutine(*Next.Instruction, *Next.Operand);
    if (Next.Latency.Wanted || Next.Throughput.Wanted) Items.push_back(Next);
  }
  if (Items.empty()) return NothingMatches(Filter, Listed, "latency");
  if (Options.List) {
    std::vector<std::string> Shown;
    for (const Item& Next : Items)
      for (const Figure* Figure : {&Next.Latency, &Next.Throughput})
        if (Figure->Wanted) Shown.push_back(Figure->Name);
    return ListNames(Shown);
  }
  ResultFile Json, Csv;
  if (int Code = OpenResultFiles(Options, &Json, &Csv)) return Code;
  StartLab(Options);

  EstimatorRule Rule;
  Rule.MinimumTries = Options.Repeat;
  std::vector<double> Calibrations;
  // Each closing's earlier figures in cycles, to judge the next by.
  std::map<std::string, std::vector<double>> ClosingsSeen;
  auto Started = std::chrono::steady_clock::now();
  // Every item once per round, so that each figure is measured at moments
  // seconds apart: a stretch when the core's twin is busy, or a calibration
  // disturbed, costs one round, not the figure.
  // An item whose rounds do not agree (a stretch longer than a round, or
  // an instruction whose cost has two modes) gets two rounds more, last.
  std::vector<std::vector<Item>> Measured(Items.size());
  for (int Round = 0; Round < Rounds + ExtraRounds; Round++)
    for (size_t Index = 0; Index < Items.size(); Index++) {
      if (Round >= Rounds && Settled(Agreed(Measured[Index]))) continue;
      std::chrono::duration<double> Elapsed = std::chrono::steady_clock::now() - Started;
      ShowProgress(Items[Index].Latency.Name.substr(8) + " (round " + std::to_string(Round + 1) +
                   ", " + std::to_string(Index + 1) + " of " + std::to_string(Items.size()) +
                   "), " + Fixed(Elapsed.count(), 1) + " s");
      Measured[Index].push_back(MeasureItem(Items[Index], Rule, &Calibrations, &ClosingsSeen));
    }
  for (size_t Index = 0; Index < Items.size(); Index++) Items[Index] = Agreed(Measured[Index]);
  EndProgress();
  double TscMhz = TscMegahertz();

  std::string Text =
      "instruction/pc/operand          latency  throughput   latency  throughput\n"
      "                              (cycles per instruction)  (ticks per instruction)\n";
  ClockSpread Spread = SpreadOf(Calibrations);
  nlohmann::ordered_json Results = {
      {"context", ContextJson(Calibrations.empty() ? 0 : Calibrations.front(),
                              Calibrations.empty() ? 0 : Calibrations.back())},
      {"benchmarks", nlohmann::ordered_json::array()}};
  Results["context"]["cycles_per_tick_minimum"] = Spread.Minimum;
  Results["context"]["cycles_per_tick_median"] = Spread.Median;
  Results["context"]["cycles_per_tick_maximum"] = Spread.Maximum;
  Results["context"]["calibrations"] = Calibrations.size();
  std::string CsvText = CsvHeader;
  int Errors = 0, Unsettled = 0, Index = 0;
  std::string Notes;
  for (const Item& Next : Items) {
    Text += Column(Next.Latency.Name.substr(8), -28) + Column(Shown(Next.Latency, true), 11) +
            Column(Shown(Next.Throughput, true), 12) + Column(Shown(Next.Latency, false), 10) +
            Column(Shown(Next.Throughput, false), 12) + "\n";
    for (const Figure* Figure : {&Next.Latency, &Next.Throughput}) {
      if (!Figure->Measured) continue;
      if (Figure->Error.empty() && !Figure->Value.Settled) {
        Unsettled++;
        Notes += "  * " + Figure->Name + ": " + Figure->Value.Unsettled + "\n";
      }
      if (!Figure->Error.empty()) {
        Errors++;
        Notes += "  error: " + Figure->Name + ": " + Figure->Error + "\n";
        Results["benchmarks"].push_back({{"name", Figure->Name},
                                         {"run_name", Figure->Name},
                                         {"run_type", "iteration"},
                                         {"error_occurred", true},
                                         {"error_message", Figure->Error}});
        continue;
      }
      Results["benchmarks"].push_back(JsonEntry(*Figure, Index++, TscMhz));
      // One estimate per figure: its line is repetition 0.
      CsvText += CsvLines(Figure->Name, {Figure->Value.Ticks}, {Figure->Value.Cycles});
    }
  }
  if (Unsettled > 0)
    Text += std::to_string(Unsettled) +
            " figure(s) marked * never settled within their time (disturbed; measure again):\n";
  Text += Notes;
  Text += ClockLines(Calibrations, TscMhz);
  int Code = FinishLab(Text, &Json, Results.dump(2) + "\n", &Csv, CsvText);
  return Errors > 0 ? 1 : Code;
}
