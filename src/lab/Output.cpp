#include "lab/Output.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Profiler/Profiler.h"
#include "TestCpu/TestCpu.h"
#include "platform/Platform.h"

// The temporaries an interrupt must take away; plain arrays, for the handler.
static char Temporaries[2][4096];

static void OnInterrupt(int) {
  for (const char* Path : Temporaries)
    if (Path[0] != 0) std::remove(Path);
  std::_Exit(130);
}

void InstallInterruptHandler() { std::signal(SIGINT, OnInterrupt); }

static char* TemporarySlot(const std::string& Path) {
  for (char* Slot : Temporaries)
    if (Slot[0] == 0 || Path == Slot) return Slot;
  return nullptr;
}

std::string OpenResultFile(const std::string& Path, ResultFile* File) {
  File->Path = Path;
  if (Path.empty() || Path == "-") return "";
  File->Temporary = Path + ".x87lab-partial";
  char* Slot = TemporarySlot(File->Temporary);
  if (Slot == nullptr || File->Temporary.size() >= sizeof Temporaries[0]) return "path too long";
  std::FILE* Stream = std::fopen(File->Temporary.c_str(), "wb");
  if (Stream == nullptr) return std::strerror(errno);
  std::fclose(Stream);
  std::snprintf(Slot, sizeof Temporaries[0], "%s", File->Temporary.c_str());
  return "";
}

std::string CommitResultFile(ResultFile* File, const std::string& Content) {
  if (File->Path.empty()) return "";
  if (File->Path == "-") return WriteOutput(Content);
  std::FILE* Stream = std::fopen(File->Temporary.c_str(), "wb");
  bool Written =
      Stream != nullptr && std::fwrite(Content.data(), 1, Content.size(), Stream) == Content.size();
  std::string Reason = Written ? "" : std::strerror(errno);
  if (Stream != nullptr && std::fclose(Stream) != 0 && Written) Reason = std::strerror(errno);
  if (Reason.empty()) {
    std::error_code Error;
    std::filesystem::rename(File->Temporary, File->Path, Error);
    if (Error) Reason = Error.message();
  }
  if (!Reason.empty()) std::remove(File->Temporary.c_str());
  if (char* Slot = TemporarySlot(File->Temporary)) Slot[0] = 0;
  return Reason;
}

static bool ProgressShown;
static bool ProgressEnabled;

void EnableProgress(bool Quiet) { ProgressEnabled = !Quiet && PlatformErrorIsTerminal(); }

void ShowProgress(const std::string& Text) {
  if (!ProgressEnabled) return;
  std::string Line = "\r" + Text + "\x1b[K";
  PlatformWriteError(Line.data(), Line.size());
  ProgressShown = true;
}

void EndProgress() {
  if (ProgressShown) PlatformWriteError("\r\x1b[K", 4);
  ProgressShown = false;
}

std::string WriteOutput(const std::string& Text) {
  for (size_t Sent = 0; Sent < Text.size();) {
    int Error = 0;
    long Done = PlatformWriteOutput(Text.data() + Sent, Text.size() - Sent, &Error);
    if (Done < 0) return PlatformErrorText(Error);
    Sent += Done;
  }
  return "";
}

static std::chrono::steady_clock::time_point RunStart;
static uint64_t RunStartStamp;

void StartRunClock() {
  RunStart = std::chrono::steady_clock::now();
  RunStartStamp = ReadTimeStamp();
}

double TscMegahertz() {
  uint64_t Stamp = ReadTimeStamp();
  std::chrono::duration<double, std::micro> Elapsed = std::chrono::steady_clock::now() - RunStart;
  return Elapsed.count() > 0 ? double(Stamp - RunStartStamp) / Elapsed.count() : 0;
}

nlohmann::ordered_json ContextJson(double CyclesPerTickBefore, double CyclesPerTickAfter) {
  char Date[64];
  std::time_t Now = std::time(nullptr);
  std::strftime(Date, sizeof Date, "%Y-%m-%dT%H:%M:%S", std::localtime(&Now));
  double Tsc = TscMegahertz();
  return {
      {"date", Date},
      {"host_name", PlatformHostName()},
      {"executable", "x87lab"},
      {"num_cpus", std::thread::hardware_concurrency()},
      {"mhz_per_cpu", int(Tsc * (CyclesPerTickBefore + CyclesPerTickAfter) / 2 + 0.5)},
      {"caches", nlohmann::ordered_json::array()},
      {"x87lab_version", X87LAB_VERSION},
      {"build", X87LAB_BUILD},
      {"cpu_text", CpuText()},
      {"tsc_mhz", Tsc},
      {"cycles_per_tick_before", CyclesPerTickBefore},
      {"cycles_per_tick_after", CyclesPerTickAfter},
  };
}

std::string Fixed(double Value, int Decimals) {
  char Text[64];
  std::snprintf(Text, sizeof Text, "%.*f", Decimals, Value);
  return Text;
}

std::string Column(const std::string& Text, int Width) {
  size_t Size = Width < 0 ? -Width : Width;
  if (Text.size() >= Size) return Text;
  std::string Padding(Size - Text.size(), ' ');
  return Width < 0 ? Text + Padding : Padding + Text;
}
