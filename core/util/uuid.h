#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace varnell_core::util {

// A random UUID version 4 from the system's secure random source (getrandom), in its
// 36-character lower-case hyphenated form. Throws std::system_error only when the kernel
// cannot give random bytes at all.
std::string new_uuid_v4();

// The UUID text of 16 random bytes with the version (4) and variant (10xx) bits set.
std::string uuid_v4_text(std::array<std::uint8_t, 16> bytes);

// Whether `text` is a UUID in one of its standard text forms, of any version and variant:
// 32 hexadecimal digits; the 36-character 8-4-4-4-12 form with hyphens; that form in braces;
// or "urn:uuid:" (in any letter case) followed by the hyphenated form. Digits in either case.
bool is_uuid_text(std::string_view text);

// The canonical form (36 lower-case characters, hyphenated 8-4-4-4-12) of a text that
// is_uuid_text accepts; empty for any other text.
std::string canonical_uuid_text(std::string_view text);

}  // namespace varnell_core::util
