#pragma once

// The figures the Discord benchmarks print beside their timings.

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace varnell_bench::discord {

inline double load_average_1m() {
  double load[1] = {0};
  return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// The value at fraction `p` (0..1) of the sorted values; 0 for none.
inline double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

}  // namespace varnell_bench::discord
