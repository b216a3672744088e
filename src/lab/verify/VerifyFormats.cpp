/*
 * Turns verify cases and their outcomes into text: decimal forms of 80-bit values and memory
 * operands, names for status, control and EFLAGS bits, a field-by-field account of where an
 * outcome differs from its case, a JUnit XML report and a JSON export with one case per line.
 * Decimal80 and SlotDecimal supply the value texts that ExportText, ValueText and DifferencesText
 * build on. DifferencesText judges values through ResultDifference and status through
 * ExpectedStatus applied to the values actually got. It compares tags, EFLAGS and stored bytes
 * directly, then joins everything it found. JunitText works only on VerifyReport records, which
 * the caller has already judged.
 */
#include "lab/verify/VerifyFormats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "lab/Output.h"

namespace {

// Escapes the five characters XML reserves and turns every other byte below 0x20, carriage return
// included, into '?'. Bytes from 0x80 up pass through unchanged, because the cast makes them large
// rather than negative, so UTF-8 text survives.
std::string XmlEscaped(const std::string& Text) {
  std::string Escaped;
  for (char Character : Text) switch (Character) {
      case '&': Escaped += "&amp;"; break;
      case '<': Escaped += "&lt;"; break;
      case '>': Escaped += "&gt;"; break;
      case '"': Escaped += "&quot;"; break;
      case '\'': Escaped += "&apos;"; break;
      default:
        // XML 1.0 has no place for other control characters.
        if (static_cast<unsigned char>(Character) < 0x20 && Character != '\n' && Character != '\t')
          Escaped += '?';
        else
          Escaped += Character;
    }
  return Escaped;
}

// Long double's own digits: MSVCRT's printf knows no long double.
std::string LongDecimal(long double Value, int Digits) {
  // %.*Lg gives Digits significant digits; 64 bytes hold 21 digits together with sign, point and
  // exponent.
  char Text[64];
#if defined(_WIN32)
  __mingw_snprintf(Text, sizeof Text, "%.*Lg", Digits, Value);
#else
  std::snprintf(Text, sizeof Text, "%.*Lg", Digits, Value);
#endif
  return Text;
}

std::string RealDecimal(long double Value, int Digits) {
  // NaN and infinity get fixed words with their sign, instead of whatever spelling the C library's
  // printf uses.
  if (std::isnan(Value)) return std::signbit(Value) ? "-nan" : "nan";
  if (std::isinf(Value)) return std::signbit(Value) ? "-inf" : "inf";
  return LongDecimal(Value, Digits);
}

// Reads the packed BCD layout: bytes 8 down to 0 give 18 digits, high nibble first, and bit 7 of
// byte 9 gives the sign. Any nibble above 9 makes the whole value "not a BCD number". For example,
// byte 0 = 0x25 with the rest zero reads "25", all zeros read "0", and all zeros with the sign bit
// read "-0".
std::string BcdDecimal(Extended80 Value) {
  unsigned char Bytes[10];
  StoreExtended80(Bytes, Value);
  std::string Digits;
  for (int Byte = 8; Byte >= 0; Byte--)
    for (int Nibble : {Bytes[Byte] >> 4, Bytes[Byte] & 15}) {
      if (Nibble > 9) return "not a BCD number";
      Digits += char('0' + Nibble);
    }
  // find_first_not_of gives npos when every digit is 0; the min with size - 1 keeps the last "0"
  // in that case.
  Digits.erase(0, std::min(Digits.find_first_not_of('0'), Digits.size() - 1));
  return (Bytes[9] & 0x80 ? "-" : "") + Digits;
}

// A memory operand's value as the instruction reads it.
std::string MemoryDecimal(const std::string& Instruction, int Bits, Extended80 Value) {
  // An instruction name containing "bcd" reads packed BCD, and a name starting with "fi" reads a
  // signed integer from the significand's low bits. Any other name reads an IEEE real of the given
  // width.
  if (Instruction.find("bcd") != std::string::npos) return BcdDecimal(Value);
  uint64_t Low = Value.Significand;
  if (Instruction.compare(0, 2, "fi") == 0) {
    // The low 16 or 32 bits are reinterpreted as signed, so a low word of 0xFFFF reads -1; any
    // other width reads all 64 bits.
    if (Bits == 16) return std::to_string(int16_t(uint16_t(Low)));
    if (Bits == 32) return std::to_string(int32_t(uint32_t(Low)));
    return std::to_string(int64_t(Low));
  }
  if (Bits == 32) {
    float Single;
    uint32_t Word = uint32_t(Low);
    std::memcpy(&Single, &Word, 4);
    // 9 and 17 significant digits are enough to give a single and a double back exactly.
    return RealDecimal(Single, 9);
  }
  if (Bits == 64) {
    double Double;
    std::memcpy(&Double, &Low, 8);
    return RealDecimal(Double, 17);
  }
  // A real of any width other than 32 or 64 is read as the full 80 bits.
  return Decimal80(Value);
}

// Gives "bcd80", or "int"/"real" followed by the width, as in "int32" or "real64"; the rule for
// choosing the prefix is the same as MemoryDecimal's.
std::string MemoryType(const std::string& Instruction, int Bits) {
  if (Instruction.find("bcd") != std::string::npos) return "bcd80";
  char Type[12];
  std::snprintf(Type, sizeof Type, "%s%d", Instruction.compare(0, 2, "fi") == 0 ? "int" : "real",
                Bits);
  return Type;
}

nlohmann::ordered_json Value80(Extended80 Value) {
  return {{"hex", Hex80(Value)}, {"decimal", Decimal80(Value)}};
}

// Indexed by a case's Check, so this order must follow that numbering.
const char* const CheckNames[] = {"exact", "ulp", "information", "status", "exact-information"};

struct BitName {
  uint16_t Bit;
  const char* Name;
};
// Bits 11 to 13 (TOP) are left out: StatusText and DifferencesText give TOP as a number instead.
const BitName StatusBits[] = {{0x0001, "IE"}, {0x0002, "DE"}, {0x0004, "ZE"}, {0x0008, "OE"},
                              {0x0010, "UE"}, {0x0020, "PE"}, {0x0040, "SF"}, {0x0080, "ES"},
                              {0x0100, "C0"}, {0x0200, "C1"}, {0x0400, "C2"}, {0x4000, "C3"},
                              {0x8000, "B"}};
const BitName MaskBits[] = {{0x0001, "IM"}, {0x0002, "DM"}, {0x0004, "ZM"},
                            {0x0008, "OM"}, {0x0010, "UM"}, {0x0020, "PM"}};

// Names the set bits in table order, one space apart. Bits not in the table are dropped, and no
// set bits gives "".
std::string BitNames(uint16_t Bits, const BitName* First, const BitName* Last) {
  std::string Text;
  for (const BitName* Name = First; Name != Last; Name++)
    if (Bits & Name->Bit) Text += std::string(Text.empty() ? "" : " ") + Name->Name;
  return Text;
}

const BitName EflagsBits[] = {{0x0001, "CF"}, {0x0004, "PF"}, {0x0010, "AF"},
                              {0x0040, "ZF"}, {0x0080, "SF"}, {0x0800, "OF"}};

// A result against its expectation: how many ulps off where both are
// finite and near, else that it differs.
std::string ResultDifference(const char* Place, Extended80 Got, Extended80 Expected,
                             double Residual, bool Exact) {
  // An exact check passes only on identical bits. For an inexact one, the residual is taken off
  // the distance from the expectation, which gives the distance from the exact value, and anything
  // under one ulp passes. For example, a distance of 2 with residual 0.4 leaves 1.6 and reads
  // "1.600 ulp ... the exact value", while a distance of 1 leaves 0.6 and passes.
  if (Hex80(Got) == Hex80(Expected) && Exact) return "";
  double Ulps = UlpsBetween(Got, Expected) - (Exact ? 0 : Residual);
  if (!Exact && std::fabs(Ulps) < 1) return "";
  if (IsFar(std::fabs(Ulps))) return std::string(Place) + " (far from the expectation)";
  // +0 against -0, or another encoding of the same value.
  if (Ulps == 0) return std::string(Place) + " (the same value in other bits)";
  return std::string(Place) + " (" + UlpText(std::fabs(Ulps)) + " ulp " +
         (Ulps > 0 ? "above" : "below") + (Exact ? " the expectation)" : " the exact value)");
}

}  // namespace

