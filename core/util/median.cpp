#include "util/median.h"

#include <algorithm>
#include <cmath>

namespace varnell_core::util {

namespace {

constexpr double kNearShare = 0.07;

}  // namespace

bool total_less(double a, double b) {
  const bool na = std::isnan(a), nb = std::isnan(b);
  if (na || nb) {
    const int ka = na ? (std::signbit(a) ? -1 : 1) : 0;
    const int kb = nb ? (std::signbit(b) ? -1 : 1) : 0;
    return ka < kb;
  }
  if (a == b) return std::signbit(a) && !std::signbit(b);  // -0 before +0
  return a < b;
}

std::vector<double> values_near_median(std::span<const double> values) {
  std::vector<double> out;
  if (values.empty()) return out;
  std::vector<double> sorted(values.begin(), values.end());
  std::sort(sorted.begin(), sorted.end(), total_less);
  const double median = sorted[sorted.size() / 2];
  const double bound = kNearShare * median;
  for (double v : values)
    if (std::abs(v - median) <= bound) out.push_back(v);
  return out;
}

}  // namespace varnell_core::util
