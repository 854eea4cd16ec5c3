/*
 * Computes the figures in order of the times they need, returning as soon as the list is too short
 * for the next.
 */
#include "util/pace.h"

#include <algorithm>
#include <cmath>

namespace varnell_core::util {

PaceFigures pace_figures(std::span<const double> times) {
  PaceFigures out;
  const std::size_t n = times.size();
  if (n == 0) return out;
  out.best = *std::min_element(times.begin(), times.end());
  if (n < 2) return out;
  double sum = 0;
  for (double t : times) sum += t;
  const double mean = sum / static_cast<double>(n);
  out.average = mean;
  if (n < 3) return out;
  double squares = 0;
  for (double t : times) squares += (t - mean) * (t - mean);
  // Divides by n, not n - 1: 1, 2 and 3 give sqrt(2/3).
  out.consistency = std::sqrt(squares / static_cast<double>(n));
  return out;
}

}  // namespace varnell_core::util