std::string Decimal80(Extended80 Value) {
  int Exponent = Value.SignExponent & 0x7FFF;
  bool Negative = Value.SignExponent & 0x8000, Integer = Value.Significand >> 63;
  // Exponent 0x7FFF with the integer bit set is infinity when the 63 fraction bits are zero, and
  // NaN otherwise.
  if (Exponent == 0x7FFF && Integer)
    return std::string(Negative ? "-" : "") + ((Value.Significand << 1) == 0 ? "inf" : "nan");
  // A nonzero exponent without the integer bit gets "unsupported encoding". An exponent of 0 with
  // the integer bit set falls through and is scaled as exponent 1.
  if (Exponent != 0 && !Integer) return "unsupported encoding";
  // Significand x 2^(exponent - 16383 - 63), denormals at the least
  // exponent: exact in long double.
  long double Magnitude =
      std::ldexp(static_cast<long double>(Value.Significand), std::max(Exponent, 1) - 16446);
  // 16446 is 16383 + 63. For 1.0, the exponent is 16383 and the significand 2^63, giving 2^63 x
  // 2^-63 = 1. Twenty-one digits are enough to give back a 64-bit significand.
  return LongDecimal(Negative ? -Magnitude : Magnitude, 21);
}

// A MemoryBits of 0 marks a register operand, which is shown as its 80 bits.
std::string SlotDecimal(const std::string& Instruction, const VerifyOperandSlot& Slot) {
  return Slot.MemoryBits ? MemoryDecimal(Instruction, Slot.MemoryBits, Slot.Value)
                         : Decimal80(Slot.Value);
}

