#pragma once

#include <string_view>

namespace varnell_core::codec {

// True when `bytes` is well-formed UTF-8 (RFC 3629): no overlong forms, no surrogates,
// nothing above U+10FFFF, no truncated sequence.
bool is_valid_utf8(std::string_view bytes);

}  // namespace varnell_core::codec
