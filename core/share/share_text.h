#pragma once

#include <string>
#include <string_view>

// The one clean-up of the texts a shared session carries (driver, names, lap ids, invalid
// reasons). Pure; any thread.
namespace varnell_core::share {

inline constexpr std::size_t kMaxShareTextCharacters = 120;

// The input's characters that are not controls (U+0000-U+001F, U+007F-U+009F), up to and
// including the 120th of them, then with Unicode white space trimmed from both ends: the
// limit counts characters before the trim, so leading blanks count. Ill-formed UTF-8
// counts as U+FFFD (texts read from JSON are always well formed).
std::string sanitize_share_text(std::string_view text);

}  // namespace varnell_core::share
