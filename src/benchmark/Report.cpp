/*
 * Output goes through a 4096-byte static buffer that ReportWrite fills and flushes whenever it is
 * full. Errors from writes and reads are kept, first one first, in PendingError and end the run
 * only when ReportCheck is called, so callers pair each flush step with a check. ReportFatal
 * bypasses the buffer and writes straight to the error stream.
 */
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
    // On failure the rest of the buffer is not retried; the error waits for the next check.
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
    // Flushing only when full lets long text go out in pieces: with 4000 bytes held, a 200-byte
    // text copies 96, flushes, then copies 104.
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

void ReportCheck() {
  if (PendingError == 0) return;
  // PendingError is never reset here, because ReportFatal does not return.
  ReportFatal("I/O error " + std::to_string(PendingError) + ": " + PlatformErrorText(PendingError));
}

void ReportFatal(std::string_view What) {
  // Allocates nothing: memory may be what ran out.
  constexpr std::string_view Name = "x87bench: ";
  PlatformWriteError(Name.data(), Name.size());
  PlatformWriteError(What.data(), What.size());
  PlatformWriteError("\n", 1);
  PlatformExit(1);
}

void ReportWaitForLine() {
  char Chunk[512];
  for (;;) {
    int Error = 0;
    long Done = PlatformReadInputLine(Chunk, sizeof Chunk, &Error);
    if (Done < 0) RecordError(Error);
    // Done <= 0 covers both failure and end of input, so Chunk[Done - 1] is read only when
    // something arrived. A line longer than the chunk is read in several passes until one ends
    // with a line feed.
    if (Done <= 0 || Chunk[Done - 1] == '\n') return;
  }
}
