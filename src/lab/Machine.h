// Which machine a result comes from: enough to tell two apart.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

struct MachineIdentity {
  std::string Brand;                        // CPUID's brand string, "" where it has none
  int Family = 0, Model = 0, Stepping = 0;  // decoded from the signature
  bool Hypervisor = false;                  // CPUID's bit: running under a hypervisor
  int Cpu = 0;                              // the processor asked for
  bool Bound = false;                       // whether the binding to it held
  std::string Recorded;  // the CPU line's text of a record's machine, "" for this one
};

// Family, model and stepping from leaf 1's EAX, with the extended fields
// where the vendors' rule adds them.
void DecodeSignature(uint32_t Signature, MachineIdentity* Machine);

// Reads CPUID and records the binding.
void IdentifyMachine(int Cpu, bool Bound);
const MachineIdentity& Machine();
// The machine a result was recorded on, from its context, in place of
// this one.
void IdentifyRecordedMachine(const nlohmann::ordered_json& Context);

// The table's first line: processor, its signature decoded, hypervisor,
// binding.
std::string MachineLine();
// The context keys: cpu_brand, cpu_family, cpu_model, cpu_stepping,
// hypervisor, cpu_bound.
void AddMachineContext(nlohmann::ordered_json& Context);