// Groups keep the order in which they first appear, found by a linear search over the names seen
// so far. The top-level tests count is every report, failures counts only Fail verdicts, and
// errors is always 0.
std::string JunitText(const std::vector<VerifyReport>& Reports) {
  std::vector<std::string> Groups;
  for (const VerifyReport& Report : Reports)
    if (std::find(Groups.begin(), Groups.end(), Report.Group) == Groups.end())
      Groups.push_back(Report.Group);
  int Failures = 0;
  for (const VerifyReport& Report : Reports) Failures += Report.Verdict == VerifyOutcome::Fail;
  std::string Text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"x87lab verify\" tests=\"" +
      std::to_string(Reports.size()) + "\" failures=\"" + std::to_string(Failures) +
      "\" errors=\"0\">\n";
  for (const std::string& Group : Groups) {
    std::string Cases;
    int Tests = 0, Failed = 0;
    for (const VerifyReport& Report : Reports) {
      if (Report.Group != Group) continue;
      Tests++;
      Cases += "    <testcase classname=\"x87lab.verify." + XmlEscaped(Group) + "\" name=\"" +
               XmlEscaped(Report.Name) + "\"";
      if (Report.Verdict == VerifyOutcome::Fail) {
        Failed++;
        // The message attribute is the first line of the text, or the whole text when it has no
        // newline; the element body carries the full text.
        std::string First = Report.Text.substr(0, Report.Text.find('\n'));
        Cases += ">\n      <failure message=\"" + XmlEscaped(First) + "\" type=\"mismatch\">" +
                 XmlEscaped(Report.Text) + "</failure>\n    </testcase>\n";
      } else if (Report.Verdict == VerifyOutcome::Info && !Report.Text.empty()) {
        Cases +=
            ">\n      <system-out>" + XmlEscaped(Report.Text) + "</system-out>\n    </testcase>\n";
      } else {
        // Passes, and information with no text, close as empty elements.
        Cases += "/>\n";
      }
    }
    Text += "  <testsuite name=\"" + XmlEscaped(Group) + "\" tests=\"" + std::to_string(Tests) +
            "\" failures=\"" + std::to_string(Failed) + "\" errors=\"0\" skipped=\"0\">\n" + Cases +
            "  </testsuite>\n";
  }
  return Text + "</testsuites>\n";
}

