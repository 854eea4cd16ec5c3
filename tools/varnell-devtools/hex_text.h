#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace varnell_devtools {

// Bytes from hex pairs with white space anywhere between them; none on any other character
// or an odd digit count.
std::optional<std::vector<std::uint8_t>> parse_hex(std::string_view text);

}  // namespace varnell_devtools
