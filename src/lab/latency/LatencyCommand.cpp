// x87lab latency: what each x87 instruction costs, by precision control and
// operand.
#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lab/Commands.h"
#include "lab/Machine.h"
#include "lab/Output.h"
#include "lab/Statistics.h"
#include "lab/latency/Rules.h"
#include "lab/measure/ChainTable.h"
#include "lab/measure/Figures.h"
#include "lab/measure/Report.h"
#include "lab/measure/Rounds.h"

namespace {

// --judge: a result of latency --json from any machine, its figures by name.
bool ReadLatencyRecord(const std::string& Path, nlohmann::ordered_json* Context,
                       std::map<std::string, std::vector<nlohmann::ordered_json>>* Figures,
                       std::string* Error) {
  nlohmann::ordered_json Whole;
  if (!ReadJsonFile(Path, &Whole, Error)) return false;
  if (!Whole.is_object() || !Whole.contains("benchmarks") || !Whole["benchmarks"].is_array() ||
      !Whole.contains("context") || !Whole["context"].is_object() ||
      !Whole["context"].contains("x87lab_version")) {
    *Error = Path + ": not a result of x87lab latency --json (no x87lab context or benchmarks)";
    return false;
  }
  *Context = Whole["context"];
  for (const auto& Entry : Whole["benchmarks"]) {
    bool Shaped = Entry.is_object() && Entry.contains("run_name") && Entry["run_name"].is_string();
    bool Failed = Shaped && Entry.value("error_occurred", false) == true;
    if (Shaped && !Failed)
      Shaped = Entry.contains("cycles") && Entry["cycles"].is_number() && Entry.contains("ticks") &&
               Entry["ticks"].is_number();
    if (!Shaped) {
      *Error = Path + ": an entry without a name, cycles or ticks: " + Entry.dump().substr(0, 120);
      return false;
    }
    // An older result repeats a figure: each repetition kept.
    (*Figures)[Entry["run_name"].get<std::string>()].push_back(Entry);
  }
  return true;
}

// A figure as the record has it; of repetitions, the median, the
// repetitions standing for its rounds.
void ReadRecordedFigure(const std::vector<nlohmann::ordered_json>& Entries, Figure* Figure) {
  const nlohmann::ordered_json& Entry = Entries.front();
  Figure->Measured = true;
  if (Entry.value("error_occurred", false) == true) {
    Figure->Error = Entry.value("error_message", std::string("failed"));
    return;
  }
  std::vector<double> Cycles, Ticks;
  for (const auto& Repetition : Entries)
    if (Repetition.value("error_occurred", false) != true) {
      Cycles.push_back(Repetition["cycles"].get<double>());
      Ticks.push_back(Repetition["ticks"].get<double>());
    }
  if (Cycles.empty()) {
    Figure->Error = Entry.value("error_message", std::string("failed"));
    return;
  }
  Figure->Value.Cycles = Summarise(Cycles).Median;
  Figure->Value.Ticks = Summarise(Ticks).Median;
  if (Entries.size() > 1) Figure->RoundCycles = Cycles;
  Figure->Value.Settled = Entry.value("settled", true) != false;
  Figure->Value.Unsettled = Entry.value("unsettled", std::string("recorded unsettled"));
  Figure->Label = Entry.value("label", std::string(""));
  if (Entry.contains("round_cycles") && Entry["round_cycles"].is_array())
    for (const auto& Round : Entry["round_cycles"])
      if (Round.is_number()) Figure->RoundCycles.push_back(Round.get<double>());
}

}  // namespace

int RunLatencyCommand(const LabOptions& Options) {
  bool Judging = !Options.Judge.empty();
  // A row goes by its table name (fdiv/pc24/normal), its figures by their
  // JSON names (latency/fdiv/pc24/normal, throughput/...).
  std::vector<Item> Items;
  std::vector<std::string> Listed, Names;
  for (const ChainInstruction& Instruction : ChainInstructions())
    for (int Precision : {24, 53, 64}) {
      if (!Instruction.PrecisionAxis && Precision != 64) continue;
      // A record of another processor may hold what this one cannot run.
      if (!Judging && !ChainRunsHere(Instruction)) continue;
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
  nlohmann::ordered_json Context;
  double TscMhz = 0;
  if (Judging) {
    std::map<std::string, std::vector<nlohmann::ordered_json>> Recorded;
    std::string Refused;
    if (!ReadLatencyRecord(Options.Judge, &Context, &Recorded, &Refused)) {
      Complain("--judge " + Refused);
      return 2;
    }
    // The whole record judged, so that a figure shown alone is judged
    // beside its parts; then only what the filter chose is shown.
    for (Item& Next : All)
      for (Figure* One : {&Next.Latency, &Next.Throughput}) {
        auto Found = Recorded.find(One->Name);
        if (Found != Recorded.end()) ReadRecordedFigure(Found->second, One);
      }
    JudgeItems(&All);
    std::vector<Item> Chosen;
    for (Item& Next : All) {
      for (Figure* One : {&Next.Latency, &Next.Throughput}) One->Measured &= One->Wanted;
      if (Next.Latency.Measured || Next.Throughput.Measured) Chosen.push_back(Next);
    }
    if (Chosen.empty()) {
      Complain("--judge " + Options.Judge + ": none of the figures chosen is in it");
      return 2;
    }
    Items = std::move(Chosen);
    if (int Code = OpenResultFiles(Options, &Json, &Csv)) return Code;
    IdentifyRecordedMachine(Context);
    TscMhz = Context.value("tsc_mhz", 0.0);
    Context["judged"] = Options.Judge;
  } else {
    if (int Code = MeasureWanted(Options, &Items, &Json, &Csv, &Calibrations)) return Code;
    TscMhz = TscMegahertz();
    Context = RunContext(Calibrations);
    JudgeItems(&Items);
  }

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
  int Code = FinishReport(Text, Report, Context, Calibrations, TscMhz, &Json, &Csv);
  // Judged, a broken rule is the verdict.
  return Code == 0 && Judging && Report.Broken > 0 ? 1 : Code;
}
