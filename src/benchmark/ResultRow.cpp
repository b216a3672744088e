#include "benchmark/ResultRow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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

// The magnitude's exact decimal digits, from the 80-bit pattern by integer
// arithmetic alone: the x87, whose precision the cells change, has no part
// in them. Value = Significand * 2^Power, written out in base 10^9 limbs.
std::string ExactDecimal(uint64_t Significand, int Power, int* DecimalPower) {
  constexpr uint64_t LimbBase = 1'000'000'000;
  std::vector<uint32_t> Limbs;  // least significant first
  for (; Significand != 0; Significand /= LimbBase) Limbs.push_back(Significand % LimbBase);
  auto MultiplyBy = [&](uint64_t Factor) {
    uint64_t Carry = 0;
    for (uint32_t& Limb : Limbs) {
      uint64_t Product = Limb * Factor + Carry;
      Limb = Product % LimbBase;
      Carry = Product / LimbBase;
    }
    for (; Carry != 0; Carry /= LimbBase) Limbs.push_back(Carry % LimbBase);
  };
  // 2^-n = 5^n / 10^n: a negative power becomes fives and a decimal shift.
  *DecimalPower = std::min(Power, 0);
  int Twos = std::max(Power, 0), Fives = std::max(-Power, 0);
  for (; Twos >= 32; Twos -= 32) MultiplyBy(uint64_t{1} << 32);
  MultiplyBy(uint64_t{1} << Twos);
  for (; Fives >= 13; Fives -= 13) MultiplyBy(1'220'703'125);  // 5^13
  for (; Fives > 0; Fives--) MultiplyBy(5);
  std::string Text = std::to_string(Limbs.back());
  for (size_t Index = Limbs.size() - 1; Index-- > 0;) {
    std::string Limb = std::to_string(Limbs[Index]);
    Text += std::string(9 - Limb.size(), '0') + Limb;
  }
  return Text;
}

// Keeps the first Count digits and adds one to the last kept if Up; a carry
// out of the first digit adds one in front and raises E.
void KeepDigits(DecimalDigits& Number, int Count, bool Up) {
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

// Keeps the first Count digits, rounding half up on the first dropped one.
void RoundDigits(DecimalDigits& Number, int Count) {
  KeepDigits(Number, Count, Number.Digits[Count] >= '5');
}

// To 18 significant digits, rounded to nearest (ties to even).
DecimalDigits ExactDigits(long double Value) {
  unsigned char Bytes[10];
  memcpy(Bytes, &Value, sizeof Bytes);
  uint64_t Significand;
  memcpy(&Significand, Bytes, sizeof Significand);
  int SignExponent = Bytes[8] | Bytes[9] << 8;
  DecimalDigits Result{(SignExponent & 0x8000) != 0, Significand == 0, "", 1};
  if (Result.Zero) return Result;
  // Denormals share the smallest normal exponent; the significand's point
  // follows its top bit.
  int Power = std::max(SignExponent & 0x7FFF, 1) - 16383 - 63;
  int DecimalPower;
  std::string All = ExactDecimal(Significand, Power, &DecimalPower);
  Result.E = int(All.size()) + DecimalPower;
  Result.Digits = All + std::string(19, '0');
  char First = Result.Digits[18];
  bool Rest = All.find_first_not_of('0', 19) != std::string::npos;
  KeepDigits(Result, 18, First > '5' || (First == '5' && (Rest || Result.Digits[17] % 2 == 1)));
  return Result;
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
