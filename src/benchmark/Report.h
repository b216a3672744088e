// The report stream: buffered standard output, the final wait on standard
// input, and the error exit that a failed console operation leads to.
#pragma once

#include <string_view>

// Appends text; no line end.
void ReportWrite(std::string_view Text);
// Appends CR LF, then flushes.
void ReportEndLine();
// Delivers the buffered text.
void ReportFlush();
// Ends the run (error report on stderr, exit 1) if a write, flush or read
// has failed since the last check; otherwise does nothing.
void ReportCheck();
// Reads and discards input up to and including the next line feed, or to
// the end of input. Nothing read is kept.
void ReportWaitForLine();
// Ends the run with an error report that is not an I/O error.
[[noreturn]] void ReportFatal(std::string_view What);
