// x87lab latency: what each x87 instruction costs, by precision control and
// operand.
#include <algorithm>
#include <string>
#include <vector>

#include "lab/Commands.h"
#include "lab/Output.h"
#include "lab/latency/Figures.h"
#include "lab/latency/Latency.h"
#include "lab/latency/Report.h"
#include "lab/latency/Rounds.h"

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
  if (Options.List) return ListWanted(Items);
  ResultFile Json, Csv;
  std::vector<double> Calibrations;
  if (int Code = MeasureWanted(Options, &Items, &Json, &Csv, &Calibrations)) return Code;
  double TscMhz = TscMegahertz();

  // The names' column as wide as the longest name shown.
  int Width = 28;
  for (const Item& Next : Items)
    Width = std::max(Width, static_cast<int>(Next.Latency.Name.size()) - 8);
  std::string Text = Column("instruction/pc/operand", -(Width + 4)) +
                     "latency  throughput   latency  throughput\n" + std::string(Width + 2, ' ') +
                     "(cycles per instruction)  (ticks per instruction)\n";
  FigureReport Report = StartReport();
  for (const Item& Next : Items) {
    Text += Column(Next.Latency.Name.substr(8), -Width) + Column(Shown(Next.Latency, true), 11) +
            Column(Shown(Next.Throughput, true), 12) + Column(Shown(Next.Latency, false), 10) +
            Column(Shown(Next.Throughput, false), 12) + "\n";
    for (const Figure* Figure : {&Next.Latency, &Next.Throughput})
      if (Figure->Measured) ReportFigure(*Figure, TscMhz, &Report);
  }
  return FinishReport(Text, Report, RunContext(Calibrations), Calibrations, TscMhz, &Json, &Csv);
}