// Each case is built as an ordered_json object so that its keys keep the order written here. The
// cases are then printed inside a wrapper that gives the format name and version 1.
std::string ExportText(const std::vector<const VerifyCase*>& Cases) {
  nlohmann::ordered_json Listed = nlohmann::ordered_json::array();
  for (const VerifyCase* Case : Cases) {
    std::string Instruction = VerifyInstruction(Case->Routine);
    nlohmann::ordered_json Operands = nlohmann::ordered_json::array();
    for (const VerifyOperandSlot& Slot : VerifyOperandSlots(*Case)) {
      if (Slot.MemoryBits == 0) {
        Operands.push_back({{"place", Slot.Place},
                            {"type", "real80"},
                            {"hex", Hex80(Slot.Value)},
                            {"decimal", Decimal80(Slot.Value)}});
        continue;
      }
      // Hex80 gives 20 digits, and the substring keeps the last Bits/4 of them, the bits the
      // memory operand holds; a 32-bit operand keeps the last 8.
      Operands.push_back({{"place", Slot.Place},
                          {"type", MemoryType(Instruction, Slot.MemoryBits)},
                          {"hex", Hex80(Slot.Value).substr(20 - Slot.MemoryBits / 4)},
                          {"decimal", SlotDecimal(Instruction, Slot)}});
    }
    // The status expected of the result given: where C1 follows the
    // result's rounding, this is what the correctly rounded result sets.
    StatusExpectation Status = ExpectedStatus(*Case, Case->Expected, Case->Expected2);
    nlohmann::ordered_json Expected;
    // A status-only check exports no values. Checks other than exact also carry the residuals that
    // ResultDifference takes off.
    if (Case->Check != CheckStatus) {
      Expected["st0"] = Value80(Case->Expected);
      if (Case->HasSecond) Expected["st1"] = Value80(Case->Expected2);
      if (Case->Check != CheckExact) {
        Expected["residual"] = Case->Residual;
        if (Case->HasSecond) Expected["residual_st1"] = Case->Residual2;
      }
    }
    Expected["status"] = WordHex(Status.Value);
    Expected["status_mask"] = WordHex(Status.Mask);
    Expected["c1_follows_result"] = Case->C1FromResult;
    Expected["tags"] = WordHex(Case->TagExpected);
    if (Case->StoredSize) Expected["stored"] = SlotHex(Case->StoredExpected, Case->StoredSize);
    if (Case->FlagsMask) {
      Expected["eflags"] = WordHex(Case->FlagsExpected);
      Expected["eflags_mask"] = WordHex(Case->FlagsMask);
    }
    // free_before names the registers emptied, from FreeBefore's low two bits, and pushes_before
    // is FreeBefore shifted right by 4.
    Listed.push_back({{"name", Case->Name},
                      {"group", Case->Group},
                      {"instruction", Instruction},
                      {"control_word", WordHex(Case->ControlWord)},
                      {"a", Value80(Case->A)},
                      {"b", Value80(Case->B)},
                      {"flags_before", SlotHex(&Case->FlagsBefore, 1)},
                      {"status_before", WordHex(Case->StatusBefore)},
                      {"free_before", FreedRegisters(Case->FreeBefore)},
                      {"pushes_before", Case->FreeBefore >> 4},
                      {"operands", Operands},
                      {"check", CheckNames[Case->Check]},
                      {"expected", Expected}});
    // basis is added only where the case's Basis text is not empty.
    if (*Case->Basis) Listed.back()["basis"] = Case->Basis;
  }
  // One case a line, for grep and diff.
  std::string Text = "{\"format\": \"x87lab verify cases\", \"version\": 1, \"cases\": [\n";
  // dump without indentation puts each case on a single line, with a comma after every case but
  // the last.
  for (size_t Index = 0; Index < Listed.size(); Index++)
    Text += Listed[Index].dump() + (Index + 1 < Listed.size() ? ",\n" : "\n");
  return Text + "]}\n";
}

