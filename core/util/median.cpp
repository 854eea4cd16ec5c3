/*
 * Keeps the values close to their median, sorting a copy so that the input order survives. The
 * allocating overload sizes both buffers, calls the span overload and trims the result to the
 * returned count.
 */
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
    // A NaN ranks -1 or 1 by its sign and a number 0, so two NaNs of the same sign are equivalent.
    return ka < kb;
  }
  if (a == b) return std::signbit(a) && !std::signbit(b);  // -0 before +0
  return a < b;
}

std::size_t values_near_median(std::span<const double> values, std::span<double> sorted,
                               std::span<double> out) {
  if (values.empty()) return 0;
  std::copy(values.begin(), values.end(), sorted.begin());
  const auto used = sorted.first(values.size());
  std::sort(used.begin(), used.end(), total_less);
  const double median = used[used.size() / 2];
  // A median of 90000 gives 6300: 95000 stays, 97000 goes.
  const double bound = kNearShare * median;
  std::size_t n = 0;
  for (double v : values)
    if (std::abs(v - median) <= bound) out[n++] = v;
  return n;
}

std::vector<double> values_near_median(std::span<const double> values) {
  std::vector<double> sorted(values.size()), out(values.size());
  out.resize(values_near_median(values, sorted, out));
  return out;
}

}  // namespace varnell_core::util
