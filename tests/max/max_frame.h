#pragma once

// A frame for Max's tests: every channel absent but the ones a case sets by id.
#include <initializer_list>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "normalized/channel_ids.h"
#include "normalized/frame.h"

namespace varnell_core::max {

inline normalized::Values max_frame(
    std::initializer_list<std::pair<std::string_view, double>> values = {}) {
  normalized::Values v = normalized::absent_values();
  for (const auto& [id, value] : values) {
    const auto index = normalized::find_channel(id);
    if (!index) throw std::invalid_argument(std::string(id));
    v[*index] = value;
  }
  return v;
}

}  // namespace varnell_core::max
