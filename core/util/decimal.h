#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Whole decimal numbers written strictly: an optional sign ('+', or '-' where the type is
// signed), then at least one digit and nothing else, within the type's range. No white
// space, no hexadecimal, no fraction; leading zeros are fine.
namespace varnell_core::util {

std::optional<std::int32_t> parse_decimal_i32(std::string_view text);
std::optional<std::uint32_t> parse_decimal_u32(std::string_view text);
std::optional<std::uint64_t> parse_decimal_u64(std::string_view text);

}  // namespace varnell_core::util
