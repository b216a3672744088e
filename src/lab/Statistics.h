// Summary figures of a set of repeated measurements.
#pragma once

#include <vector>

struct Summary {
  double Minimum;
  double Median;
  double Maximum;
  double Mean;
  // Sample standard deviation (n - 1); 0 for fewer than two values.
  double StandardDeviation;
};

// Of a non-empty set; the median of an even count is the mean of the two
// middle values.
Summary Summarise(std::vector<double> Values);
