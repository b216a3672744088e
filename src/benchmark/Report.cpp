#include "benchmark/Report.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/Platform.h"

static char OutputBuffer[4096];
static size_t OutputLength;
// The first error code since the last check; 0 when none.
static int PendingError;

static void RecordError(int Error) {
  if (PendingError == 0) PendingError = Error;
}

void ReportFlush() {
  size_t Sent = 0;
  while (Sent < OutputLength) {
    int Error = 0;
    long Done = PlatformWriteOutput(OutputBuffer + Sent, OutputLength - Sent, &Error);
    if (Done < 0) {
      RecordError(Error);
      break;
    }
    Sent += Done;
  }
  // Undeliverable text is dropped: the next check ends the run anyway.
  OutputLength = 0;
}

void ReportWrite(std::string_view Text) {
  while (!Text.empty()) {
    if (OutputLength == sizeof OutputBuffer) ReportFlush();
    size_t Part = std::min(Text.size(), sizeof OutputBuffer - OutputLength);
    memcpy(OutputBuffer + OutputLength, Text.data(), Part);
    OutputLength += Part;
    Text.remove_prefix(Part);
  }
}

void ReportEndLine() {
  ReportWrite("\r\n");
  ReportFlush();
}

static void WriteErrorReport(const std::string& Text) {
  std::string Line = "x87bench: " + Text + "\n";
  PlatformWriteError(Line.data(), Line.size());
}

void ReportCheck() {
  if (PendingError == 0) return;
  WriteErrorReport("I/O error " + std::to_string(PendingError) + ": " +
                   PlatformErrorText(PendingError));
  PlatformExit(1);
}

void ReportFatal(std::string_view What) {
  WriteErrorReport(std::string(What));
  PlatformExit(1);
}

void ReportWaitForLine() {
  char Chunk[512];
  for (;;) {
    int Error = 0;
    long Done = PlatformReadInput(Chunk, sizeof Chunk, &Error);
    if (Done < 0) {
      RecordError(Error);
      return;
    }
    if (Done == 0) return;
    const void* LineFeed = memchr(Chunk, '\n', Done);
    if (LineFeed != nullptr) {
      // Bytes after the line are not ours to take where they can be given back.
      PlatformUnreadInput(Chunk + Done - static_cast<const char*>(LineFeed) - 1);
      return;
    }
  }
}
