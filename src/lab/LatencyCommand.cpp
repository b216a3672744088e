// x87lab latency: what each x87 instruction costs, by precision control and
// operand.
#include <string>
#include <vector>

#include "lab/Calibration.h"
#include "lab/Commands.h"
#include "lab/Latency.h"
#include "lab/Output.h"
#include "lab/Statistics.h"

namespace {

// One measured name: its figures per try, in ticks per instruction.
struct Figure {
  std::string Name;  // "latency/fdiv/pc24/normal"
  bool Wanted = false;
  std::string Label = "";
  std::vector<double> Ticks = {};
  double CyclesPerTick = 0;
  std::string Error = "";
};

struct Item {
  const ChainInstruction* Instruction;
  const ChainOperand* Operand;
  int Precision;
  Figure Latency, Throughput;
};

std::string Cycles(const Figure& Figure) {
  if (!Figure.Error.empty()) return "error";
  if (!Figure.Wanted) return "-";
  return Fixed(Summarise(Figure.Ticks).Median * Figure.CyclesPerTick, 2);
}

std::string Ticks(const Figure& Figure) {
  if (!Figure.Error.empty() || !Figure.Wanted) return "-";
  Summary Ticks = Summarise(Figure.Ticks);
  return Fixed(Ticks.Minimum, 2) + "/" + Fixed(Ticks.Median, 2);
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
      for (const ChainOperand& Operand : Instruction.Operands) {
        std::string Tail =
            std::string(Instruction.Name) + "/pc" + std::to_string(Precision) + "/" + Operand.Name;
        Items.push_back(
            {&Instruction, &Operand, Precision, {"latency/" + Tail}, {"throughput/" + Tail}});
        Listed.insert(Listed.end(), {"latency/" + Tail, "throughput/" + Tail});
        Names.insert(Names.end(), {Tail, "latency/" + Tail, "throughput/" + Tail});
      }
    }
  NameFilter Filter;
  if (int Code = ReadNameFilter(Options, Names, &Filter)) return Code;
  std::vector<Item> All = std::move(Items);
  Items.clear();
  for (Item& Next : All) {
    std::string Tail = Next.Latency.Name.substr(8);
    bool Row = Selects(Filter, Tail);
    Next.Latency.Wanted = Row || Selects(Filter, Next.Latency.Name);
    Next.Throughput.Wanted = Row || Selects(Filter, Next.Throughput.Name);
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

  // The closings' latencies, under the lab's own word: FADD and FMUL on
  // normal operands, measured first in this run.
  const std::vector<ChainInstruction>& Table = ChainInstructions();
  std::string Ignored;
  double AddTicks = Summarise(MeasureChain(Table[0].Latency, Table[0].Operands[0],
                                           ChainControlWordFor(64), Options.Repeat, &Ignored))
                        .Median;
  double MultiplyTicks = Summarise(MeasureChain(Table[1].Latency, Table[1].Operands[0],
                                                ChainControlWordFor(64), Options.Repeat, &Ignored))
                             .Median;

  double Before = CyclesPerTick(), Previous = Before;
  auto Started = std::chrono::steady_clock::now();
  for (size_t Index = 0; Index < Items.size(); Index++) {
    Item& Next = Items[Index];
    std::chrono::duration<double> Elapsed = std::chrono::steady_clock::now() - Started;
    ShowProgress(Next.Latency.Name.substr(8) + " (" + std::to_string(Index + 1) + " of " +
                 std::to_string(Items.size()) + "), " + Fixed(Elapsed.count(), 1) + " s");
    uint16_t Word = ChainControlWordFor(Next.Precision);
    const ChainInstruction& Instruction = *Next.Instruction;
    double Closing =
        Instruction.ClosingAdds * AddTicks + Instruction.ClosingMultiplies * MultiplyTicks;
    if (Next.Latency.Wanted)
      Next.Latency.Ticks = MeasureChain(Instruction.Latency, *Next.Operand, Word, Options.Repeat,
                                        &Next.Latency.Error);
    for (double& Ticks : Next.Latency.Ticks) Ticks -= Closing;
    if (Next.Throughput.Wanted)
      Next.Throughput.Ticks = MeasureChain(Instruction.Throughput, *Next.Operand, Word,
                                           Options.Repeat, &Next.Throughput.Error);
    for (double& Ticks : Next.Throughput.Ticks) Ticks /= Instruction.ThroughputPerLink;
    Next.Latency.Label = Instruction.LatencyMethod;
    if (Closing > 0) Next.Latency.Label += " (" + Fixed(Closing, 3) + " ticks)";
    Next.Throughput.Label = Instruction.ThroughputMethod;
    double After = CyclesPerTick();
    Next.Latency.CyclesPerTick = Next.Throughput.CyclesPerTick = (Previous + After) / 2;
    Previous = After;
  }
  EndProgress();
  double TscMhz = TscMegahertz();

  std::string Text =
      "instruction/pc/operand         latency  throughput    latency ticks  throughput ticks\n"
      "                               (cycles per instruction)  (min/median)     (min/median)\n";
  nlohmann::ordered_json Results = {{"context", ContextJson(Before, Previous)},
                                    {"benchmarks", nlohmann::ordered_json::array()}};
  Results["context"]["fadd_latency_ticks"] = AddTicks;
  Results["context"]["fmul_latency_ticks"] = MultiplyTicks;
  std::string CsvText = CsvHeader;
  int Errors = 0, Index = 0;
  for (const Item& Next : Items) {
    Text += Column(Next.Latency.Name.substr(8), -28) + Column(Cycles(Next.Latency), 10) +
            Column(Cycles(Next.Throughput), 12) + Column(Ticks(Next.Latency), 17) +
            Column(Ticks(Next.Throughput), 18) + "\n";
    for (const Figure* Figure : {&Next.Latency, &Next.Throughput}) {
      if (!Figure->Wanted) continue;
      if (!Figure->Error.empty()) {
        Errors++;
        Text += "  error: " + Figure->Name + ": " + Figure->Error + "\n";
        Results["benchmarks"].push_back({{"name", Figure->Name},
                                         {"run_name", Figure->Name},
                                         {"run_type", "iteration"},
                                         {"error_occurred", true},
                                         {"error_message", Figure->Error}});
        continue;
      }
      std::vector<double> Cycles;
      for (double Ticks : Figure->Ticks) Cycles.push_back(Ticks * Figure->CyclesPerTick);
      size_t First = Results["benchmarks"].size();
      AddJsonEntries(Results["benchmarks"], Figure->Name, Index++, Figure->Ticks, Cycles, TscMhz);
      for (size_t Entry = First; Entry < Results["benchmarks"].size(); Entry++)
        Results["benchmarks"][Entry]["label"] = Figure->Label;
      CsvText += CsvLines(Figure->Name, Figure->Ticks, Cycles);
    }
  }
  Text += "FADD latency " + Fixed(AddTicks, 3) + " ticks, FMUL " + Fixed(MultiplyTicks, 3) +
          " ticks (subtracted where a chain is closed through them)\n";
  Text += RunClockLines(Before, Previous, TscMhz);
  int Code = FinishLab(Text, &Json, Results.dump(2) + "\n", &Csv, CsvText);
  return Errors > 0 ? 1 : Code;
}
