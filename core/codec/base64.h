#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

// Standard base64 (RFC 4648 alphabet, "=" padding).
namespace varnell_core::codec {

std::string base64_encode(std::span<const std::uint8_t> bytes);

// Strict: the length must be a multiple of 4, only the standard alphabet, padding only at
// the end (at most two "="), and the unused bits of the last group must be zero. The empty
// text decodes to no bytes. Anything else fails with "invalid base64 at byte N": N is the
// zero-based position of the first byte that breaks these rules, or the text's length when
// it ends inside a group.
//
// The whole text is always checked, but at most `keep` bytes are kept (the first ones), so
// that a caller using only a prefix of a huge text never allocates for the rest.
Result<std::vector<std::uint8_t>> base64_decode(
    std::string_view text, std::size_t keep = std::numeric_limits<std::size_t>::max());

}  // namespace varnell_core::codec
