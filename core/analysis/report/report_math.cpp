/*
 * Computes the median, mean and population deviation, each giving none when it has nothing to work
 * on. Only the median drops values that are not finite; a single NaN makes the mean, and the
 * deviation built on it, NaN.
 */
#include "analysis/report/report_math.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace varnell_core::analysis::report {

// NaN has to go before the sort, whose ordering it would break. The values 3, NaN, 1, 10, 2 become
// 1, 2, 3, 10 and give 2.5.
std::optional<double> median_of(std::span<const double> values) {
  std::vector<double> finite;
  finite.reserve(values.size());
  for (double v : values)
    if (std::isfinite(v)) finite.push_back(v);
  if (finite.empty()) return std::nullopt;
  std::sort(finite.begin(), finite.end());
  const std::size_t half = finite.size() / 2;
  if (finite.size() % 2 == 1) return finite[half];
  return (finite[half - 1] + finite[half]) / 2;
}

std::optional<double> mean_of(std::span<const double> values) {
  if (values.empty()) return std::nullopt;
  double sum = 0;
  for (double v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

std::optional<double> population_sd(std::span<const double> values) {
  const auto mean = mean_of(values);
  if (!mean) return std::nullopt;
  double squares = 0;
  for (double v : values) squares += (v - *mean) * (v - *mean);
  return std::sqrt(squares / static_cast<double>(values.size()));
}

}  // namespace varnell_core::analysis::report
