/*
 * Reads CPUID into the global CpuInfo. Leaf 0 gives the vendor and the highest standard leaf, leaf
 * 1 the signature fields and feature flags, and leaf 2 cache descriptor bytes, which are marked in
 * a 256-entry seen table. For AMD, an extended leaf gives the second-level cache size. Each later
 * leaf is read only when leaf 0 reports it, and reading stops at the first one missing. DetectCpu
 * then lets the descriptor table overwrite the cache size, and CpuText and WriteCpuLine turn the
 * vendor and signature into the report's CPU line.
 */
#include "TestCpu/TestCpu.h"

#include <cstdio>
#include <cstring>

#include "benchmark/Report.h"
#include "platform/Cpuid.h"

CpuInfoRecord CpuInfo;

namespace {

constexpr uint32_t IntelEdx = 0x49656E69;  // "ineI" of GenuineIntel
constexpr uint32_t AmdEdx = 0x69746E65;    // "enti" of AuthenticAMD

// Second-level cache size by descriptor byte; the first row with any
// descriptor seen decides.
struct CacheRow {
  // Only the first Count entries are used.
  uint8_t Descriptors[3];
  int Count;
  int32_t Size;
};
constexpr CacheRow CacheRows[] = {
    {{0x41, 0x79}, 2, 0x20000},       {{0x42, 0x7A, 0x82}, 3, 0x40000},
    {{0x43, 0x7B, 0x83}, 3, 0x80000}, {{0x44, 0x7C, 0x84}, 3, 0x100000},
    {{0x45, 0x85}, 2, 0x200000},
};

// Count stays below 32 so the mask shift is defined; for example Value 0x1234, Low 4, Count 4
// gives 0x3.
int32_t Bits(uint32_t Value, int Low, int Count) {
  return static_cast<int32_t>((Value >> Low) & ((uint32_t{1} << Count) - 1));
}

// A set top bit marks a register without valid descriptors. FirstByte 1 skips EAX's low byte,
// which holds the call count.
void MarkDescriptors(uint32_t Register, int FirstByte) {
  if (Register & 0x80000000) return;  // holds no descriptors
  for (int Byte = FirstByte; Byte < 4; Byte++)
    CpuInfo.DescriptorSeen[(Register >> (8 * Byte)) & 0xFF] = 1;
}

// Rows are scanned in table order, so an earlier row wins even when a later row's descriptor was
// also seen.
void ApplyDescriptorTable() {
  for (const CacheRow& Row : CacheRows) {
    for (int I = 0; I < Row.Count; I++) {
      if (CpuInfo.DescriptorSeen[Row.Descriptors[I]]) {
        CpuInfo.L2CacheSize = Row.Size;
        return;
      }
    }
  }
}

void ReadLeaves() {
  CpuidResult Leaf0 = Cpuid(0);
  CpuInfo.MaxStandardLeaf = static_cast<int32_t>(Leaf0.Eax);
  memcpy(CpuInfo.Vendor, &Leaf0.Ebx, 4);
  memcpy(CpuInfo.Vendor + 4, &Leaf0.Edx, 4);
  memcpy(CpuInfo.Vendor + 8, &Leaf0.Ecx, 4);
  // Only EDX is compared, so any vendor sharing that word with one of the two gets its kind.
  CpuInfo.VendorKind = Leaf0.Edx == IntelEdx ? 0 : Leaf0.Edx == AmdEdx ? 1 : -1;
  if (CpuInfo.MaxStandardLeaf < 1) return;

  CpuidResult Leaf1 = Cpuid(1);
  CpuInfo.Signature = Leaf1.Eax;
  CpuInfo.Stepping = Bits(Leaf1.Eax, 0, 4);
  CpuInfo.Model = Bits(Leaf1.Eax, 4, 4);
  CpuInfo.Family = Bits(Leaf1.Eax, 8, 4);
  CpuInfo.ProcessorType = Bits(Leaf1.Eax, 12, 3);
  CpuInfo.ExtendedModel = Bits(Leaf1.Eax, 16, 4);
  CpuInfo.ExtendedFamily = Bits(Leaf1.Eax, 20, 8);
  CpuInfo.BrandIndex = Bits(Leaf1.Ebx, 0, 8);
  // Bits 8 to 15 count 8-byte units; shifting the masked value right by 5 multiplies the field by
  // 8, so a field of 8 gives 0x800 >> 5 = 64 bytes.
  CpuInfo.ClflushLineSize = static_cast<int32_t>((Leaf1.Ebx & 0xFF00) >> 5);
  CpuInfo.LogicalProcessors = Bits(Leaf1.Ebx, 16, 8);
  CpuInfo.InitialApicId = Bits(Leaf1.Ebx, 24, 8);
  CpuInfo.FeatureFlags = Leaf1.Edx;
  if (CpuInfo.MaxStandardLeaf < 2) return;

  // The first call is made only to read the count in the low byte of EAX; the loop then repeats
  // the call that many times.
  CpuInfo.Leaf2Count = static_cast<int32_t>(Cpuid(2).Eax & 0xFF);
  for (int Call = 0; Call < CpuInfo.Leaf2Count; Call++) {
    CpuidResult Leaf2 = Cpuid(2);
    MarkDescriptors(Leaf2.Eax, 1);  // its low byte is the count
    MarkDescriptors(Leaf2.Ebx, 0);
    MarkDescriptors(Leaf2.Ecx, 0);
    MarkDescriptors(Leaf2.Edx, 0);
  }

  // This is reached only past both early exits, so the -1 means leaf 2 was read, and the table or
  // the AMD leaf may replace it.
  CpuInfo.L2CacheSize = -1;
  if (CpuInfo.VendorKind == 1) {
    CpuInfo.MaxExtendedLeaf = static_cast<int32_t>(Cpuid(0x80000000).Eax);
    // Read whatever the highest extended leaf says.
    CpuInfo.L2CacheSize = static_cast<int32_t>((Cpuid(0x80000006).Ecx >> 16) << 10);
  }
}

}  // namespace

void DetectCpu() {
  // DescriptorSeen is never cleared, so marks from an earlier call still count here.
  ReadLeaves();
  // After the early exits no descriptor is seen and nothing changes.
  ApplyDescriptorTable();
}

std::string CpuText() {
  char Hex[16];
  // %05X pads to five digits, and a wider signature prints in full.
  snprintf(Hex, sizeof Hex, "%05X", static_cast<unsigned>(CpuInfo.Signature));
  // All 12 vendor bytes go in as they are, including any zero bytes.
  return std::string(CpuInfo.Vendor, sizeof CpuInfo.Vendor) + "." + Hex;
}

void WriteCpuLine() {
  ReportWrite("CPU ");
  ReportWrite(CpuText());
  // This CR LF plus the one from ReportEndLine leaves an empty line after the CPU line.
  ReportWrite("\r\n");
  ReportEndLine();
  ReportCheck();
}
