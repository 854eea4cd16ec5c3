#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace varnell_core::util {

// Bytes of the Unicode White_Space character that starts at `text[at]` in UTF-8, or 0:
// U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F,
// U+205F, U+3000. Invalid UTF-8 is never white space.
std::size_t white_space_length(std::string_view text, std::size_t at);

// The words of `text` in order: the non-empty pieces between white space characters.
// Views into `text`, valid as long as it is.
std::vector<std::string_view> collect_words(std::string_view text);

// `text` without leading and trailing Unicode white space (a view into it).
std::string_view trim_white_space(std::string_view text);

}  // namespace varnell_core::util
