// CPU identification: CPUID once per run, the answers in one record.
#pragma once

#include <cstdint>
#include <string>

struct CpuInfoRecord {
  int32_t MaxStandardLeaf;
  char Vendor[12];     // no length, no terminator
  int32_t VendorKind;  // 0 Intel, 1 AMD, -1 other, by EDX of leaf 0 alone
  uint32_t Signature;
  int32_t Stepping;
  int32_t Model;
  int32_t Family;
  int32_t ProcessorType;
  int32_t ExtendedModel;
  int32_t ExtendedFamily;
  int32_t BrandIndex;
  int32_t ClflushLineSize;  // in bytes
  int32_t LogicalProcessors;
  int32_t InitialApicId;
  uint32_t FeatureFlags;
  int32_t Leaf2Count;
  uint8_t DescriptorSeen[256];
  int32_t MaxExtendedLeaf;
  int32_t L2CacheSize;  // bytes; -1 unknown after leaf 2, 0 when leaf 2 was not read
};

extern CpuInfoRecord CpuInfo;

// Fills CpuInfo; fields it does not reach keep what they held.
void DetectCpu();

// The vendor text as it stands, ".", the signature in at least five
// upper-case hexadecimal digits.
std::string CpuText();

// Writes "CPU " and the CPU text, CR LF, a line end, check.
void WriteCpuLine();
