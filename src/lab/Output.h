// What every x87lab command writes: result files that appear whole or not
// at all, progress on a terminal, the JSON context, figures as text.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

// A result destination: a file, "-" for standard output, "" for none.
struct ResultFile {
  std::string Path;
  std::string Temporary;  // beside Path, renamed onto it when complete
};

// Claims the destination before anything is measured: a temporary file is
// made beside it. Returns the reason it cannot be written, or "".
std::string OpenResultFile(const std::string& Path, ResultFile* File);
// Writes the content whole, then renames it into place. Returns the reason
// it failed, or "".
std::string CommitResultFile(ResultFile* File, const std::string& Content);
// Ctrl-C: the temporaries go, exit code 130.
void InstallInterruptHandler();

// One progress line on standard error, redrawn in place, only when it is a
// terminal and the user did not ask for quiet.
void EnableProgress(bool Quiet);
void ShowProgress(const std::string& Text);
void EndProgress();

// Writes the text to standard output; the reason it failed, or "".
std::string WriteOutput(const std::string& Text);

// The run's time base: TSC and the system's monotonic clock at its start.
void StartRunClock();
// TSC ticks per microsecond since StartRunClock.
double TscMegahertz();

// The context object of the JSON results.
nlohmann::ordered_json ContextJson(double CyclesPerTickBefore, double CyclesPerTickAfter);

// Fixed-point text with a "." whatever the locale.
std::string Fixed(double Value, int Decimals);
// Text padded on the left (Width > 0) or right (Width < 0).
std::string Column(const std::string& Text, int Width);
