// x87lab: the command line.
#include <CLI/CLI.hpp>
#include <exception>

#include "lab/Commands.h"
#include "platform/Platform.h"

// Every command's: where it runs, progress, its result files.
static void AddCommonOptions(CLI::App* Command, LabOptions& Options, const std::string& What) {
  Command->add_option("--cpu", Options.Cpu, "processor to bind to")
      ->check(CLI::Range(0, 1023))
      ->capture_default_str();
  Command->add_flag("--quiet", Options.Quiet, "no progress on standard error");
  Command
      ->add_option("--json", Options.Json,
                   "write " + What + " as JSON to FILE ('-': standard output)")
      ->type_name("FILE");
  Command
      ->add_option("--csv", Options.Csv, "write " + What + " as CSV to FILE ('-': standard output)")
      ->type_name("FILE");
}

static void AddMeasuringOptions(CLI::App* Command, LabOptions& Options) {
  Command->add_option("--repeat", Options.Repeat, "rounds of every measurement (1 to 1000)")
      ->check(CLI::Range(1, 1000))
      ->capture_default_str();
  AddCommonOptions(Command, Options, "results");
}

int main(int argc, char** argv) {
  PlatformStartup();
  CLI::App App{
      "x87lab: the x87 unit measured repeatedly and calibrated, in TSC ticks and core cycles",
      "x87lab"};
  App.set_version_flag("--version", "x87lab " X87LAB_VERSION);
  App.require_subcommand(1);
  LabOptions Options;
  CLI::App* Cells = App.add_subcommand(
      "cells", "the 27 cells of x87bench's report, repeated, with minimum, median and maximum");
  AddMeasuringOptions(Cells, Options);
  std::string Filter;
  CLI::App* Latency = App.add_subcommand(
      "latency",
      "latency and throughput of each x87 instruction, by precision control and operand");
  AddMeasuringOptions(Latency, Options);
  Latency->add_option("--filter", Filter, "run only the names that match this regular expression")
      ->type_name("REGEX");
  std::vector<std::string> Groups;
  CLI::App* Verify = App.add_subcommand(
      "verify", "whether this x87 computes what the hardware computes (exit 1 if a check fails)");
  Verify
      ->add_option("--group", Groups,
                   "run this group only (repeatable): arithmetic, precision-scope, transcendental, "
                   "range, integer-and-scale, special, kernels")
      ->type_name("NAME");
  AddCommonOptions(Verify, Options, "the checks");

  // CLI11 would call a stray first word only "extra": name it.
  bool Known = argc < 2 || argv[1][0] == '-';
  for (const CLI::App* Command : App.get_subcommands({}))
    Known |= argc > 1 && Command->get_name() == argv[1];
  if (!Known) {
    Complain(std::string("unknown subcommand '") + argv[1] + "' (see x87lab --help)");
    return 2;
  }
  try {
    App.parse(argc, argv);
  } catch (const CLI::ParseError& Error) {
    if (Error.get_exit_code() == 0) return App.exit(Error);
    Complain(std::string(Error.what()) + " (see x87lab --help)");
    return 2;
  }
  try {
    if (Cells->parsed()) return RunCellsCommand(Options);
    if (Latency->parsed()) return RunLatencyCommand(Options, Filter);
    if (Verify->parsed()) return RunVerifyCommand(Options, Groups);
  } catch (const std::exception& Error) {
    Complain(Error.what());
    return 1;
  }
  return 2;
}
