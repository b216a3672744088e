// The result row and measurement cell shared by all nine rows, and the two
// number formats of the report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum OperandType { OperandSingle, OperandDouble, OperandExtended };

constexpr int32_t IterationCount = 10'000'000;
constexpr std::string_view ResultSeparator = " / ";

// 22 backspaces, 23 spaces, 23 backspaces: the cursor ends one column right
// of where the hidden value began.
extern const std::string EraseText;
// 22 backspaces, 22 spaces, 24 backspaces: one column left instead.
extern const std::string EraseTextDouble;

extern std::string ResultLine;
// Set once at start-up from the user's locale.
extern std::string DecimalSeparator;

// Clocks per pass: two decimals, at most six significant digits, the
// exponent form beyond a million.
std::string ResultText(long double Value, std::string_view Separator);
// Exactly 23 characters: sign position, 15 significant digits, E±dddd.
std::string ScientificText(long double Value);

// Ticks over IterationCount, divided on the x87 under the control word in
// force.
long double TicksToClocks(int64_t Ticks);

// A cell's preparation: the operand (the type's value nearest to 0.1),
// then the accumulator (+0), each as the words of its type in order.
void StoreInitialValues(OperandType Type, unsigned char* Operand, unsigned char* Accumulator);

// Title step: write, flush, check.
void RowTitle(std::string_view Title);
// Everything of a cell after its timed loop: ticks, result text,
// ResultLine, the hidden value with its erase text, flush, check.
void FinishCell(OperandType Type, long double HiddenValue, const std::string& Erase);
// Row end: ResultLine, line end, check.
void RowEnd();