// Only bits 0 and 1 count: FreeBefore 3 gives "st(0) st(1)", and 2 gives "st(1)".
std::string FreedRegisters(uint8_t FreeBefore) {
  std::string Text;
  for (int Register = 0; Register < 2; Register++)
    if (FreeBefore >> Register & 1)
      Text += (Text.empty() ? "st(" : " st(") + std::to_string(Register) + ")";
  return Text;
}

std::string UlpText(double Error) {
  if (IsFar(Error)) return "far";
  // Errors from 1e6 up switch to two-decimal exponent form, so 2.5e7 gives "2.50e+07".
  if (Error < 1e6) return Fixed(Error, 3);
  char Text[32];
  std::snprintf(Text, sizeof Text, "%.2e", Error);
  return Text;
}

// The status bits set, by name, and TOP where the mask judges it.
std::string StatusText(uint16_t Status, uint16_t Mask) {
  // Status 0x3820 under mask 0xFFFF gives "PE TOP 7". TOP is shown whenever the mask keeps any of
  // bits 11 to 13, and no names at all gives "none".
  std::string Text = BitNames(Status & Mask, std::begin(StatusBits), std::end(StatusBits));
  if (Mask & 0x3800)
    Text += std::string(Text.empty() ? "" : " ") + "TOP " + std::to_string(Status >> 11 & 7);
  return Text.empty() ? "none" : Text;
}

// "PC 64, RC nearest, exceptions masked".
std::string ControlText(uint16_t Word) {
  static const char* const Precisions[] = {"24", "reserved", "53", "64"};
  static const char* const Roundings[] = {"nearest", "down", "up", "to zero"};
  // Unmasked lists the mask bits 0 to 5 that are clear; PC comes from bits 8-9 and RC from bits
  // 10-11. For example, 0x0372 gives "PC 64, RC nearest, unmasked IM ZM OM".
  std::string Unmasked = BitNames(uint16_t(~Word & 0x3F), std::begin(MaskBits), std::end(MaskBits));
  return std::string("PC ") + Precisions[Word >> 8 & 3] + ", RC " + Roundings[Word >> 10 & 3] +
         (Unmasked.empty() ? ", exceptions masked" : ", unmasked " + Unmasked);
}

// A case's results in words: values in decimal and hexadecimal, a fault
// record as the fault.
std::string ValueText(const VerifyCase& Case, Extended80 First, Extended80 Second) {
  std::string Text = Decimal80(First) + " (" + Hex80(First) + ")";
  // A fault-holding case's second value is its fault record, so FaultText shows it rather than a
  // number.
  if (HoldsFault(Case)) return Text + ", " + FaultText(Second);
  if (Case.HasSecond) Text += ", " + Decimal80(Second) + " (" + Hex80(Second) + ")";
  return Text;
}

