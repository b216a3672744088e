#include "lab/Machine.h"

#include <cstring>

#include "TestCpu/TestCpu.h"
#include "platform/Cpuid.h"

static MachineIdentity Identity;

const MachineIdentity& Machine() { return Identity; }

void DecodeSignature(uint32_t Signature, MachineIdentity* Machine) {
  int Family = (Signature >> 8) & 0xF, Model = (Signature >> 4) & 0xF;
  Machine->Stepping = Signature & 0xF;
  Machine->Family = Family == 0xF ? Family + int((Signature >> 20) & 0xFF) : Family;
  Machine->Model =
      Family == 0x6 || Family == 0xF ? Model + int((Signature >> 16) & 0xF) * 16 : Model;
}

// Leaves 0x80000002 to 0x80000004, without the padding some vendors add.
static std::string BrandString() {
  if (Cpuid(0x80000000).Eax < 0x80000004) return "";
  char Text[49] = {};
  for (uint32_t Leaf = 0; Leaf < 3; Leaf++) {
    CpuidResult R = Cpuid(0x80000002 + Leaf);
    uint32_t Words[4] = {R.Eax, R.Ebx, R.Ecx, R.Edx};
    std::memcpy(Text + 16 * Leaf, Words, 16);
  }
  std::string Brand = Text;
  size_t First = Brand.find_first_not_of(' ');
  if (First == std::string::npos) return "";
  return Brand.substr(First, Brand.find_last_not_of(' ') - First + 1);
}

void IdentifyMachine(int Cpu, bool Bound) {
  Identity = {};
  Identity.Cpu = Cpu;
  Identity.Bound = Bound;
  if (Cpuid(0).Eax < 1) return;
  CpuidResult Leaf1 = Cpuid(1);
  DecodeSignature(Leaf1.Eax, &Identity);
  Identity.Hypervisor = (Leaf1.Ecx >> 31) & 1;
  Identity.Brand = BrandString();
}

void IdentifyRecordedMachine(const nlohmann::ordered_json& Context) {
  auto Number = [&](const char* Key) {
    auto Found = Context.find(Key);
    return Found != Context.end() && Found->is_number_integer() ? Found->get<int>() : 0;
  };
  auto Text = [&](const char* Key) {
    auto Found = Context.find(Key);
    return Found != Context.end() && Found->is_string() ? Found->get<std::string>() : "";
  };
  Identity = {};
  Identity.Recorded = Text("cpu_text").empty() ? "unknown" : Text("cpu_text");
  Identity.Brand = Text("cpu_brand");
  Identity.Family = Number("cpu_family");
  Identity.Model = Number("cpu_model");
  Identity.Stepping = Number("cpu_stepping");
  Identity.Hypervisor = Context.value("hypervisor", nlohmann::ordered_json()) == true;
  // -1: the record does not say where it ran.
  Identity.Cpu = -1;
  auto Bound = Context.find("cpu_bound");
  if (Bound != Context.end() && Bound->is_object() && Bound->contains("cpu") &&
      Bound->at("cpu").is_number_integer()) {
    Identity.Cpu = Bound->at("cpu").get<int>();
    Identity.Bound = Bound->value("held", nlohmann::ordered_json()) == true;
  }
}

std::string MachineLine() {
  const MachineIdentity& M = Identity;
  return (M.Recorded.empty() ? "" : "recorded on ") +
         (M.Brand.empty() ? "processor without a brand string" : M.Brand) + " (" +
         (M.Recorded.empty() ? CpuText() : M.Recorded) + ": family " + std::to_string(M.Family) +
         ", model " + std::to_string(M.Model) + ", stepping " + std::to_string(M.Stepping) + ")" +
         (M.Hypervisor ? ", under a hypervisor" : "") +
         (M.Cpu < 0 ? ""
          : M.Bound ? "; bound to CPU " + std::to_string(M.Cpu)
                    : "; not bound: CPU " + std::to_string(M.Cpu) + " refused") +
         "\n";
}

void AddMachineContext(nlohmann::ordered_json& Context) {
  const MachineIdentity& M = Identity;
  Context["cpu_brand"] = M.Brand;
  Context["cpu_family"] = M.Family;
  Context["cpu_model"] = M.Model;
  Context["cpu_stepping"] = M.Stepping;
  Context["hypervisor"] = M.Hypervisor;
  Context["cpu_bound"] = {{"cpu", M.Cpu}, {"held", M.Bound}};
}
