#pragma once

// iRacing's telemetry variables: the table of variable headers read into a map by name, and
// the typed lookup of one element in a copy of a variable buffer. The table and the buffer
// come from the game's mapping, so any count, offset and type can appear: a lookup that
// does not fit the buffer is absent, never a read past it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace varnell_core::games::iracing {

// The type codes of a variable header.
enum class IracingVarType : std::int32_t {
  Char = 0,      // 1 byte, unsigned
  Bool = 1,      // 1 byte, unsigned
  Int = 2,       // 4 bytes, signed
  BitField = 3,  // 4 bytes, unsigned
  Float = 4,     // 4 bytes
  Double = 5,    // 8 bytes
};

// Bytes of one element; 0 for a code outside the six.
std::size_t iracing_element_size(std::int32_t var_type);

inline constexpr std::size_t kIracingVarHeaderSize = 144;
inline constexpr std::size_t kIracingVarNameBytes = 32;

struct IracingVar {
  std::uint64_t offset = 0;   // of element 0 inside a variable buffer
  std::uint64_t count = 1;    // elements, at least 1
  std::int32_t var_type = 0;  // the code as read (any value)

  bool operator==(const IracingVar&) const = default;
};

// Hashes names as views, so that a lookup by a `std::string_view` (or a name composed in a
// stack buffer) allocates nothing.
struct IracingNameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const noexcept {
    return std::hash<std::string_view>{}(name);
  }
};

using IracingVarMap = std::unordered_map<std::string, IracingVar, IracingNameHash, std::equal_to<>>;

// The map of `var_count` headers of 144 bytes (as many as `headers` holds completely). A
// header with an empty name or a negative offset is skipped; a later header replaces an
// earlier one of the same name.
IracingVarMap build_iracing_var_map(std::span<const std::uint8_t> headers, std::uint64_t var_count);

// Element `index` of variable `name` in `buffer`, as a finite number; none when the name is
// unknown, the index is not below the count, the type is not one of the six, the element
// does not lie inside the buffer, or the value is NaN or infinite.
std::optional<double> iracing_var_value(const IracingVarMap& vars,
                                        std::span<const std::uint8_t> buffer, std::string_view name,
                                        std::uint64_t index = 0);

}  // namespace varnell_core::games::iracing
