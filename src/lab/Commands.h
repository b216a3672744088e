// The x87lab commands and what they share.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lab/Output.h"

// The options common to the measuring commands.
struct LabOptions {
  int Repeat = 5;
  int Cpu = 0;
  bool Quiet = false;
  std::string Json;
  std::string Csv;
};

// One line on standard error: "x87lab: " and the text.
void Complain(const std::string& Text);
// Claims both result destinations; reports and returns false if one cannot
// be written.
bool OpenResultFiles(const LabOptions& Options, ResultFile* Json, ResultFile* Csv);
// Before the first measurement: interrupt handler, binding (a refusal is a
// warning), x87 state, the variable block, CPU identification, progress,
// the run clock.
void StartLab(const LabOptions& Options);
// The calibration lines under a table; a run whose core clock moved by more
// than 2 % between its first and last calibration is flagged.
std::string RunClockLines(double Before, double After, double TscMhz);
// Writes the table and the result files; the exit code (1 when any failed).
int FinishLab(const std::string& Table, ResultFile* Json, const std::string& JsonText,
              ResultFile* Csv, const std::string& CsvText);
// One measurement's entries in google benchmark's form: an "iteration" per
// repetition, then the mean, median and standard deviation.
void AddJsonEntries(nlohmann::ordered_json& Benchmarks, const std::string& Name, int Index,
                    const std::vector<double>& Ticks, const std::vector<double>& Cycles,
                    double TscMhz);
// One measurement's CSV lines: name, repetition, ticks, cycles.
std::string CsvLines(const std::string& Name, const std::vector<double>& Ticks,
                     const std::vector<double>& Cycles);

int RunCellsCommand(const LabOptions& Options);
// Filter: a regular expression over the names; "" for all.
int RunLatencyCommand(const LabOptions& Options, const std::string& Filter);
// Groups: the check groups to run; none for all.
int RunVerifyCommand(const LabOptions& Options, const std::vector<std::string>& Groups);
