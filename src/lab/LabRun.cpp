// What every x87lab command does before and after it measures.

#include "TestCpu/TestCpu.h"
#include "benchmark/ResultRow.h"
#include "lab/Cells.h"
#include "lab/Commands.h"
#include "lab/Statistics.h"
#include "platform/Platform.h"
#include "rows/AlignedBlock.h"
#include "rows/Precision.h"

void Complain(const std::string& Text) {
  std::string Line = "x87lab: " + Text + "\n";
  PlatformWriteError(Line.data(), Line.size());
}

bool OpenResultFiles(const LabOptions& Options, ResultFile* Json, ResultFile* Csv) {
  if (Options.Json == "-" && Options.Csv == "-") {
    Complain("--json and --csv cannot both go to standard output");
    return false;
  }
  for (auto [Path, File] : {std::pair{Options.Json, Json}, std::pair{Options.Csv, Csv}}) {
    std::string Reason = OpenResultFile(Path, File);
    if (!Reason.empty()) {
      Complain("cannot write " + Path + ": " + Reason);
      return false;
    }
  }
  return true;
}

void StartLab(const LabOptions& Options) {
  InstallInterruptHandler();
  if (!PlatformBindToProcessor(Options.Cpu))
    Complain("warning: cannot bind to CPU " + std::to_string(Options.Cpu) +
             "; measuring wherever the system runs us");
  DefaultControlWord = LabControlWord;
  StartFpu();
  AllocateAlignedBlock();
  DetectCpu();
  EnableProgress(Options.Quiet);
  StartRunClock();
}

std::string RunClockLines(double Before, double After, double TscMhz) {
  constexpr double DriftLimit = 0.02;
  double Drift = Before > 0 ? After / Before - 1 : 0;
  std::string Lines = "TSC " + Fixed(TscMhz, 1) + " MHz; core clock about " +
                      Fixed(TscMhz * (Before + After) / 2, 0) + " MHz\n" +
                      "core cycles per TSC tick: " + Fixed(Before, 4) + " before, " +
                      Fixed(After, 4) + " after (" + (Drift >= 0 ? "+" : "") +
                      Fixed(Drift * 100, 2) + " %)\n";
  if (Drift > DriftLimit || Drift < -DriftLimit)
    Lines += "warning: the core clock moved by more than " + Fixed(DriftLimit * 100, 0) +
             " % during the run\n";
  return Lines;
}

int FinishLab(const std::string& Table, ResultFile* Json, const std::string& JsonText,
              ResultFile* Csv, const std::string& CsvText) {
  int Code = 0;
  // A result on standard output stands there alone.
  std::string Reason = Json->Path == "-" || Csv->Path == "-" ? "" : WriteOutput(Table);
  if (!Reason.empty()) {
    Complain("cannot write the table: " + Reason);
    Code = 1;
  }
  for (auto [File, Text] : {std::pair{Json, &JsonText}, std::pair{Csv, &CsvText}}) {
    std::string Reason = CommitResultFile(File, *Text);
    if (!Reason.empty()) {
      Complain("cannot write " + (File->Path == "-" ? "standard output" : File->Path) + ": " +
               Reason);
      Code = 1;
    }
  }
  return Code;
}

namespace {

nlohmann::ordered_json Entry(const std::string& Name, int Index, int Repetitions, double Ticks,
                             double Cycles, double TscMhz) {
  double Nanoseconds = Ticks * 1000 / TscMhz;
  return {{"name", Name},
          {"family_index", Index},
          {"per_family_instance_index", 0},
          {"run_name", Name},
          {"repetitions", Repetitions},
          {"threads", 1},
          {"iterations", IterationCount},
          {"real_time", Nanoseconds},
          {"cpu_time", Nanoseconds},
          {"time_unit", "ns"},
          {"ticks", Ticks},
          {"cycles", Cycles}};
}

}  // namespace

void AddJsonEntries(nlohmann::ordered_json& Benchmarks, const std::string& Name, int Index,
                    const std::vector<double>& Ticks, const std::vector<double>& Cycles,
                    double TscMhz) {
  int Repetitions = int(Ticks.size());
  for (int Repetition = 0; Repetition < Repetitions; Repetition++) {
    nlohmann::ordered_json Item =
        Entry(Name, Index, Repetitions, Ticks[Repetition], Cycles[Repetition], TscMhz);
    Item["run_type"] = "iteration";
    Item["repetition_index"] = Repetition;
    Benchmarks.push_back(Item);
  }
  Summary T = Summarise(Ticks), C = Summarise(Cycles);
  const struct {
    const char* Aggregate;
    double Ticks, Cycles;
  } Aggregates[] = {{"mean", T.Mean, C.Mean},
                    {"median", T.Median, C.Median},
                    {"stddev", T.StandardDeviation, C.StandardDeviation}};
  for (const auto& Aggregate : Aggregates) {
    nlohmann::ordered_json Item = Entry(Name + "_" + Aggregate.Aggregate, Index, Repetitions,
                                        Aggregate.Ticks, Aggregate.Cycles, TscMhz);
    Item["run_name"] = Name;
    Item["run_type"] = "aggregate";
    Item["aggregate_name"] = Aggregate.Aggregate;
    Item["aggregate_unit"] = "time";
    Benchmarks.push_back(Item);
  }
}

std::string CsvLines(const std::string& Name, const std::vector<double>& Ticks,
                     const std::vector<double>& Cycles) {
  std::string Lines;
  for (size_t Repetition = 0; Repetition < Ticks.size(); Repetition++)
    Lines += Name + "," + std::to_string(Repetition) + "," + Fixed(Ticks[Repetition], 4) + "," +
             Fixed(Cycles[Repetition], 4) + "\n";
  return Lines;
}
