#pragma once

#include <optional>
#include <string>
#include <string_view>

// Percent escapes of addresses (RFC 3986): "%" and two hex digits of either case.
namespace varnell_core::codec {

// The value of one hex digit of either case, -1 for any other character.
int hex_digit(char c);

// The text with every escape replaced by its byte; none when a "%" is not followed by two
// hex digits.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace varnell_core::codec
