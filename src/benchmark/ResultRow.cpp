#include "benchmark/ResultRow.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Profiler/Profiler.h"
#include "benchmark/Report.h"

const std::string EraseText = std::string(22, '\b') + std::string(23, ' ') + std::string(23, '\b');
const std::string EraseTextDouble =
    std::string(22, '\b') + std::string(22, ' ') + std::string(24, '\b');

std::string ResultLine;
std::string DecimalSeparator = ".";

namespace {

// A value's magnitude to 18 significant digits: Digits[0] is the leading
// one, and E digits stand before the decimal point.
struct DecimalDigits {
  bool Negative;
  bool Zero;
  std::string Digits;
  int E;
};

DecimalDigits ExactDigits(long double Value) {
  DecimalDigits Result{std::signbit(Value), Value == 0, "", 1};
  if (Result.Zero) return Result;
  // glibc converts with integer arithmetic in the C locale, correctly
  // rounded, whatever the x87 control word says.
  char Text[40];
  snprintf(Text, sizeof Text, "%.17Le", std::fabs(Value));
  Result.Digits = std::string(1, Text[0]) + std::string(Text + 2, 17);
  Result.E = atoi(Text + 20) + 1;
  return Result;
}

// Keeps the first Count digits, rounding half up on the first dropped one;
// a carry out of the first digit adds one in front and raises E.
void RoundDigits(DecimalDigits& Number, int Count) {
  bool Up = Number.Digits[Count] >= '5';
  Number.Digits.resize(Count);
  if (!Up) return;
  int Place = Count - 1;
  while (Place >= 0 && Number.Digits[Place] == '9') Number.Digits[Place--] = '0';
  if (Place >= 0) {
    Number.Digits[Place]++;
  } else {
    // All nines, or none kept: a one in front, zeros behind.
    Number.Digits.assign(Count + 1, '0');
    Number.Digits[0] = '1';
    Number.E++;
  }
}

}  // namespace

std::string ResultText(long double Value, std::string_view Separator) {
  DecimalDigits Number = ExactDigits(Value);
  int Kept = std::min(6, Number.E + 2);
  if (!Number.Zero && Kept >= 0) RoundDigits(Number, Kept);
  if (Number.Zero || Kept < 0 || Number.Digits.empty()) {
    std::string Zero = "0";
    return Zero.append(Separator).append("00");
  }

  std::string Text = Number.Negative ? "-" : "";
  const std::string& D = Number.Digits;
  if (Number.E > 6) {
    Text += D[0];
    size_t Last = D.find_last_not_of('0');
    if (Last > 0) Text += std::string(Separator) + D.substr(1, Last);
    char Exponent[16];
    snprintf(Exponent, sizeof Exponent, "E%02d", Number.E - 1);
    return Text + Exponent;
  }
  // Digit at position Place counts 10^(E - 1 - Place); beyond the kept
  // ones, and before the first, stand zeros.
  auto DigitAt = [&](int Place) { return Place >= 0 && Place < int(D.size()) ? D[Place] : '0'; };
  if (Number.E <= 0) Text += '0';
  for (int Place = 0; Place < Number.E; Place++) Text += DigitAt(Place);
  Text += Separator;
  Text += DigitAt(Number.E);
  Text += DigitAt(Number.E + 1);
  return Text;
}

std::string ScientificText(long double Value) {
  DecimalDigits Number = ExactDigits(Value);
  if (Number.Zero) return " 0.00000000000000E+0000";
  RoundDigits(Number, 15);
  int Power = Number.E - 1;
  char Exponent[16];
  snprintf(Exponent, sizeof Exponent, "E%c%04d", Power < 0 ? '-' : '+', std::abs(Power));
  return std::string(Number.Negative ? "-" : " ") + Number.Digits[0] + "." +
         Number.Digits.substr(1, 14) + Exponent;
}

long double TicksToClocks(int64_t Ticks) {
  static const float Divisor = 10'000'000.0f;
  long double Quotient;
  // Volatile: the result depends on the control word, which the compiler
  // does not see.
  asm volatile("fildll %1\n\tfdivs %2" : "=t"(Quotient) : "m"(Ticks), "m"(Divisor));
  return Quotient;
}

static void StoreWord32(unsigned char* Place, uint32_t Word) { memcpy(Place, &Word, 4); }
static void StoreWord16(unsigned char* Place, uint16_t Word) { memcpy(Place, &Word, 2); }

void StoreInitialValues(OperandType Type, unsigned char* Operand, unsigned char* Accumulator) {
  switch (Type) {
    case OperandSingle:
      StoreWord32(Operand, 0x3DCCCCCD);
      StoreWord32(Accumulator, 0);
      break;
    case OperandDouble:
      StoreWord32(Operand, 0x9999999A);
      StoreWord32(Operand + 4, 0x3FB99999);
      StoreWord32(Accumulator, 0);
      StoreWord32(Accumulator + 4, 0);
      break;
    case OperandExtended:
      StoreWord32(Operand, 0xCCCCCCCD);
      StoreWord32(Operand + 4, 0xCCCCCCCC);
      StoreWord16(Operand + 8, 0x3FFB);
      StoreWord32(Accumulator, 0);
      StoreWord32(Accumulator + 4, 0);
      StoreWord16(Accumulator + 8, 0);
      break;
  }
}

void RowTitle(std::string_view Title) {
  ReportWrite(Title);
  ReportFlush();
  ReportCheck();
}

void FinishCell(OperandType Type, long double HiddenValue, const std::string& Erase) {
  std::string Result = ResultText(TicksToClocks(ProfilerTicks()), DecimalSeparator);
  switch (Type) {
    case OperandSingle: ResultLine = Result + std::string(ResultSeparator); break;
    case OperandDouble: ResultLine += Result + std::string(ResultSeparator); break;
    case OperandExtended: ResultLine += Result; break;
  }
  ReportWrite(ScientificText(HiddenValue));
  ReportWrite(Erase);
  ReportFlush();
  ReportCheck();
}

void RowEnd() {
  ReportWrite(ResultLine);
  ReportEndLine();
  ReportCheck();
}
