// The run: start-up, banner, binding, identification, the nine rows, the
// wait for Enter.
#include <exception>
#include <new>

#include "TestCpu/TestCpu.h"
#include "benchmark/Report.h"
#include "benchmark/ResultRow.h"
#include "benchmark/UnalignedRow.h"
#include "platform/Platform.h"
#include "rows/AlignedBlock.h"
#include "rows/AlignedRows.h"
#include "rows/Precision.h"

static const char BannerText[] =
    "Measure speed of floating point types (FPU calculations)\r\n"
    "x87bench: clocks per pass of small x87 loops\r\n"
    "  for single, double and extended operands,\r\n"
    "  on plain globals and on an aligned heap block,\r\n"
    "  each cell under its own precision control.\r\n";

// The decimal separator is set before any result is formatted. Binding comes before the block
// allocation, the CPU read and every timed row. Each check turns an earlier output failure into
// the error exit.
static void Run() {
  StartFpu();
  DecimalSeparator = PlatformDecimalSeparator();

  ReportWrite(BannerText);
  ReportEndLine();
  ReportCheck();

  PlatformBindToFirstProcessor();
  AllocateAlignedBlock();

  DetectCpu();
  WriteCpuLine();

  ReportWrite("Single / Double / Extended (clocks)\r\n");
  ReportEndLine();
  ReportCheck();

  RunUnalignedRow();
  RunAlignedRows();

  ReportWaitForLine();
  ReportCheck();
  ReportFlush();
}

// ReportFatal never returns, so the return below is reached only after a complete run.
int main() {
  PlatformStartup();
  // Nothing is recovered: whatever the run raises ends it with a report.
  try {
    Run();
  } catch (const std::bad_alloc&) {
    ReportFatal("out of memory");
  } catch (const std::exception& Error) {
    ReportFatal(Error.what());
  } catch (...) {
    ReportFatal("unexpected error");
  }
  return 0;
}
