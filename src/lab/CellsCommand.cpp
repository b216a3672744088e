// x87lab cells: the report's 27 cells, repeated and calibrated.
#include <chrono>
#include <string>
#include <vector>

#include "Profiler/Profiler.h"
#include "benchmark/ResultRow.h"
#include "lab/Calibration.h"
#include "lab/Cells.h"
#include "lab/Commands.h"
#include "lab/Output.h"
#include "lab/Statistics.h"

namespace {

// A cell's (or the loop frame's) repetitions.
struct Measured {
  // The two vectors run in parallel, one entry per repetition.
  std::string Name;
  std::vector<double> TicksPerPass;
  std::vector<double> CyclesPerPass;
};

// A cell whose slowest repetition is this much above its fastest is flagged.
constexpr double SpreadLimit = 0.10;
// The core clock may move this much between the run's two calibrations.
constexpr double DriftLimit = 0.02;

// For example, 30 000 000 ticks over 10 000 000 passes is 3.0 ticks per pass, and at 1.5 cycles
// per tick that is 4.5 cycles.
void Add(Measured& Into, int64_t Ticks, double CyclesPerTick) {
  double PerPass = double(Ticks) / IterationCount;
  Into.TicksPerPass.push_back(PerPass);
  Into.CyclesPerPass.push_back(PerPass * CyclesPerTick);
}

// With a fastest repetition of 3.0 ticks, a slowest one above 3.3 raises the flag.
bool Spread(const Measured& Cell) {
  Summary Ticks = Summarise(Cell.TicksPerPass);
  return Ticks.Maximum > Ticks.Minimum * (1 + SpreadLimit);
}

// The columns are the name, the minimum, median and maximum ticks per pass, the median cycles, and
// a star when Spread holds.
std::string TableLine(const Measured& Cell) {
  Summary Ticks = Summarise(Cell.TicksPerPass);
  Summary Cycles = Summarise(Cell.CyclesPerPass);
  return Column(Cell.Name, -16) + Column(Fixed(Ticks.Minimum, 2), 10) +
         Column(Fixed(Ticks.Median, 2), 10) + Column(Fixed(Ticks.Maximum, 2), 10) +
         Column(Fixed(Cycles.Median, 2), 12) + (Spread(Cell) ? "  *" : "") + "\n";
}

nlohmann::ordered_json Entry(const std::string& Name, int Index, int Repetitions, double Ticks,
                             double Cycles, double TscMhz) {
  // Ticks times 1000 over MHz: 3 ticks at 3000 MHz give 1 ns.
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

// Ticks and Cycles must be the same length. Each repetition becomes one iteration entry, followed
// by mean, median and standard deviation entries whose names carry the suffix and whose run_name
// stays the base name, so they group with their iterations.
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

int RunCellsCommand(const LabOptions& Options) {
  ResultFile Json, Csv;
  // Result files are opened before anything is measured, so a failure there costs no run time.
  if (!OpenResultFiles(Options, &Json, &Csv)) return 1;
  StartLab(Options);

  std::vector<Measured> Cells(CellCount);
  for (int Cell = 0; Cell < CellCount; Cell++) Cells[Cell].Name = CellName(Cell);
  Measured Frame{"loop frame", {}, {}};

  // The calibrations' own time, for the record of where the run went.
  uint64_t CalibrationTicks = 0;
  // Every calibration's own duration is added up, including the first before the loop.
  auto Calibrate = [&CalibrationTicks] {
    uint64_t Start = ReadTimeStamp();
    double Result = CyclesPerTick();
    CalibrationTicks += ReadTimeStamp() - Start;
    return Result;
  };
  double Before = Calibrate();
  double Previous = Before;
  auto Started = std::chrono::steady_clock::now();
  // Each round calibrates after each of the 27 cells and after the loop frame, 28 times in all, so
  // every repetition sits between two calibrations.
  for (int Round = 0; Round < Options.Repeat; Round++) {
    for (int Cell = 0; Cell < CellCount; Cell++) {
      std::chrono::duration<double> Elapsed = std::chrono::steady_clock::now() - Started;
      ShowProgress("cell " + std::to_string(Cell + 1) + " of 27, round " +
                   std::to_string(Round + 1) + " of " + std::to_string(Options.Repeat) + ", " +
                   Fixed(Elapsed.count(), 1) + " s");
      int64_t Ticks = RunCell(Cell);
      // Each repetition in the core clock of its own moment: the mean of
      // the calibrations just before and just after it.
      double Next = Calibrate();
      Add(Cells[Cell], Ticks, (Previous + Next) / 2);
      Previous = Next;
    }
    int64_t Ticks = RunEmptyLoop();
    double Next = Calibrate();
    Add(Frame, Ticks, (Previous + Next) / 2);
    Previous = Next;
  }
  // After is the last calibration of the run, and Before the one taken before the first round.
  double After = Previous;
  EndProgress();
  double TscMhz = TscMegahertz();

  std::string Table =
      "cell                   min    median       max      cycles\n"
      "                (TSC ticks per pass)              median\n";
  // Only the cells decide the footnote; the loop frame's own line can still carry a star.
  bool AnySpread = false;
  for (const Measured& Cell : Cells) {
    Table += TableLine(Cell);
    AnySpread |= Spread(Cell);
  }
  Table += TableLine(Frame);
  Table += RunClockLines(Before, After, TscMhz, DriftLimit);
  if (AnySpread)
    Table += "* maximum over minimum by more than 10 %: the machine was busy or its clock moved\n";
  Table += "(" + std::to_string(Options.Repeat) + (Options.Repeat == 1 ? " round" : " rounds") +
           " of 10000000 passes a cell)\n";

  nlohmann::ordered_json Results = {{"context", ContextJson(Before, After)},
                                    {"benchmarks", nlohmann::ordered_json::array()}};
  // Ticks over ticks per second: 6e9 ticks at 3000 MHz give 2 s.
  Results["context"]["calibration_seconds"] = CalibrationTicks / (TscMhz * 1e6);
  std::string CsvText = "name,repetition,ticks_per_pass,cycles_per_pass\n";
  // The loop frame appears only in the table; JSON and CSV hold the 27 cells, each with its cell
  // number as the family index.
  for (int Cell = 0; Cell < CellCount; Cell++) {
    const Measured& Item = Cells[Cell];
    AddJsonEntries(Results["benchmarks"], "cells/" + Item.Name, Cell, Item.TicksPerPass,
                   Item.CyclesPerPass, TscMhz);
    for (size_t Repetition = 0; Repetition < Item.TicksPerPass.size(); Repetition++)
      CsvText += "cells/" + Item.Name + "," + std::to_string(Repetition) + "," +
                 Fixed(Item.TicksPerPass[Repetition], 4) + "," +
                 Fixed(Item.CyclesPerPass[Repetition], 4) + "\n";
  }
  return FinishLab(Table, &Json, Results.dump(2) + "\n", &Csv, CsvText);
}
