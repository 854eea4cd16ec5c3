/*
 * Turns the raw header table into a map from name to offset, count and type code, then uses that
 * map to read single elements out of a variable buffer as doubles. The map holds no values, so one
 * map can serve many buffers of the same layout. Type codes are stored unchecked and are judged at
 * lookup, where the element size decides both the position and the bounds test.
 */
#include "games/iracing/iracing_vars.h"

#include <cmath>
#include <limits>

#include "games/bytes.h"
#include "gt7/protocol/raw/byte_order.h"

namespace varnell_core::games::iracing {
namespace {

using gt7::protocol::raw::load_le;

constexpr std::size_t kTypeAt = 0;
constexpr std::size_t kOffsetAt = 4;
constexpr std::size_t kCountAt = 8;
constexpr std::size_t kNameAt = 16;

}  // namespace

std::size_t iracing_element_size(std::int32_t var_type) {
  // The enum has a fixed underlying type, so casting an unknown code is well defined; it matches
  // no case and reaches the 0 below.
  switch (static_cast<IracingVarType>(var_type)) {
    case IracingVarType::Char:
    case IracingVarType::Bool: return 1;
    case IracingVarType::Int:
    case IracingVarType::BitField:
    case IracingVarType::Float: return 4;
    case IracingVarType::Double: return 8;
  }
  return 0;
}

IracingVarMap build_iracing_var_map(std::span<const std::uint8_t> headers,
                                    std::uint64_t var_count) {
  IracingVarMap vars;
  const std::uint64_t whole = headers.size() / kIracingVarHeaderSize;
  // Bounding by the bytes present also bounds the reserve and the loop: 300 bytes hold 2 whole
  // headers, whatever count is claimed.
  const std::uint64_t n = var_count < whole ? var_count : whole;
  vars.reserve(static_cast<std::size_t>(n));
  for (std::uint64_t i = 0; i < n; ++i) {
    const auto header =
        headers.subspan(static_cast<std::size_t>(i) * kIracingVarHeaderSize, kIracingVarHeaderSize);
    const auto offset = load_le<std::int32_t>(header.data() + kOffsetAt);
    // Must precede the unsigned cast below, which would turn -1 into a huge offset.
    if (offset < 0) continue;
    std::string name = read_utf8z(header, kNameAt, kIracingVarNameBytes);
    if (name.empty()) continue;
    const auto count = load_le<std::int32_t>(header.data() + kCountAt);
    vars.insert_or_assign(std::move(name),
                          IracingVar{static_cast<std::uint64_t>(offset),
                                     static_cast<std::uint64_t>(count < 1 ? 1 : count),
                                     load_le<std::int32_t>(header.data() + kTypeAt)});
  }
  return vars;
}

std::optional<double> iracing_var_value(const IracingVarMap& vars,
                                        std::span<const std::uint8_t> buffer, std::string_view name,
                                        std::uint64_t index) {
  const auto found = vars.find(name);
  if (found == vars.end()) return std::nullopt;
  const IracingVar& var = found->second;
  if (index >= var.count) return std::nullopt;
  const std::size_t size = iracing_element_size(var.var_type);
  if (size == 0) return std::nullopt;
  // Keeps offset + index × size from wrapping round to a small position that would pass the next
  // test.
  if (index > (std::numeric_limits<std::uint64_t>::max() - var.offset) / size) return std::nullopt;
  const std::uint64_t at = var.offset + index * size;
  // The first test keeps the subtraction from wrapping. With 100 bytes, a 4-byte element at 98 has
  // only 2 left and is absent.
  if (at > buffer.size() || buffer.size() - at < size) return std::nullopt;
  const std::uint8_t* p = buffer.data() + at;
  double value = 0;
  switch (static_cast<IracingVarType>(var.var_type)) {
    case IracingVarType::Char:
    case IracingVarType::Bool: value = *p; break;
    case IracingVarType::Int: value = load_le<std::int32_t>(p); break;
    // Read unsigned, so a set top bit gives 2147483648 and not a negative number.
    case IracingVarType::BitField: value = load_le<std::uint32_t>(p); break;
    case IracingVarType::Float: value = load_le<float>(p); break;
    case IracingVarType::Double: value = load_le<double>(p); break;
  }
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace varnell_core::games::iracing
