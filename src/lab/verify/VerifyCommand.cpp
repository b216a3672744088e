// x87lab verify: does this x87 compute what the hardware computes?
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "benchmark/UnalignedRow.h"
#include "lab/Cells.h"
#include "lab/Commands.h"
#include "lab/Machine.h"
#include "lab/Output.h"
#include "lab/verify/Verify.h"
#include "lab/verify/VerifyFormats.h"
#include "lab/verify/VerifyRecord.h"
#include "rows/AlignedBlock.h"
#include "rows/KernelModel.h"
#include "rows/Precision.h"

// Every name accepted by --group and --skip, in the order in which the summary table prints its
// rows; a kernel check belongs to "kernels", and a case belongs to whichever group its table entry
// names.
const std::vector<const char*> VerifyGroups = {
    "arithmetic",        "precision-scope", "transcendental", "range",
    "integer-and-scale", "special",         "transfer",       "operand-forms",
    "compare",           "control",         "state",          "exceptions",
    "unmasked",          "operand-classes", "prepared",       "kernels"};

namespace {

// Another name for VerifyGroups, used for the validation and the summary loops below.
const std::vector<const char*>& Groups = VerifyGroups;

// One row of the report: either a verification case run or re-judged, or a kernel loop, which has
// no Case, no operands and no ulp error.
struct Check {
  std::string Group, Name, Instruction;
  // The control word the operation ran under; for kernels it comes from KernelControlWord.
  uint16_t ControlWord;
  std::vector<std::string> Operands;
  // The "in full" text of the expectation and the result, and the same as
  // the JSON's objects.
  std::string Expected, Got;
  nlohmann::ordered_json ExpectedFields, GotFields;
  // Set only for cases checked by ulp; UlpError is meaningful only then, and only then does it
  // feed the table's largest-error column and the JSON's ulp_error.
  bool HasUlp;
  double UlpError;
  // Indexes three-element arrays as pass, fail and info (0, 1, 2), both in the summary counts and
  // in Statuses.
  int Verdict;  // VerifyOutcome's
  // Verify's case and what it gave, for the readable text (none for the
  // kernels); the deviations that explain a failure.
  const VerifyCase* Case = nullptr;
  // Copied by value, so the failure text and the deviation examples can be rebuilt later without
  // running the case again.
  VerifyOutcome Outcome{};
  // Filled after all cases have run, from ChooseExplanations; for a failure, empty means no
  // deviation explains it.
  Explanation Deviations;
};

// The final accumulators of the kernels whose sums are exact facts: rows 1
// to 5, single, double and extended.
const char* const ExactSums[15] = {
    "4984ce08", "412e847fffeae4e9", "4012f42400000017635a",  // row 1
    "4984ce08", "412e847fffeae4e9", "4012f42400000017635a",  // addition
    "00000000", "0000000000000000", "00000000000000000000",  // multiplication
    "4ca5634d", "4197d78400000000", "4019bebc200000000000",  // division
    "4a3ac2b7", "41482052d4929792", "4014c10296a4033ff7c0",  // square root
};

// Row 1 runs under StartControlWord unchanged, while later rows get that word with the precision
// set for the cell's operand type.
uint16_t KernelControlWord(int Cell) {
  OperandType Type = CellType(Cell);
  return CellRow(Cell) > 1 ? WithPrecision(StartControlWord, Type) : StartControlWord;
}

// Fills only the fields a kernel has: the verdict is a plain string comparison of the two
// accumulator hex texts, HasUlp stays false and Case stays null.
Check KernelCheck(int Cell, const std::string& Expected, const std::string& Got) {
  Check Item{};
  Item.Group = "kernels";
  Item.Name = CellName(Cell);
  Item.Instruction = "kernel";
  Item.ControlWord = KernelControlWord(Cell);
  Item.Expected = Expected;
  Item.Got = Got;
  Item.ExpectedFields = {{"accumulator", Expected}};
  Item.GotFields = {{"accumulator", Got}};
  Item.Verdict = Expected == Got ? VerifyOutcome::Pass : VerifyOutcome::Fail;
  return Item;
}

// The 27 timed loops run whole, their accumulators against the exact sums
// or, in rows 6 to 9, the model fed with this x87's own function value.
std::vector<Check> KernelChecks(const std::vector<int>& Chosen) {
  // Byte widths of single, double and extended values, indexed by OperandType; for example, an
  // 8-digit single sum corresponds to 4 bytes.
  static const int Widths[] = {4, 8, 10};
  // The same 0.1 rounded to each operand type, indexed by Type and handed to FunctionValue for the
  // model of rows 6 to 9.
  static const long double Operands[] = {0.1f, 0.1, 0.1L};
  std::vector<Check> Checks;
  for (int Cell : Chosen) {
    int Row = CellRow(Cell);
    OperandType Type = CellType(Cell);
    ShowProgress("kernels: " + CellName(Cell));
    // Runs the cell's whole timed loop, which leaves its accumulator in one of the memory slots
    // chosen next.
    RunCell(Cell);
    // Row 1 has a separate sum per type; every later row leaves its accumulator at
    // AccumulatorOffset inside AlignedBlock.
    unsigned char* Slot = Row > 1                 ? AlignedBlock + AccumulatorOffset
                          : Type == OperandSingle ? SingleSum
                          : Type == OperandDouble ? DoubleSum
                                                  : ExtendedSum;
    std::string Expected;
    if (Row <= 5) {
      // Uses Cell directly as the index, which assumes the 15 cells of rows 1 to 5 are numbered 0
      // to 14 in the same row and type order as the table.
      Expected = ExactSums[Cell];
    } else {
      unsigned char Model[16];
      // The function value and the model are computed under the kernel's own control word, so the
      // rounding matches the loop's; the lab's word is restored afterwards.
      SetControlWord(KernelControlWord(Cell));
      long double F = FunctionValue(AlignedRow(Row - 2), Operands[Type]);
      ModelAccumulation(Type, F, IterationCount, Model);
      SetControlWord(LabControlWord);
      Expected = SlotHex(Model, Widths[Type]);
    }
    Checks.push_back(KernelCheck(Cell, Expected, SlotHex(Slot, Widths[Type])));
  }
  return Checks;
}

// "fdiv 1, 3 under PC 64, RC nearest, exceptions masked".
// Only for a check with its case (not the kernels).
std::string OperationText(const Check& Item) {
  std::string Text = Item.Instruction;
  std::vector<VerifyOperandSlot> Slots = VerifyOperandSlots(*Item.Case);
  for (size_t Index = 0; Index < Slots.size(); Index++)
    Text += (Index ? ", " : " ") + SlotDecimal(Item.Instruction, Slots[Index]);
  return Text + " under " + ControlText(Item.ControlWord);
}

// A case's check: its expectation and what it gave, as the "in full" text
// and as JSON objects. Kept: the status and EFLAGS bits a record kept
// (all of them for a run here: what the x87 left, so that a rule made
// later can judge it).
Check CaseCheck(const VerifyCase& Case, const VerifyOutcome& Outcome, uint16_t StatusKept,
                uint16_t FlagsKept) {
  // Value-initialised so that the kernel-only and optional fields start as zero, null or empty.
  Check Item{};
  Item.Group = Case.Group;
  Item.Name = Case.Name;
  Item.Instruction = VerifyInstruction(Case.Routine);
  Item.ControlWord = Case.ControlWord;
  Item.Operands = VerifyOperands(Case);
  Item.HasUlp = Case.Check == CheckUlp || Case.Check == CheckUlpInfo;
  Item.UlpError = Outcome.UlpError;
  Item.Verdict = Outcome.Verdict;
  Item.Case = &Case;
  Item.Outcome = Outcome;
  nlohmann::ordered_json& Want = Item.ExpectedFields;
  nlohmann::ordered_json& Have = Item.GotFields;
  Want = nlohmann::ordered_json::object();
  Have = nlohmann::ordered_json::object();
  // Cases checked on status alone have no register values in either the JSON or the one-line text.
  if (Case.Check != CheckStatus) {
    Want["st0"] = Hex80(Case.Expected);
    Have["st0"] = Hex80(Outcome.Got);
    // For a case that holds a fault, the second result describes the fault rather than ST1, so it
    // is shown by name instead of as a register.
    if (HoldsFault(Case)) {
      FaultNames Wanted = NameFault(Case.Expected2), Had = NameFault(Outcome.Got2);
      Want["fault"] = {{"at", Wanted.At}, {"exception", Wanted.Exception}};
      Have["fault"] = {{"at", Had.At}, {"exception", Had.Exception}};
    } else if (Case.HasSecond) {
      Want["st1"] = Hex80(Case.Expected2);
      Have["st1"] = Hex80(Outcome.Got2);
    }
  }
  StatusExpectation Status = ExpectedStatus(Case, Outcome.Got, Outcome.Got2);
  Want["status"] = WordHex(Status.Value);
  Want["status_mask"] = WordHex(Status.Mask);
  Have["status"] = WordHex(Outcome.Status);
  // 0xFFFF means nothing was narrowed, as in a fresh run, and then status_kept is left out.
  if (StatusKept != 0xFFFF) Have["status_kept"] = WordHex(StatusKept);
  Want["tags"] = WordHex(Case.TagExpected);
  Have["tags"] = WordHex(Outcome.Tag);
  if (Case.StoredSize) {
    Want["stored"] = SlotHex(Case.StoredExpected, Case.StoredSize);
    Have["stored"] = SlotHex(Outcome.Stored, Case.StoredSize);
  }
  if (Case.FlagsMask) {
    Want["eflags"] = WordHex(Case.FlagsExpected);
    Want["eflags_mask"] = WordHex(Case.FlagsMask);
    Have["eflags"] = WordHex(uint16_t(Outcome.Flags));
    if (FlagsKept != 0xFFFF) Have["eflags_kept"] = WordHex(FlagsKept);
  }
  // Every got object carries a fault key, null when none occurred; an illegal instruction replaces
  // any fault that was named from the results.
  if (Outcome.Illegal)
    Have["fault"] = {{"at", "instruction"}, {"exception", "illegal instruction"}};
  else if (!Have.contains("fault"))
    Have["fault"] = nullptr;
  // The same in one line each.
  std::string& Expected = Item.Expected;
  std::string& Got = Item.Got;
  if (Case.Check != CheckStatus) {
    // The trailing space lets "status" follow the values directly; when the check is on status
    // alone, both strings begin with "status".
    Expected = Hex80(Case.Expected) + (Case.HasSecond ? " " + Hex80(Case.Expected2) : "") + " ";
    Got = Hex80(Outcome.Got) + (Case.HasSecond ? " " + Hex80(Outcome.Got2) : "") + " ";
  }
  Expected += "status " + WordHex(Status.Value) + "/" + WordHex(Status.Mask) + " tags " +
              WordHex(Case.TagExpected);
  // KeptHex shows the status as the record kept it; the expectation is shown as value/mask.
  Got += "status " + KeptHex(Outcome.Status, StatusKept) + " tags " + WordHex(Outcome.Tag);
  if (Case.FlagsMask) {
    Expected += " eflags " + WordHex(Case.FlagsExpected) + "/" + WordHex(Case.FlagsMask);
    Got += " eflags " + KeptHex(uint16_t(Outcome.Flags), FlagsKept);
  }
  if (Case.StoredSize) {
    Expected += " stored " + SlotHex(Case.StoredExpected, Case.StoredSize);
    Got += " stored " + SlotHex(Outcome.Stored, Case.StoredSize);
  }
  // An illegal instruction replaces the whole one-line text for the result, because no values or
  // status were produced.
  if (Outcome.Illegal) Got = "an illegal instruction (SIGILL)";
  return Item;
}

// Whether a check reported as information gave what is expected of it.
bool AsExpected(const Check& Item) {
  // Kernels and every check other than CheckInfo count as expected, so only CheckInfo cases can
  // print an INFO block.
  if (!Item.Case || Item.Case->Check != CheckInfo) return true;
  // A copy is re-judged as CheckExact against the stored outcome, which reports whether the
  // information case met its stated expectation; the table's case is left unchanged.
  VerifyCase Judged = *Item.Case;
  Judged.Check = CheckExact;
  const VerifyOutcome& Got = Item.Outcome;
  return !Got.Illegal &&
         JudgeVerifyCase(Judged, Got.Got, Got.Got2, Got.Status, Got.Tag, Got.Stored, Got.Flags)
                 .Verdict == VerifyOutcome::Pass;
}

// A failure in words (or information that differs, under Heading INFO);
// the hexadecimal summary as the JSON has it where there is no case (the
// kernels).
std::string FailureText(const Check& Item, const char* Heading = "FAIL") {
  std::string Operands;
  for (const std::string& Operand : Item.Operands) Operands += " " + Operand;
  // group/name, as --filter takes it.
  std::string Text = std::string(Heading) + " " + Item.Group + "/" + Item.Name + "\n";
  // Basis is a C string, and it is printed only when it is non-empty.
  if (Item.Case && *Item.Case->Basis) Text += "     basis: " + std::string(Item.Case->Basis) + "\n";
  // Kernels have no case to describe, so they print their control word and the two accumulators
  // and stop here.
  if (!Item.Case)
    return Text + "     " + Item.Instruction + Operands + " under control word " +
           WordHex(Item.ControlWord) + "\n     expected " + Item.Expected + "\n     got      " +
           Item.Got + "\n";
  const VerifyCase& Case = *Item.Case;
  StatusExpectation Status = ExpectedStatus(Case, Item.Outcome.Got, Item.Outcome.Got2);
  Text += "     " + OperationText(Item) + "\n     operands" +
          (Operands.empty() ? " none" : Operands) + ", control word " + WordHex(Item.ControlWord) +
          (Case.FreeBefore & 3 ? ", emptied before: " + FreedRegisters(Case.FreeBefore) : "") +
          (Case.FreeBefore >> 4
               ? ", 1.0 pushed " + std::to_string(Case.FreeBefore >> 4) + " times before"
               : "") +
          (Case.StatusBefore ? ", set before: " + StatusText(Case.StatusBefore, Case.StatusBefore)
                             : "") +
          "\n";
  // Cases checked on status alone print no values on either the expected or the got line.
  bool Values = Case.Check != CheckStatus;
  Text += "     expected " + (Values ? ValueText(Case, Case.Expected, Case.Expected2) + ", " : "") +
          "status " + StatusText(Status.Value, Status.Mask) + "\n";
  // An illegal instruction produced no status or values to compare, so the block ends after the
  // expected line.
  if (Item.Outcome.Illegal) return Text + "     got      an illegal instruction (SIGILL)\n";
  Text += "     got      " +
          (Values ? ValueText(Case, Item.Outcome.Got, Item.Outcome.Got2) + ", " : "") + "status " +
          StatusText(Item.Outcome.Status, Status.Mask) +
          (Item.HasUlp ? " (" + UlpText(Item.UlpError) + " ulp)" : "") + "\n";
  // An empty result adds no differs line.
  std::string Differences = DifferencesText(Case, Item.Outcome);
  if (!Differences.empty()) Text += "     differs: " + Differences + "\n";
  // What the hexadecimal summary holds beyond values and status.
  return Text + "     in full: expected " + Item.Expected + "\n              got      " + Item.Got +
         "\n";
}

// How long a failure's operands are to read, by their hexadecimal digits
// short of trailing zeros (2 reads shorter than 0.1): the smallest example
// has the fewest. Cheap, for every failure is weighed.
size_t Plainness(const Check& Item) {
  size_t Digits = 0;
  // Trailing zeros do not count, and an operand that is all zeros or empty counts 0, because
  // find_last_not_of returns npos and npos + 1 wraps to 0.
  for (const std::string& Operand : Item.Operands) Digits += Operand.find_last_not_of('0') + 1;
  return Digits;
}

// What --group, --skip and --filter leave to run. A check goes by its name
// (as the JSON gives it) and by its group and name (arithmetic/fadd ...);
// a kernel by its cell's name.
struct Selection {
  std::vector<const VerifyCase*> Cases;
  std::vector<int> Kernels;         // cells
  std::vector<std::string> Listed;  // group/name, in the order run
  NameFilter Filter;
};

// 0, or the exit code of a filter that is refused or matches nothing.
int SelectChecks(const LabOptions& Options, const std::function<bool(const std::string&)>& Wanted,
                 Selection* Chosen) {
  // Each check is entered twice in Names, once by its bare name and once as group/name, so the
  // filter can check and match either form.
  std::vector<std::string> Listed, Names;
  for (const VerifyCase& Case : VerifyCases()) {
    Listed.push_back(std::string(Case.Group) + "/" + Case.Name);
    Names.insert(Names.end(), {Case.Name, Listed.back()});
  }
  for (int Cell = 0; Cell < CellCount; Cell++) {
    Listed.push_back("kernels/" + CellName(Cell));
    Names.insert(Names.end(), {CellName(Cell), Listed.back()});
  }
  NameFilter& Filter = Chosen->Filter;
  // A filter that is refused ends the command with the code ReadNameFilter returns.
  if (int Code = ReadNameFilter(Options, Names, &Filter)) return Code;
  // Walks Listed again in the order it was built, cases first and then cells, so Listed[Index] is
  // always the entry for the current check.
  size_t Index = 0;
  for (const VerifyCase& Case : VerifyCases()) {
    const std::string& Whole = Listed[Index++];
    // A check is chosen only when its group is wanted and the filter accepts either its bare name
    // or its group/name.
    if (Wanted(Case.Group) && (Selects(Filter, Case.Name) || Selects(Filter, Whole))) {
      Chosen->Cases.push_back(&Case);
      Chosen->Listed.push_back(Whole);
    }
  }
  for (int Cell = 0; Cell < CellCount; Cell++) {
    const std::string& Whole = Listed[Index++];
    if (Wanted("kernels") && (Selects(Filter, CellName(Cell)) || Selects(Filter, Whole))) {
      Chosen->Kernels.push_back(Cell);
      Chosen->Listed.push_back(Whole);
    }
  }
  if (Chosen->Listed.empty()) {
    // Named among what --group and --skip leave, else among all.
    std::vector<std::string> Left;
    for (const std::string& Name : Listed)
      if (Wanted(Name.substr(0, Name.find('/')))) Left.push_back(Name);
    // Returns the exit code NothingMatches gives for a filter that selected nothing.
    return NothingMatches(Filter, Left.empty() ? Listed : Left, "verify");
  }
  return 0;
}

// What --judge found beside the checks it judged.
struct RecordAccount {
  std::vector<std::string> Missing;  // this build's checks the record lacks
  std::vector<std::string> Changed;  // "group/name: why", not judged
  std::vector<std::string> Gone;     // recorded, no longer in this build's table
};

std::string NamesText(const char* Heading, const std::vector<std::string>& Names, bool All) {
  if (Names.empty()) return "";
  std::string Text = Heading + std::string(": ") + std::to_string(Names.size()) + "\n";
  // Without --all, at most 20 names are printed; with 25 names, 20 are listed followed by "... and
  // 5 more".
  for (size_t Index = 0; Index < Names.size() && (All || Index < 20); Index++)
    Text += "  " + Names[Index] + "\n";
  if (Names.size() > 20 && !All)
    Text += "  ... and " + std::to_string(Names.size() - 20) + " more (--all lists them)\n";
  return Text;
}

std::string RecordText(const std::string& Path, const VerifyRecord& Record,
                       const RecordAccount& Account, bool All) {
  // cpu_text is used only when the record's context holds it as a string, and otherwise a fixed
  // phrase takes its place.
  std::string Machine =
      Record.Context.contains("cpu_text") && Record.Context["cpu_text"].is_string()
          ? Record.Context["cpu_text"].get<std::string>()
          : "a machine it does not name";
  return "judged: " + Path + ", recorded on " + Machine + "\n" +
         NamesText("not in the record, not judged", Account.Missing, All) +
         NamesText("changed since the record was made, not judged", Account.Changed, All) +
         NamesText("recorded, no longer in this build's table", Account.Gone, All);
}

std::string JunitOf(const std::vector<Check>& Checks) {
  std::vector<VerifyReport> Reports;
  for (const Check& Item : Checks)
    Reports.push_back({Item.Group, Item.Name, Item.Verdict,
                       Item.Verdict == VerifyOutcome::Fail ? FailureText(Item)
                       : Item.Verdict == VerifyOutcome::Info
                           ? (Item.Case->Check == CheckInfo
                                  ? std::string(AsExpected(Item) ? "information: as expected; "
                                                                 : "information: differs; ") +
                                        Item.Case->Basis
                                  : "information: error " + UlpText(Item.UlpError) + " ulp")
                           : ""});
  return JunitText(Reports);
}

}  // namespace

