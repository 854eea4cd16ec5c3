#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnell_devtools {

// Bytes from hex pairs with white space anywhere between them; none on any other character
// or an odd digit count.
std::optional<std::vector<std::uint8_t>> parse_hex(std::string_view text);

// Two lower-case hex digits a byte, nothing between them.
std::string hex_text(std::span<const std::uint8_t> bytes);

}  // namespace varnell_devtools
