#pragma once

// Writing the demo pages of ACC, Assetto Corsa and AC EVO: little-endian fields and texts
// into a zero-filled page, never past its end.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "games/bytes.h"
#include "games/demo_car/demo_step.h"
#include "gt7/protocol/raw/byte_order.h"

namespace varnell_core::games::acc::demo {

class PageWriter {
 public:
  explicit PageWriter(std::vector<std::uint8_t>& page) : page_(page) {}

  template <class T>
  PageWriter& put(std::size_t offset, T value) {
    if (offset <= page_.size() && page_.size() - offset >= sizeof(T))
      gt7::protocol::raw::store_le<T>(page_.data() + offset, value);
    return *this;
  }
  // UTF-16 text in a field of `units` units, NUL-terminated by the zeroed page.
  void utf16(std::size_t offset, std::size_t units, std::string_view text) {
    write_utf16z(page_, offset, units, text);
  }
  // 8-bit text in a field of `bytes` bytes, NUL-terminated by the zeroed page.
  void utf8(std::size_t offset, std::size_t bytes, std::string_view text) {
    if (bytes == 0 || offset > page_.size() || page_.size() - offset < bytes) return;
    std::memcpy(page_.data() + offset, text.data(), std::min(text.size(), bytes - 1));
  }

 private:
  std::vector<std::uint8_t>& page_;
};

// A float truncated to an i32: 0 for NaN, the bounds beyond them.
inline std::int32_t truncated_i32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// The demo car's running lap time in whole ms; 0 when unknown or negative.
inline std::int32_t demo_lap_time_ms(const gt7::protocol::raw::Gt7Packet& car) {
  const auto running = demo_car::demo_current_lap_ms(car);
  return running && *running > 0 ? truncated_i32(*running) : 0;
}

}  // namespace varnell_core::games::acc::demo
