#pragma once

#include <string>
#include <string_view>

// Unicode case mappings and character classes on UTF-8 strings, backed by ICU with the root locale
// (no language-specific casing). Texts that are not valid UTF-8 are read with U+FFFD in place of
// each ill-formed sequence (the maximal-subpart rule). White space trimming and word splitting live
// in util/words.h.
namespace varnell_core::util {

// Any character with the Unicode Uppercase property (ASCII A-Z included).
bool is_upper_case(char32_t c);
// Any character with the Unicode Alphabetic property.
bool is_alphabetic(char32_t c);
// A letter or a digit of any script: Alphabetic, or a Numeric general category (Nd, Nl, No).
bool is_letter_or_digit(char32_t c);
// A character of a Letter (L*) or Number (N*) general category. Narrower than
// `is_letter_or_digit`: the Alphabetic property also takes some marks (such as U+0345).
bool is_letter_or_number(char32_t c);

// Full case mappings of the whole text (one character may become several: "ß" -> "SS").
std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);
// The full upper-case mapping of the first character, the rest unchanged
// ("ǆa" -> "Ǆa", not the title case "ǅa").
std::string upper_first(std::string_view text);

// A-Z lower-cased, every other byte as it is.
inline char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string lower_ascii(std::string_view text);

// Equal texts when ASCII letters are compared without regard to case.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

// The bytes decoded as UTF-8, each ill-formed sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);
// The characters of the text (ill-formed sequences as U+FFFD).
std::u32string decode_utf8(std::string_view text);
void append_utf8(std::string& out, char32_t c);

// The first `max_chars` characters (UTF-8 code points: one starts at every byte that is no
// continuation byte) of the text, all of it when shorter.
std::string cut_chars(std::string_view text, std::size_t max_chars);

// U+0000-U+001F and U+007F-U+009F.
bool is_control_char(char32_t c);
// The text without control characters (U+0000-U+001F and U+007F-U+009F), then cut after
// `max_chars` kept characters (Unicode scalar values; ill-formed sequences as U+FFFD).
std::string drop_controls_and_cut(std::string_view text, std::size_t max_chars);

}  // namespace varnell_core::util
