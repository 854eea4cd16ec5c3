#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace varnell_core::util {

// A random UUID version 4 from the system's secure random source (getrandom), in its
// 36-character lower-case hyphenated form. Throws std::system_error only when the kernel
// cannot give random bytes at all.
std::string new_uuid_v4();

// The UUID text of 16 random bytes with the version (4) and variant (10xx) bits set.
std::string uuid_v4_text(std::array<std::uint8_t, 16> bytes);

}  // namespace varnell_core::util
