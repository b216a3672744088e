// x87lab verify --judge: what a verify run recorded elsewhere (another
// processor, an emulator), read back so that this build judges it.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lab/verify/Verify.h"

// The format of verify's JSON results. 3: `expected` and `got` are
// objects (st0, st1, status, tags, stored, eflags, fault); 2: one line of
// text each, `got` with the whole status word and EFLAGS as the x87 left
// them; 1 (no "version"): text, both ANDed with the masks its `expected`
// gives. A record may say that it kept only some bits of a word
// (status_kept, or "status 3020/baff" in text).
constexpr int VerifyRecordVersion = 3;

struct RecordedCheck {
  std::string Group, Name, Instruction, ControlWord;
  std::vector<std::string> Operands;
  nlohmann::ordered_json Expected, Got;  // text or objects, by the format
};

struct VerifyRecord {
  int Version = 1;
  nlohmann::ordered_json Context = nlohmann::ordered_json::object();
  std::vector<RecordedCheck> Checks;
  std::map<std::string, size_t> ByName;  // group/name: index in Checks
};

// Reads a `verify --json` result. False, with the reason, when the file
// cannot be read or is no such result.
bool ReadVerifyRecord(const std::string& Path, VerifyRecord* Record, std::string* Error);

// What a recorded check says the x87 gave, as a live run's outcome (not
// yet judged), and the status and EFLAGS bits the record holds.
struct RecordedOutcome {
  VerifyOutcome Outcome{};
  uint16_t StatusKept = 0xFFFF, FlagsKept = 0xFFFF;
};

// A kernel's recorded accumulator, in either form; "" where there is none.
std::string RecordedAccumulator(const nlohmann::ordered_json& Field);

// Reads a recorded check of Case back. "", or why it cannot be judged here:
// its operands or control word are not the case's, its `got` is not of
// the case's shape, or it lacks bits that this build judges.
std::string ReadRecordedCheck(const VerifyRecord& Record, const RecordedCheck& Check,
                              const VerifyCase& Case, RecordedOutcome* Read);
