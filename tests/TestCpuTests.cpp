// CPU identification against scripted processors: a fake CPUID, linked in
// place of the instruction, replays register values per leaf and records
// the leaves asked for.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "TestCpu/TestCpu.h"
#include "platform/Cpuid.h"

namespace {

std::map<uint32_t, std::vector<CpuidResult>> Script;
std::map<uint32_t, size_t> Replayed;
std::vector<uint32_t> Calls;

}  // namespace

// Successive calls of one leaf take successive scripted answers; the last
// one repeats.
CpuidResult Cpuid(uint32_t Leaf) {
  Calls.push_back(Leaf);
  const std::vector<CpuidResult>& Answers = Script[Leaf];
  if (Answers.empty()) return {};
  size_t& Next = Replayed[Leaf];
  return Answers[std::min(Next++, Answers.size() - 1)];
}

namespace {

CpuidResult Leaf0(int32_t MaxLeaf, const char (&Vendor)[13]) {
  CpuidResult R{static_cast<uint32_t>(MaxLeaf), 0, 0, 0};
  memcpy(&R.Ebx, Vendor, 4);
  memcpy(&R.Edx, Vendor + 4, 4);
  memcpy(&R.Ecx, Vendor + 8, 4);
  return R;
}

struct Processor {
  const char* Name;
  CpuidResult Leaf0;
  std::vector<CpuidResult> Leaf2;  // the count call first
  uint32_t L2Ecx;                  // ECX of leaf 0x80000006
  // Expected:
  int32_t VendorKind;
  int32_t L2CacheSize;
  uint32_t MaxExtendedLeaf;
  std::vector<uint32_t> Calls;
};

const CpuidResult Leaf1{0x000906EA, 0x12345678, 0x7FFAFBFF, 0xBFEBFBFF};
const uint32_t Ext = 0x80000000, Ext6 = 0x80000006;

void Detect(const Processor& P, CpuidResult Leaf1Answer = Leaf1) {
  CpuInfo = {};
  Script = {{0, {P.Leaf0}},
            {1, {Leaf1Answer}},
            {2, P.Leaf2},
            {Ext, {{0x80000008, 0, 0, 0}}},
            {Ext6, {{0, 0, P.L2Ecx, 0}}}};
  Replayed.clear();
  Calls.clear();
  DetectCpu();
}

TEST(DetectCpu, ScriptedProcessors) {
  const CpuidResult Count1{0x01, 0x80000000, 0x80000000, 0x80000000};
  const CpuidResult Count0{0x00, 0, 0, 0};
  // clang-format off
  const Processor Cases[] = {
      {"Intel, no listed descriptor", Leaf0(5, "GenuineIntel"), {Count1}, 0,
       0, -1, 0, {0, 1, 2, 2}},
      {"AMD reads the extended leaves", Leaf0(5, "AuthenticAMD"), {Count0}, 0x02000000,
       1, 0x80000, 0x80000008, {0, 1, 2, Ext, Ext6}},
      {"AMD, descriptor 0x42 overrides", Leaf0(5, "AuthenticAMD"),
       {{0x01, 0, 0, 0}, {0x4201, 0, 0, 0}}, 0x02000000,
       1, 0x40000, 0x80000008, {0, 1, 2, 2, Ext, Ext6}},
      {"other vendor, descriptor 0x44", Leaf0(2, "CyrixInstead"),
       {{0x01, 0, 0, 0}, {0x01, 0x44, 0, 0}}, 0,
       -1, 0x100000, 0, {0, 1, 2, 2}},
      {"only characters 5 to 8 decide", Leaf0(2, "XXXXineIXXXX"), {Count0}, 0,
       0, -1, 0, {0, 1, 2}},
      {"leaf 0 only", Leaf0(0, "GenuineIntel"), {}, 0,
       0, 0, 0, {0}},
      {"negative highest leaf", Leaf0(-5, "AuthenticAMD"), {}, 0,
       1, 0, 0, {0}},
      {"highest leaf 1: no leaf 2, no extended leaves", Leaf0(1, "AuthenticAMD"), {}, 0,
       1, 0, 0, {0, 1}},
      {"count 3: three more calls; row 3 before row 4", Leaf0(2, "GenuineIntel"),
       {{0x03, 0, 0, 0}, {0x7C03, 0, 0, 0}, {0x03, 0, 0x43, 0}, {0x03, 0, 0, 0}}, 0,
       0, 0x80000, 0, {0, 1, 2, 2, 2, 2}},
      {"low byte of EAX is the count, not a descriptor", Leaf0(2, "GenuineIntel"),
       {{0x01, 0, 0, 0}, {0x41, 0, 0, 0}}, 0,
       0, -1, 0, {0, 1, 2, 2}},
      {"0x41 in EDX is a descriptor", Leaf0(2, "GenuineIntel"),
       {{0x01, 0, 0, 0}, {0x01, 0, 0, 0x41000000}}, 0,
       0, 0x20000, 0, {0, 1, 2, 2}},
  };
  // clang-format on
  for (const Processor& P : Cases) {
    SCOPED_TRACE(P.Name);
    Detect(P);
    EXPECT_EQ(CpuInfo.VendorKind, P.VendorKind);
    EXPECT_EQ(CpuInfo.L2CacheSize, P.L2CacheSize);
    EXPECT_EQ(static_cast<uint32_t>(CpuInfo.MaxExtendedLeaf), P.MaxExtendedLeaf);
    EXPECT_EQ(Calls, P.Calls);
    EXPECT_EQ(memcmp(CpuInfo.Vendor, &P.Leaf0.Ebx, 4), 0);
  }
}

TEST(DetectCpu, LeafOneFields) {
  // Every field at its widest; ProcessorType has three bits.
  Detect({"", Leaf0(1, "GenuineIntel"), {}, 0, 0, 0, 0, {}}, {0x0FF77FFF, 0xAABB1122, 0, 0x1234});
  EXPECT_EQ(CpuInfo.Signature, 0x0FF77FFFu);
  EXPECT_EQ(CpuInfo.Stepping, 0xF);
  EXPECT_EQ(CpuInfo.Model, 0xF);
  EXPECT_EQ(CpuInfo.Family, 0xF);
  EXPECT_EQ(CpuInfo.ProcessorType, 7);
  EXPECT_EQ(CpuInfo.ExtendedModel, 7);
  EXPECT_EQ(CpuInfo.ExtendedFamily, 0xFF);
  EXPECT_EQ(CpuInfo.BrandIndex, 0x22);
  EXPECT_EQ(CpuInfo.ClflushLineSize, 0x11 * 8);
  EXPECT_EQ(CpuInfo.LogicalProcessors, 0xBB);
  EXPECT_EQ(CpuInfo.InitialApicId, 0xAA);
  EXPECT_EQ(CpuInfo.FeatureFlags, 0x1234u);
  EXPECT_EQ(CpuInfo.Leaf2Count, 0);
  EXPECT_EQ(CpuInfo.L2CacheSize, 0) << "leaf 2 never read";
}

TEST(DetectCpu, DescriptorMarking) {
  // EBX has bit 31 set and holds listed descriptors: nothing of it counts.
  // ECX holds the byte 0, which is marked like any other.
  Detect({"",
          Leaf0(2, "GenuineIntel"),
          {{0x01, 0, 0, 0}, {0x00FE0001, 0x80414243, 0x00000510, 0}},
          0,
          0,
          0,
          0,
          {}});
  std::vector<int> Seen;
  for (int Byte = 0; Byte < 256; Byte++)
    if (CpuInfo.DescriptorSeen[Byte]) Seen.push_back(Byte);
  EXPECT_EQ(Seen, (std::vector<int>{0x00, 0x05, 0x10, 0xFE}));
  EXPECT_EQ(CpuInfo.Leaf2Count, 1);
  EXPECT_EQ(CpuInfo.L2CacheSize, -1);

  // Flags accumulate over calls of DetectCpu.
  Script[2] = {{0x01, 0, 0, 0}, {0x01, 0, 0, 0x45}};
  Replayed.clear();
  DetectCpu();
  EXPECT_EQ(CpuInfo.DescriptorSeen[0xFE], 1);
  EXPECT_EQ(CpuInfo.L2CacheSize, 0x200000);
}

TEST(CpuText, VendorAsItStandsAndSignature) {
  struct Case {
    uint32_t Signature;
    const char* Text;
  };
  const Case Cases[] = {
      {0, "GenuineIntel.00000"},         {0xABC, "GenuineIntel.00ABC"},
      {0xABCDE, "GenuineIntel.ABCDE"},   {0x906EA, "GenuineIntel.906EA"},
      {0x100F42, "GenuineIntel.100F42"}, {0xFFFFFFFF, "GenuineIntel.FFFFFFFF"},
  };
  for (const Case& C : Cases) {
    CpuInfo = {};
    memcpy(CpuInfo.Vendor, "GenuineIntel", 12);
    CpuInfo.Signature = C.Signature;
    EXPECT_EQ(CpuText(), C.Text);
  }
  memcpy(CpuInfo.Vendor, "  Odd\0Vendor", 12);
  CpuInfo.Signature = 0xABC;
  EXPECT_EQ(CpuText(), std::string("  Odd\0Vendor.00ABC", 18));
}

}  // namespace
