#pragma once

// iRacing test inputs: a variable buffer built by name with its variable map, and writes
// into memory images. Header-only: include it from programs that link the games/iracing
// module.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "games/demo_car/demo_step.h"
#include "games/iracing/demo/iracing_demo_memory.h"
#include "games/iracing/iracing_vars.h"
#include "gt7/protocol/raw/byte_order.h"

namespace varnell_test {

namespace iracing = varnell_core::games::iracing;

// A variable buffer and its map: each variable appended at the next multiple of its
// element size, every element set to the value given.
class IracingBuffer {
 public:
  IracingBuffer& add(std::string_view name, iracing::IracingVarType type, double value,
                     std::uint64_t count = 1) {
    const std::size_t size = iracing::iracing_element_size(static_cast<std::int32_t>(type));
    const std::size_t at = (bytes_.size() + size - 1) / size * size;
    bytes_.resize(at + size * count, 0);
    vars_.insert_or_assign(std::string(name),
                           iracing::IracingVar{at, count, static_cast<std::int32_t>(type)});
    for (std::uint64_t i = 0; i < count; ++i) set(name, value, i);
    return *this;
  }
  IracingBuffer& f(std::string_view name, double value) {
    return add(name, iracing::IracingVarType::Float, value);
  }
  IracingBuffer& i(std::string_view name, double value) {
    return add(name, iracing::IracingVarType::Int, value);
  }
  // Element `index` of a variable already added.
  IracingBuffer& set(std::string_view name, double value, std::uint64_t index = 0) {
    const auto& var = vars_.find(name)->second;
    std::uint8_t* p =
        bytes_.data() + var.offset + index * iracing::iracing_element_size(var.var_type);
    using varnell_core::gt7::protocol::raw::store_le;
    switch (static_cast<iracing::IracingVarType>(var.var_type)) {
      case iracing::IracingVarType::Char:
      case iracing::IracingVarType::Bool: *p = static_cast<std::uint8_t>(value); break;
      case iracing::IracingVarType::Int:
        store_le<std::int32_t>(p, static_cast<std::int32_t>(value));
        break;
      case iracing::IracingVarType::BitField:
        store_le<std::uint32_t>(p, static_cast<std::uint32_t>(value));
        break;
      case iracing::IracingVarType::Float: store_le<float>(p, static_cast<float>(value)); break;
      case iracing::IracingVarType::Double: store_le<double>(p, value); break;
    }
    return *this;
  }
  const iracing::IracingVarMap& vars() const { return vars_; }
  std::span<const std::uint8_t> bytes() const { return bytes_; }

 private:
  iracing::IracingVarMap vars_;
  std::vector<std::uint8_t> bytes_;
};

// The demo image of step `n`.
inline std::vector<std::uint8_t> demo_iracing_image(std::uint32_t n = 120) {
  return iracing::demo::build_demo_iracing_memory(varnell_core::games::demo_car::demo_step_at(n));
}

inline void put_i32(std::span<std::uint8_t> image, std::size_t offset, std::int32_t value) {
  varnell_core::gt7::protocol::raw::store_le<std::int32_t>(image.data() + offset, value);
}
inline std::int32_t i32_at(std::span<const std::uint8_t> image, std::size_t offset) {
  return varnell_core::gt7::protocol::raw::load_le<std::int32_t>(image.data() + offset);
}

// Header fields of an image.
namespace iracing_header {
inline constexpr std::size_t kStatus = 4;
inline constexpr std::size_t kSessionInfoUpdate = 12;
inline constexpr std::size_t kSessionInfoLen = 16;
inline constexpr std::size_t kSessionInfoOffset = 20;
inline constexpr std::size_t kVarCount = 24;
inline constexpr std::size_t kBufCount = 32;
inline constexpr std::size_t kBufLen = 36;
inline constexpr std::size_t tick(std::size_t k) { return 48 + 16 * k; }
inline constexpr std::size_t buf_offset(std::size_t k) { return 52 + 16 * k; }
}  // namespace iracing_header

}  // namespace varnell_test