// What differs, field by field and bit by bit: "C1 (expected 0, got 1);
// tag of R7 (expected empty, got valid); ...". "" where nothing judged does.
std::string DifferencesText(const VerifyCase& Case, const VerifyOutcome& Got) {
  // A refused instruction has no results to judge, so this is the only difference given.
  if (Got.Illegal) return "the instruction was refused (SIGILL)";
  std::vector<std::string> Found;
  auto Add = [&](const std::string& Text) {
    if (!Text.empty()) Found.push_back(Text);
  };
  if (Case.Check != CheckStatus) {
    // CheckExact and CheckInfo demand identical bits; the other value checks allow a distance
    // under one ulp from the exact value.
    bool Exact = Case.Check == CheckExact || Case.Check == CheckInfo;
    // FPTAN's 1.0 is exact whatever the check.
    bool FirstExact = Exact || std::string(VerifyInstruction(Case.Routine)) == "fptan";
    Add(ResultDifference("ST(0)", Got.Got, Case.Expected, Case.Residual, FirstExact));
    // Fault records are compared by their full 80 bits, not in ulps. The second result uses Exact
    // rather than FirstExact, so the exception made for fptan covers ST(0) only.
    if (HoldsFault(Case)) {
      if (Hex80(Got.Got2) != Hex80(Case.Expected2))
        Add("fault (expected " + FaultText(Case.Expected2) + ", got " + FaultText(Got.Got2) + ")");
    } else if (Case.HasSecond) {
      Add(ResultDifference("ST(1)", Got.Got2, Case.Expected2, Case.Residual2, Exact));
    }
  }
  // The expected status comes from the values actually got, so bits such as C1 that follow
  // rounding are judged against the result that was produced.
  StatusExpectation Status = ExpectedStatus(Case, Got.Got, Got.Got2);
  uint16_t Differing = uint16_t((Got.Status ^ Status.Value) & Status.Mask);
  for (const BitName& Bit : StatusBits)
    if (Differing & Bit.Bit)
      Add(std::string(Bit.Name) + " (expected " + (Status.Value & Bit.Bit ? "1" : "0") + ", got " +
          (Got.Status & Bit.Bit ? "1" : "0") + ")");
  // TOP is reported once, as two numbers, when any of its three bits differ.
  if (Differing & 0x3800)
    Add("TOP (expected " + std::to_string(Status.Value >> 11 & 7) + ", got " +
        std::to_string(Got.Status >> 11 & 7) + ")");
  static const char* const Tags[] = {"valid", "zero", "special", "empty"};
  // All eight tags are compared with no mask, two bits each, with R0 in the lowest bits.
  for (int Register = 0; Register < 8; Register++) {
    int Want = Case.TagExpected >> (2 * Register) & 3, Have = Got.Tag >> (2 * Register) & 3;
    if (Want != Have)
      Add("tag of R" + std::to_string(Register) + " (expected " + Tags[Want] + ", got " +
          Tags[Have] + ")");
  }
  // Differing EFLAGS bits under the mask are split into those set but expected clear, and those
  // clear but expected set.
  uint16_t Flags = uint16_t((Got.Flags ^ Case.FlagsExpected) & Case.FlagsMask);
  if (uint16_t Set = uint16_t(Flags & Got.Flags))
    Add("EFLAGS " + BitNames(Set, std::begin(EflagsBits), std::end(EflagsBits)) +
        " set, expected clear");
  if (uint16_t Clear = uint16_t(Flags & ~Got.Flags))
    Add("EFLAGS " + BitNames(Clear, std::begin(EflagsBits), std::end(EflagsBits)) +
        " clear, expected set");
  // Each stored byte is compared and reported on its own.
  for (int Byte = 0; Byte < Case.StoredSize; Byte++)
    if (Got.Stored[Byte] != Case.StoredExpected[Byte])
      Add("stored byte " + std::to_string(Byte) + " (expected " +
          SlotHex(Case.StoredExpected + Byte, 1) + ", got " + SlotHex(Got.Stored + Byte, 1) + ")");
  std::string Text;
  for (const std::string& Item : Found) Text += (Text.empty() ? "" : "; ") + Item;
  return Text;
}

// A word, and the bits of it that were kept where not all.
std::string KeptHex(uint16_t Word, uint16_t Kept) {
  // A full mask of 0xFFFF is left out, so only partial masks show the slash form.
  std::string Text = WordHex(Word);
  if (Kept != 0xFFFF) Text.append("/").append(WordHex(Kept));
  return Text;
}
