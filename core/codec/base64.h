#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Standard base64 (RFC 4648 alphabet, "=" padding).
namespace varnell_core::codec {

std::string base64_encode(std::span<const std::uint8_t> bytes);

// Strict: the length must be a multiple of 4, only the standard alphabet, padding only at
// the end (at most two "="), and the unused bits of the last group must be zero.
// Anything else gives none. The empty text decodes to no bytes.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace varnell_core::codec
