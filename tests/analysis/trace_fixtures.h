#pragma once

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/lap_trace.h"
#include "support/non_finite.h"

// Small hand-made traces for the analysis tests.
namespace varnell_test {

// A trace of `points` points 50 ms apart, without channels.
inline varnell_core::analysis::LapTrace trace_of(std::size_t points) {
  varnell_core::analysis::LapTrace trace;
  for (std::size_t i = 0; i < points; ++i) trace.time.push_back(50.0f * static_cast<float>(i));
  return trace;
}

// Adds a channel; `values` must have one value per point.
inline std::vector<float>& add_channel(varnell_core::analysis::LapTrace& trace, std::string_view id,
                                       std::vector<float> values) {
  trace.channels.push_back({std::string(id), std::move(values)});
  return trace.channels.back().values;
}

// A channel of `points` copies of `value`.
inline std::vector<float>& add_flat(varnell_core::analysis::LapTrace& trace, std::string_view id,
                                    float value) {
  return add_channel(trace, id, std::vector<float>(trace.time.size(), value));
}

}  // namespace varnell_test
