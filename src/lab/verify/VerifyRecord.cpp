/*
 * Reads back a result file written by verify --json and matches each recorded check against a
 * current case. ReadVerifyRecord checks the file's shape and version and indexes the checks by
 * group/name. ReadRecordedCheck then refuses a check whose instruction, operand texts or control
 * word no longer match the case. It parses the check's got field into a RecordedOutcome, through
 * ReadText for the text form or ReadFields for the object form. Finally it requires that the
 * record kept every status and EFLAGS bit the case now judges, returning "" when the outcome can
 * be used and otherwise the reason it cannot.
 */
#include "lab/verify/VerifyRecord.h"

#include <sstream>

#include "lab/Output.h"

namespace {

std::vector<std::string> Words(const std::string& Text) {
  std::istringstream Stream(Text);
  std::vector<std::string> Split;
  for (std::string Word; Stream >> Word;) Split.push_back(Word);
  return Split;
}

// Only one to four hex digits are taken, so stoul can neither throw nor exceed 16 bits. An empty
// text, which is what ReadFields gives for a missing field, fails.
bool ReadWord(const std::string& Text, uint16_t* Word) {
  if (Text.empty() || Text.size() > 4 ||
      Text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return false;
  *Word = uint16_t(std::stoul(Text, nullptr, 16));
  return true;
}

// The word after Key in Words ("status 3820/baff"): its value and, where
// given, its mask.
bool ReadKeyed(const std::vector<std::string>& Split, const char* Key, uint16_t* Value,
               uint16_t* Mask) {
  // Only the first occurrence of Key counts, and a Key that is the last word has no value. Without
  // a slash, Mask is left as it was: "status 3820" sets only Value, while "status 3820/baff" sets
  // both.
  for (size_t Index = 0; Index + 1 < Split.size(); Index++) {
    if (Split[Index] != Key) continue;
    const std::string& Text = Split[Index + 1];
    size_t Slash = Text.find('/');
    if (Slash == std::string::npos) return ReadWord(Text, Value);
    return ReadWord(Text.substr(0, Slash), Value) && ReadWord(Text.substr(Slash + 1), Mask);
  }
  return false;
}

std::string StringsText(const std::vector<std::string>& Strings) {
  std::string Text;
  for (const std::string& Item : Strings) Text += (Text.empty() ? "" : " ") + Item;
  return Text.empty() ? "none" : Text;
}

}  // namespace

// The version is optional; when it is absent, Record->Version keeps its previous value. On failure
// the function returns false with Error set, and Record holds the checks read so far.
bool ReadVerifyRecord(const std::string& Path, VerifyRecord* Record, std::string* Error) {
  nlohmann::ordered_json Whole;
  if (!ReadJsonFile(Path, &Whole, Error)) return false;
  if (!Whole.is_object() || !Whole.contains("checks") || !Whole["checks"].is_array()) {
    *Error = Path + ": not a result of x87lab verify --json (no \"checks\")";
    return false;
  }
  if (Whole.contains("version")) {
    if (!Whole["version"].is_number_integer() || Whole["version"].get<int>() < 1 ||
        Whole["version"].get<int>() > VerifyRecordVersion) {
      *Error = Path + ": format version " + Whole["version"].dump() + ", this build reads 1 to " +
               std::to_string(VerifyRecordVersion);
      return false;
    }
    Record->Version = Whole["version"].get<int>();
  }
  if (Whole.contains("context") && Whole["context"].is_object()) Record->Context = Whole["context"];
  size_t Index = 0;
  for (const auto& Entry : Whole["checks"]) {
    auto Text = [&](const char* Key) {
      return Entry.is_object() && Entry.contains(Key) && Entry[Key].is_string();
    };
    auto Field = [&](const char* Key) {
      return Entry.is_object() && Entry.contains(Key) &&
             (Entry[Key].is_string() || Entry[Key].is_object());
    };
    // Each check needs group, name, instruction and control_word as strings, expected and got as a
    // string or an object, and operands as an array of strings. The error message counts checks
    // from 1.
    bool Shaped = Text("group") && Text("name") && Text("instruction") && Text("control_word") &&
                  Field("expected") && Field("got") && Entry.contains("operands") &&
                  Entry["operands"].is_array();
    // Over a shaped entry the loop walks the operands, already known to be an array; an unshaped
    // entry gets an empty array, so the loop does nothing.
    for (const auto& Operand : Shaped ? Entry["operands"] : nlohmann::ordered_json::array())
      Shaped = Shaped && Operand.is_string();
    if (!Shaped) {
      *Error = Path + ": check " + std::to_string(Index + 1) +
               " lacks a group, name, instruction, control_word, operands, expected or got";
      return false;
    }
    RecordedCheck Check{Entry["group"],        Entry["name"],     Entry["instruction"],
                        Entry["control_word"], Entry["operands"], Entry["expected"],
                        Entry["got"]};
    std::string Key = Check.Group + "/" + Check.Name;
    // group/name must be unique. ByName maps it to Index, which equals the position the check is
    // about to take in Checks.
    if (!Record->ByName.emplace(Key, Index).second) {
      *Error = Path + ": " + Key + " recorded twice";
      return false;
    }
    Record->Checks.push_back(std::move(Check));
    Index++;
  }
  return true;
}

std::string RecordedAccumulator(const nlohmann::ordered_json& Field) {
  // A got in text form is itself the accumulator text; an object gives its "accumulator" string,
  // or "" where it has none.
  if (Field.is_string()) return Field.get<std::string>();
  auto Found = Field.find("accumulator");
  return Found != Field.end() && Found->is_string() ? Found->get<std::string>() : "";
}

namespace {

// A store's bytes, most significant first.
bool ReadStored(const std::string& Bytes, int Size, unsigned char* Stored) {
  // The text must be exactly two hex digits per byte and lists the most significant byte first, so
  // it is written from the end. For example, "1234" with Size 2 gives Stored[1] = 0x12 and
  // Stored[0] = 0x34.
  if (Bytes.size() != 2u * unsigned(Size) ||
      Bytes.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return false;
  for (int Byte = 0; Byte < Size; Byte++)
    Stored[Size - 1 - Byte] = uint8_t(std::stoul(Bytes.substr(2 * size_t(Byte), 2), nullptr, 16));
  return true;
}

// The got text of formats 1 and 2 ("3fff8000000000000000 status 3020 tags
// 0fff ..."), read into Read; false where it is not of the case's shape.
bool ReadText(const std::string& Got, const VerifyCase& Case, RecordedOutcome* Read) {
  VerifyOutcome& Outcome = Read->Outcome;
  // This exact text stands for a refused instruction, which counts as a failure with no values to
  // read.
  if (Got == "an illegal instruction (SIGILL)") {
    Outcome.Illegal = true;
    Outcome.Verdict = VerifyOutcome::Fail;
    return true;
  }
  std::vector<std::string> Split = Words(Got);
  size_t Values = 0;
  while (Values < Split.size() && Split[Values] != "status") Values++;
  size_t Wanted = Case.Check == CheckStatus ? 0 : Case.HasSecond ? 2 : 1;
  uint16_t NoMask;
  // The tags mask is read and thrown away, since DifferencesText compares tags whole.
  bool Shaped = Values == Wanted && (Values < 1 || ReadHex80(Split[0], &Outcome.Got)) &&
                (Values < 2 || ReadHex80(Split[1], &Outcome.Got2)) &&
                ReadKeyed(Split, "status", &Outcome.Status, &Read->StatusKept) &&
                ReadKeyed(Split, "tags", &Outcome.Tag, &NoMask);
  uint16_t Flags = 0;
  // EFLAGS are read only where the case judges them; otherwise Flags stays 0.
  if (Case.FlagsMask) Shaped = Shaped && ReadKeyed(Split, "eflags", &Flags, &Read->FlagsKept);
  Outcome.Flags = Flags;
  if (Case.StoredSize) {
    size_t At = 0;
    while (At < Split.size() && Split[At] != "stored") At++;
    Shaped = Shaped && At + 1 < Split.size() &&
             ReadStored(Split[At + 1], Case.StoredSize, Outcome.Stored);
  }
  return Shaped;
}

// The got object of format 3, read into Read; false where a field the case
// needs is missing or malformed.
bool ReadFields(const nlohmann::ordered_json& Got, const VerifyCase& Case, RecordedOutcome* Read) {
  auto Text = [&](const char* Key) {
    auto Found = Got.find(Key);
    return Found != Got.end() && Found->is_string() ? Found->get<std::string>() : std::string();
  };
  VerifyOutcome& Outcome = Read->Outcome;
  // null, or where and what: an unmasked case's fault record, or an
  // instruction refused.
  FaultNames Fault;
  // fault must be present, either as an object or as null; a missing fault, or one of any other
  // type, makes the object unreadable.
  auto Found = Got.find("fault");
  bool Faulted = Found != Got.end() && Found->is_object();
  if (Faulted) {
    Fault = {Found->value("at", ""), Found->value("exception", "")};
    // A refused instruction stops reading here, with no values or words needed.
    if (Fault.Exception == "illegal instruction") {
      Outcome.Illegal = true;
      Outcome.Verdict = VerifyOutcome::Fail;
      return true;
    }
  } else if (Found == Got.end() || !Found->is_null()) {
    return false;
  }
  bool Values = Case.Check != CheckStatus;
  bool Second = Values && Case.HasSecond;
  // st0 is needed unless the case judges status only. The second result comes from the fault
  // object where the case holds a fault, and from st1 otherwise. status and tags are always
  // required.
  bool Shaped = (!Values || ReadHex80(Text("st0"), &Outcome.Got)) &&
                (!Second || (HoldsFault(Case) ? Faulted && ReadFault(Fault, &Outcome.Got2)
                                              : ReadHex80(Text("st1"), &Outcome.Got2))) &&
                ReadWord(Text("status"), &Outcome.Status) && ReadWord(Text("tags"), &Outcome.Tag);
  // status_kept and eflags_kept are optional; without them, the kept masks keep the values Read
  // already had.
  if (Got.contains("status_kept"))
    Shaped = Shaped && ReadWord(Text("status_kept"), &Read->StatusKept);
  uint16_t Flags = 0;
  if (Case.FlagsMask) {
    Shaped = Shaped && ReadWord(Text("eflags"), &Flags);
    if (Got.contains("eflags_kept"))
      Shaped = Shaped && ReadWord(Text("eflags_kept"), &Read->FlagsKept);
  }
  Outcome.Flags = Flags;
  if (Case.StoredSize)
    Shaped = Shaped && ReadStored(Text("stored"), Case.StoredSize, Outcome.Stored);
  return Shaped;
}

}  // namespace

std::string ReadRecordedCheck(const VerifyRecord& Record, const RecordedCheck& Check,
                              const VerifyCase& Case, RecordedOutcome* Read) {
  // Any returned text explains why the record cannot stand for this case. The control word is
  // compared as WordHex text, so it must be spelled exactly the way WordHex spells it.
  if (Check.Instruction != VerifyInstruction(Case.Routine))
    return "recorded for " + Check.Instruction + ", now " + VerifyInstruction(Case.Routine);
  std::vector<std::string> Operands = VerifyOperands(Case);
  if (Check.Operands != Operands)
    return "operands recorded " + StringsText(Check.Operands) + ", now " + StringsText(Operands);
  if (Check.ControlWord != WordHex(Case.ControlWord))
    return "control word recorded " + Check.ControlWord + ", now " + WordHex(Case.ControlWord);
  // ReadVerifyRecord admitted only a string or an object for got, so the string branch always
  // holds a string.
  bool Shaped = Check.Got.is_object() ? ReadFields(Check.Got, Case, Read)
                                      : ReadText(Check.Got.get<std::string>(), Case, Read);
  if (!Shaped) return "its result " + Check.Got.dump() + " is not of this case's shape";
  // A refused instruction skips the mask checks, since it has no status to judge.
  if (Read->Outcome.Illegal) return "";
  // Before version 2 the record kept only the bits its expectation judged.
  if (Record.Version < 2) {
    // A record from before version 2 takes its masks from the expectation text, as in "status
    // 3820/baff". It fails if there is no status key, or no eflags key where the case judges
    // flags.
    uint16_t Value;
    std::vector<std::string> Expected =
        Words(Check.Expected.is_string() ? Check.Expected.get<std::string>() : "");
    if (!ReadKeyed(Expected, "status", &Value, &Read->StatusKept) ||
        (Case.FlagsMask && !ReadKeyed(Expected, "eflags", &Value, &Read->FlagsKept)))
      return "its expectation " + Check.Expected.dump() + " gives no status mask";
  }
  const VerifyOutcome& Outcome = Read->Outcome;
  // These are the bits the case now judges for the recorded values but that the record did not
  // keep. For example, judged 0x4700 against kept 0x0700 leaves 0x4000, the C3 bit, so the record
  // is refused.
  uint16_t Lacking =
      uint16_t(ExpectedStatus(Case, Outcome.Got, Outcome.Got2).Mask & ~Read->StatusKept);
  if (Lacking) return "the record lacks status bits " + WordHex(Lacking) + " that are judged now";
  if (Case.FlagsMask & ~Read->FlagsKept)
    return "the record lacks EFLAGS bits " + WordHex(uint16_t(Case.FlagsMask & ~Read->FlagsKept));
  return "";
}
