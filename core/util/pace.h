#pragma once

#include <optional>
#include <span>

namespace varnell_core::util {

// The pace of a list of lap times (ms): the best from one time on, the mean from two, the
// population standard deviation around that mean from three; unset below.
struct PaceFigures {
  std::optional<double> best;
  std::optional<double> average;
  std::optional<double> consistency;
};

PaceFigures pace_figures(std::span<const double> times);

}  // namespace varnell_core::util
