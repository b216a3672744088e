#include <gtest/gtest.h>

#include "lab/Cells.h"
#include "lab/Commands.h"
#include "lab/Machine.h"
#include "lab/Statistics.h"

namespace {

struct SummaryCase {
  std::vector<double> Values;
  Summary Expected;
};

TEST(Summarise, Table) {
  const SummaryCase Cases[] = {
      {{4}, {4, 4, 4, 4, 0}},
      {{3, 1, 2}, {1, 2, 3, 2, 1}},
      // An even count: the median is the mean of the middle two.
      {{8, 2, 4, 6}, {2, 5, 8, 5, 2.581988897471611}},
      {{1, 1, 1, 9}, {1, 1, 9, 3, 4}},
      {{-2, 2}, {-2, 0, 2, 0, 2.8284271247461903}},
  };
  for (const SummaryCase& Case : Cases) {
    Summary Got = Summarise(Case.Values);
    EXPECT_EQ(Got.Minimum, Case.Expected.Minimum);
    EXPECT_EQ(Got.Median, Case.Expected.Median);
    EXPECT_EQ(Got.Maximum, Case.Expected.Maximum);
    EXPECT_DOUBLE_EQ(Got.Mean, Case.Expected.Mean);
    EXPECT_DOUBLE_EQ(Got.StandardDeviation, Case.Expected.StandardDeviation);
  }
}

// Signatures of known processors against the family, model and stepping
// their vendors publish: the extended fields count only where the rule says.
TEST(DecodeSignature, PublishedProcessors) {
  const struct {
    uint32_t Signature;
    int Family, Model, Stepping;
  } Cases[] = {
      {0x000A0671, 6, 167, 1},   // Intel Rocket Lake
      {0x000906EA, 6, 158, 10},  // Intel Coffee Lake
      {0x00000F29, 15, 2, 9},    // Intel Pentium 4 (Northwood)
      {0x00000543, 5, 4, 3},     // Intel Pentium MMX
      {0x00A10F11, 25, 17, 1},   // AMD EPYC (Genoa): family 0Fh + 0Ah
      {0x00800F12, 23, 1, 2},    // AMD EPYC (Naples): family 0Fh + 08h
      {0x00010F44, 15, 20, 4},   // family 0Fh: the extended model counts
      {0x00010544, 5, 4, 4},     // family 5: the extended model does not
  };
  for (const auto& Case : Cases) {
    MachineIdentity Machine;
    DecodeSignature(Case.Signature, &Machine);
    EXPECT_EQ(Machine.Family, Case.Family) << std::hex << Case.Signature;
    EXPECT_EQ(Machine.Model, Case.Model) << std::hex << Case.Signature;
    EXPECT_EQ(Machine.Stepping, Case.Stepping) << std::hex << Case.Signature;
  }
}

TEST(Cells, NamesInTheReportsOrder) {
  EXPECT_EQ(CellName(0), "row1/single");
  EXPECT_EQ(CellName(4), "row2/double");
  EXPECT_EQ(CellName(26), "row9/extended");
  EXPECT_EQ(CellRow(26), 9);
  EXPECT_EQ(CellType(26), OperandExtended);
}

TEST(AddJsonEntries, IterationsThenAggregates) {
  nlohmann::ordered_json Benchmarks = nlohmann::ordered_json::array();
  // 2600 ticks per microsecond: 26 ticks are 10 ns.
  AddJsonEntries(Benchmarks, "cells/row2/single", 3, {26, 52}, {30, 60}, 2600);
  ASSERT_EQ(Benchmarks.size(), 5u);
  EXPECT_EQ(Benchmarks[0]["run_type"], "iteration");
  EXPECT_EQ(Benchmarks[1]["repetition_index"], 1);
  EXPECT_DOUBLE_EQ(Benchmarks[1]["real_time"].get<double>(), 20.0);
  EXPECT_EQ(Benchmarks[1]["cycles"], 60.0);
  EXPECT_EQ(Benchmarks[2]["name"], "cells/row2/single_mean");
  EXPECT_EQ(Benchmarks[2]["run_name"], "cells/row2/single");
  EXPECT_EQ(Benchmarks[3]["aggregate_name"], "median");
  EXPECT_EQ(Benchmarks[3]["ticks"], 39.0);
  EXPECT_EQ(Benchmarks[4]["aggregate_name"], "stddev");
  for (const auto& Item : Benchmarks) EXPECT_EQ(Item["family_index"], 3);
}

}  // namespace
