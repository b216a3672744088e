#include "lab/Statistics.h"

#include <algorithm>
#include <cmath>

Summary Summarise(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  size_t Count = Values.size();
  double Sum = 0;
  for (double Value : Values) Sum += Value;
  double Mean = Sum / Count;
  double Squares = 0;
  for (double Value : Values) Squares += (Value - Mean) * (Value - Mean);
  double Median = Count % 2 ? Values[Count / 2] : (Values[Count / 2 - 1] + Values[Count / 2]) / 2;
  return {Values.front(), Median, Values.back(), Mean,
          Count > 1 ? std::sqrt(Squares / (Count - 1)) : 0.0};
}