int RunVerifyCommand(const LabOptions& Options, const std::vector<std::string>& Chosen,
                     const std::vector<std::string>& Skipped, bool All) {
  // Each name given to --group or --skip must appear in Groups, and an unknown one exits with code
  // 2 before anything is selected or run.
  for (auto [Option, Names] : {std::pair{"--group", &Chosen}, std::pair{"--skip", &Skipped}})
    for (const std::string& Name : *Names)
      if (std::find_if(std::begin(Groups), std::end(Groups),
                       [&](const char* Group) { return Name == Group; }) == std::end(Groups)) {
        Complain(std::string(Option) + ": no group " + Name + " (see x87lab verify --help)");
        return 2;
      }
  // A group is wanted when --group was not given or names it, and --skip does not name it.
  auto Wanted = [&](const std::string& Group) {
    return (Chosen.empty() || std::find(Chosen.begin(), Chosen.end(), Group) != Chosen.end()) &&
           std::find(Skipped.begin(), Skipped.end(), Group) == Skipped.end();
  };
  // For example, skipping every group leaves nothing to run, which is refused with code 2.
  if (std::none_of(std::begin(Groups), std::end(Groups), Wanted)) {
    Complain("--skip leaves no group to run (see x87lab verify --help)");
    return 2;
  }
  Selection Picked;
  if (int Code = SelectChecks(Options, Wanted, &Picked)) return Code;
  // --list prints the selection and returns before any record is read, any file is opened or any
  // check is run.
  if (Options.List) return ListNames(Picked.Listed);
  bool Judging = !Options.Judge.empty();
  VerifyRecord Record;
  std::string Refused;
  // A record that cannot be read stops the command with code 2, prefixed by the reason
  // ReadVerifyRecord gave.
  if (Judging && !ReadVerifyRecord(Options.Judge, &Record, &Refused)) {
    Complain("--judge " + Refused);
    return 2;
  }
  ResultFile Json, Csv, Junit, Export;
  // The result files are opened before any work, so a nonzero code from opening ends the command
  // before a single check runs.
  if (int Code = OpenNamedResultFiles({{"--json", Options.Json, &Json},
                                       {"--csv", Options.Csv, &Csv},
                                       {"--junit", Options.Junit, &Junit},
                                       {"--export", Options.Export, &Export}}))
    return Code;
  // Judging runs nothing on this x87: it takes the recorded machine's identity in place of
  // starting the lab.
  if (Judging) {
    InstallInterruptHandler();
    IdentifyRecordedMachine(Record.Context);
  } else {
    StartLab(Options);
  }

  std::vector<Check> Checks;
  std::vector<std::vector<Explanation>> Candidates;
  RecordAccount Account;
  // Indexed like Record.Checks; entries still false after matching are the candidates reported as
  // gone.
  std::vector<bool> Seen(Record.Checks.size());
  // The recorded check of a name, or none (counted as missing).
  auto Recorded = [&](const std::string& Whole) -> const RecordedCheck* {
    auto Found = Record.ByName.find(Whole);
    if (Found == Record.ByName.end()) {
      Account.Missing.push_back(Whole);
      return nullptr;
    }
    Seen[Found->second] = true;
    return &Record.Checks[Found->second];
  };
  for (size_t Place = 0; Place < Picked.Cases.size(); Place++) {
    const VerifyCase& Case = *Picked.Cases[Place];
    // The case's position in VerifyCases(), found by pointer difference; this is valid because
    // SelectChecks stored pointers into that same table.
    size_t CaseIndex = size_t(Picked.Cases[Place] - VerifyCases().data());
    VerifyOutcome Outcome;
    const RecordedCheck* Entry = nullptr;
    struct {
      // 0xFFFF means all bits were kept; a run here keeps that value, and a record may narrow it.
      uint16_t Status = 0xFFFF, Flags = 0xFFFF;
    } Kept;
    if (Judging) {
      const std::string& Whole = Picked.Listed[Place];
      // Cases the record lacks or that have changed since it was made are skipped entirely, so
      // they add nothing to Checks or Candidates.
      if (!(Entry = Recorded(Whole))) continue;
      RecordedOutcome Read;
      std::string Why = ReadRecordedCheck(Record, *Entry, Case, &Read);
      if (!Why.empty()) {
        Account.Changed.push_back(Whole + ": " + Why);
        continue;
      }
      Kept = {Read.StatusKept, Read.FlagsKept};
      // A recorded illegal instruction is taken as it stands; otherwise the recorded results are
      // judged afresh by this build's rules for the case.
      Outcome = Read.Outcome.Illegal ? Read.Outcome
                                     : JudgeVerifyCase(Case, Read.Outcome.Got, Read.Outcome.Got2,
                                                       Read.Outcome.Status, Read.Outcome.Tag,
                                                       Read.Outcome.Stored, Read.Outcome.Flags);
    } else {
      Outcome = RunVerifyCase(Case);
    }
    Checks.push_back(CaseCheck(Case, Outcome, Kept.Status, Kept.Flags));
    // Checks and Candidates grow together here, so the first Candidates.size() checks line up with
    // the explanations.
    Candidates.push_back(ExplainVerifyCase(CaseIndex, Outcome));
  }
  // The explanations are chosen over all the outcomes together, one list per case check, in the
  // same order.
  std::vector<Explanation> Named = ChooseExplanations(Candidates);
  // Kernel checks are appended only after this point, so Named can only index case checks.
  for (size_t Index = 0; Index < Named.size(); Index++) Checks[Index].Deviations = Named[Index];
  if (Judging) {
    // Rows 1 to 5 against the exact sums; rows 6 to 9 follow the recording
    // x87's own function value, so against the model's sum it gave.
    for (int Cell : Picked.Kernels) {
      std::string Whole = "kernels/" + CellName(Cell);
      const RecordedCheck* Entry = Recorded(Whole);
      if (!Entry) continue;
      // A kernel whose recorded control word differs from this build's, or that carries operands,
      // is reported as changed and not judged.
      if (Entry->ControlWord != WordHex(KernelControlWord(Cell)) || !Entry->Operands.empty())
        Account.Changed.push_back(Whole + ": control word recorded " + Entry->ControlWord +
                                  ", now " + WordHex(KernelControlWord(Cell)));
      else
        Checks.push_back(KernelCheck(
            Cell, CellRow(Cell) <= 5 ? ExactSums[Cell] : RecordedAccumulator(Entry->Expected),
            RecordedAccumulator(Entry->Got)));
    }
    // A recorded entry that was never looked up is reported as gone, but only when its group is
    // wanted and the filter would have chosen it, so a narrow selection does not list the rest of
    // the record.
    for (size_t Index = 0; Index < Record.Checks.size(); Index++) {
      const RecordedCheck& Entry = Record.Checks[Index];
      std::string Whole = Entry.Group + "/" + Entry.Name;
      if (!Seen[Index] && Wanted(Entry.Group) &&
          (Selects(Picked.Filter, Entry.Name) || Selects(Picked.Filter, Whole)))
        Account.Gone.push_back(Whole);
    }
    // When nothing at all was judged, the command fails with code 2, giving the counts that
    // explain why.
    if (Checks.empty()) {
      Complain("--judge " + Options.Judge + ": none of the checks chosen is judged (" +
               std::to_string(Account.Missing.size()) + " not in the record, " +
               std::to_string(Account.Changed.size()) + " changed since)");
      return 2;
    }
  } else if (!Picked.Kernels.empty()) {
    // Kernels run only when checks are not being judged from a record, and they run after the
    // cases, so their rows follow the case rows.
    std::vector<Check> Kernels = KernelChecks(Picked.Kernels);
    Checks.insert(Checks.end(), Kernels.begin(), Kernels.end());
  }
  EndProgress();

  std::string Text = "group                 pass   fail   info   largest ulp error\n";
  int Totals[3] = {};
  for (const char* Group : Groups) {
    if (!Wanted(Group)) continue;
    int Counts[3] = {};
    // -1 stands for no ulp-checked result in the group, and in that case the column is left blank.
    double Largest = -1;
    for (const Check& Item : Checks)
      if (Item.Group == Group) {
        // Verdict serves as the index: 0 is pass, 1 is fail and 2 is info.
        Counts[Item.Verdict]++;
        if (Item.HasUlp) Largest = std::max(Largest, Item.UlpError);
      }
    // Only the groups that ran: one case, one row.
    if (Counts[0] + Counts[1] + Counts[2] == 0) continue;
    for (int Verdict = 0; Verdict < 3; Verdict++) Totals[Verdict] += Counts[Verdict];
    Text += Column(Group, -18) + Column(std::to_string(Counts[0]), 8) +
            Column(std::to_string(Counts[1]), 7) + Column(std::to_string(Counts[2]), 7) +
            (Largest >= 0 ? Column(UlpText(Largest), 20) : "") + "\n";
  }
  // The largest error per function, beyond the documented range too.
  std::string Functions;
  for (const char* Function :
       {"fsin", "fcos", "fsincos", "fptan", "fpatan", "f2xm1", "fyl2x", "fyl2xp1"}) {
    // Information verdicts among these instructions count as beyond the documented range, and
    // every other verdict counts as within it; -1 means none was seen.
    double Within = -1, Beyond = -1;
    for (const Check& Item : Checks)
      if (Item.Group == std::string("transcendental") && Item.Instruction == Function)
        (Item.Verdict == VerifyOutcome::Info ? Beyond : Within) =
            std::max(Item.Verdict == VerifyOutcome::Info ? Beyond : Within, Item.UlpError);
    // A function with no transcendental check at all gets no line.
    if (Within < 0 && Beyond < 0) continue;
    Functions +=
        "  " + Column(Function, -9) + " largest error " + (Within < 0 ? "-" : UlpText(Within)) +
        " ulp" +
        (Beyond < 0 ? ""
                    : "; beyond the documented range " + UlpText(Beyond) + " ulp (information)") +
        "\n";
  }
  if (!Functions.empty()) Text += "transcendental functions:\n" + Functions;
  // Per deviation: the failures it explains and the one with the shortest
  // operation, the smallest example.
  const std::vector<VerifyDeviation>& Deviations = VerifyDeviations();
  std::vector<std::vector<const Check*>> Explained(Deviations.size());
  int Unexplained = 0;
  std::string Failures;
  for (const Check& Item : Checks) {
    if (Item.Verdict != VerifyOutcome::Fail) continue;
    // A failure with deviations is listed under each deviation that explains it, and it is not
    // printed on its own.
    for (int Deviation : Item.Deviations) Explained[Deviation].push_back(&Item);
    if (!Item.Deviations.empty()) continue;
    // Only the first 20 unexplained failures print in full, unless --all is given, but Unexplained
    // counts all of them, which the explained total below relies on.
    if (All || Unexplained < 20) Failures += FailureText(Item);
    Unexplained++;
  }
  if (Unexplained > 20 && !All)
    Failures += "... and " + std::to_string(Unexplained - 20) +
                " more failures no deviation explains (--all prints them)\n";
  // Information cases whose result did not meet their stated expectation print under the heading
  // INFO, after the failures.
  for (const Check& Item : Checks)
    if (!AsExpected(Item)) Failures += FailureText(Item, "INFO");
  // The failure blocks go above the table, so the table and the summary stay at the end of the
  // output.
  Text = Failures + Text;
  std::vector<const Check*> Examples(Deviations.size());
  std::vector<std::vector<std::string>> Touched(Deviations.size());
  std::string DeviationText;
  for (size_t Index = 0; Index < Deviations.size(); Index++) {
    if (Explained[Index].empty()) continue;
    for (const Check* Item : Explained[Index]) {
      // Touched keeps each instruction once, in the order it was first met among the failures
      // explained.
      if (std::find(Touched[Index].begin(), Touched[Index].end(), Item->Instruction) ==
          Touched[Index].end())
        Touched[Index].push_back(Item->Instruction);
      // The example is the failure with the lowest Plainness; on a tie, the earlier one stays.
      if (!Examples[Index] || Plainness(*Item) < Plainness(*Examples[Index]))
        Examples[Index] = Item;
    }
    // Every failure that has a deviation comes from a case, since kernels never receive one, so
    // Case is non-null here.
    const Check& Example = *Examples[Index];
    const VerifyCase& Case = *Example.Case;
    StatusExpectation Status = ExpectedStatus(Case, Example.Outcome.Got, Example.Outcome.Got2);
    std::string Instructions;
    // At most six instructions are named, for example eight gives six names and then "and 2 more".
    for (size_t Place = 0; Place < Touched[Index].size() && Place < 6; Place++)
      Instructions += (Place ? " | " : "") + Touched[Index][Place];
    if (Touched[Index].size() > 6)
      Instructions += " and " + std::to_string(Touched[Index].size() - 6) + " more";
    bool Values = Case.Check != CheckStatus;
    DeviationText +=
        "  " + std::string(Deviations[Index].Name) + ": " +
        std::to_string(Explained[Index].size()) +
        (Explained[Index].size() == 1 ? " failure (" : " failures (") + Instructions +
        "): " + Deviations[Index].Description + "\n      e.g. " + OperationText(Example) +
        "\n      expected " +
        (Values ? ValueText(Case, Case.Expected, Case.Expected2) + ", " : "") + "status " +
        StatusText(Status.Value, Status.Mask) + "\n      got      " +
        (Values ? ValueText(Case, Example.Outcome.Got, Example.Outcome.Got2) + ", " : "") +
        "status " + StatusText(Example.Outcome.Status, Status.Mask) +
        "\n      differs: " + DifferencesText(Case, Example.Outcome) + "\n";
    // --all: every failure it explains, in full, under it.
    if (All)
      for (const Check* Item : Explained[Index]) {
        std::string Full = FailureText(*Item);
        for (size_t Start = 0; Start < Full.size();) {
          // FailureText ends every line with a newline, so find always succeeds here, and each
          // line is indented by six spaces.
          size_t End = Full.find('\n', Start) + 1;
          DeviationText += "      " + Full.substr(Start, End - Start);
          Start = End;
        }
      }
  }
  if (!DeviationText.empty())
    Text += "deviations found (each explains failures alone or beside others):\n" + DeviationText;
  // What was not judged, above the summary that '| tail' shows.
  if (Judging) Text += RecordText(Options.Judge, Record, Account, All);
  Text += "summary: " + std::to_string(Totals[0]) + " pass, " + std::to_string(Totals[1]) +
          " fail, " + std::to_string(Totals[2]) + " info\n";
  // The explained count is the total number of failures minus those no deviation explains.
  if (Totals[1])
    Text += "explained: " + std::to_string(Totals[1] - Unexplained) + " of the " +
            std::to_string(Totals[1]) + " failures by the deviations above\n";

  static const char* const Statuses[] = {"pass", "fail", "info"};
  std::string CsvText = "group,name,status\n";
  for (const Check& Item : Checks)
    CsvText += Item.Group + ",\"" + Item.Name + "\"," + Statuses[Item.Verdict] + "\n";
  // Built only when asked for: under an emulator it would take as long as
  // the checks.
  std::string JsonText;
  if (!Options.Json.empty()) {
    nlohmann::ordered_json Results = {
        {"version", VerifyRecordVersion},
        {"context", Judging ? Record.Context : ContextJson(0, 0)},
        {"checks", nlohmann::ordered_json::array()},
        {"summary", {{"pass", Totals[0]}, {"fail", Totals[1]}, {"info", Totals[2]}}}};
    // The cycle-timing entries are removed from whichever context is used.
    Results["context"].erase("cycles_per_tick_before");
    Results["context"].erase("cycles_per_tick_after");
    // A judged report also names the build that judged it and lists what was missing, changed or
    // gone.
    if (Judging)
      Results["judged"] = {{"x87lab_version", X87LAB_VERSION}, {"build", X87LAB_BUILD},
                           {"record", Options.Judge},          {"missing", Account.Missing},
                           {"changed", Account.Changed},       {"gone", Account.Gone}};
    for (const Check& Item : Checks) {
      nlohmann::ordered_json Entry = {{"group", Item.Group},
                                      {"name", Item.Name},
                                      {"instruction", Item.Instruction},
                                      {"control_word", WordHex(Item.ControlWord)},
                                      {"operands", Item.Operands},
                                      {"expected", Item.ExpectedFields},
                                      {"got", Item.GotFields}};
      // Far: not finite, or binades apart.
      if (Item.HasUlp)
        Entry["ulp_error"] =
            IsFar(Item.UlpError) ? nlohmann::ordered_json() : nlohmann::ordered_json(Item.UlpError);
      Entry["status"] = Statuses[Item.Verdict];
      if (Item.Case && *Item.Case->Basis) Entry["basis"] = Item.Case->Basis;
      if (Item.Verdict == VerifyOutcome::Fail) {
        // Every failure gets a deviations array, even an empty one, so a reader can tell an
        // unexplained failure from a check that is not a failure.
        Entry["deviations"] = nlohmann::ordered_json::array();
        for (int Deviation : Item.Deviations)
          Entry["deviations"].push_back(Deviations[Deviation].Name);
      }
      Results["checks"].push_back(Entry);
    }
    // Only deviations that explain at least one failure are listed, each with its smallest
    // example.
    Results["deviations"] = nlohmann::ordered_json::array();
    for (size_t Index = 0; Index < Deviations.size(); Index++) {
      if (Explained[Index].empty()) continue;
      Results["deviations"].push_back({{"name", Deviations[Index].Name},
                                       {"description", Deviations[Index].Description},
                                       {"count", Explained[Index].size()},
                                       {"instructions", Touched[Index]},
                                       {"example",
                                        {{"group", Examples[Index]->Group},
                                         {"name", Examples[Index]->Name},
                                         {"operation", OperationText(*Examples[Index])}}}});
    }
    JsonText = Results.dump(2) + "\n";
  }
  // The JUnit and export texts are built only when those files were asked for.
  std::string JunitXml = Options.Junit.empty() ? "" : JunitOf(Checks);
  std::string Exported = Options.Export.empty() ? "" : ExportText(Picked.Cases);
  int Code = FinishLabFiles(
      Text, {{&Json, &JsonText}, {&Csv, &CsvText}, {&Junit, &JunitXml}, {&Export, &Exported}});
  // Any failure makes the exit code 1; otherwise the code comes from writing the files.
  return Totals[1] > 0 ? 1 : Code;
}
