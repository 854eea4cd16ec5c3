/*
 * Maps case, classifies characters and converts between UTF-8 and code points. The whole-text case
 * mappings handle pure ASCII byte by byte and send other text through an ICU string. The lossy
 * conversion and the control filter decode to code points and encode them again, so their output
 * is valid UTF-8 whatever came in, while cut_chars copies the original bytes.
 */
#include "util/unicode.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <limits>

namespace varnell_core::util {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// ICU's index type is 32-bit; texts this code sees are names and fields of a few hundred
// bytes, so longer texts are simply read up to that limit.
std::int32_t icu_length(std::string_view text) {
  constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(text.size() < kMax ? text.size() : kMax);
}

// ICU's U8_ macros expect unsigned bytes; where char is signed, bytes from 0x80 up would be
// negative.
const std::uint8_t* bytes_of(std::string_view text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

icu::UnicodeString to_icu(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), icu_length(text)));
}

// ASCII that ICU would read whole: its root-locale case mapping changes A-Z and a-z only,
// so the mappings below skip ICU for it (names and ids, read per frame).
bool plain_ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return text.size() == static_cast<std::size_t>(icu_length(text));
}

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string from_icu(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

bool is_upper_case(char32_t c) { return u_isUUppercase(static_cast<UChar32>(c)); }
bool is_alphabetic(char32_t c) { return u_isUAlphabetic(static_cast<UChar32>(c)); }

bool is_letter_or_digit(char32_t c) {
  if (u_isUAlphabetic(static_cast<UChar32>(c))) return true;
  const auto type = u_charType(static_cast<UChar32>(c));
  // Alphabetic leaves out digits and numbers such as U+00BD (one half), hence the look at the
  // category.
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_letter_or_number(char32_t c) {
  // The macro gives a mask with the one bit of the character's category, so a single test covers
  // the letter and number groups.
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

std::string to_lower(std::string_view text) {
  if (plain_ascii(text)) return lower_ascii(text);
  icu::UnicodeString u = to_icu(text);
  u.toLower(icu::Locale::getRoot());
  return from_icu(u);
}

std::string to_upper(std::string_view text) {
  if (plain_ascii(text)) {
    std::string out(text);
    for (char& c : out) c = ascii_upper(c);
    return out;
  }
  icu::UnicodeString u = to_icu(text);
  u.toUpper(icu::Locale::getRoot());
  return from_icu(u);
}

std::string upper_first(std::string_view text) {
  if (text.empty()) return {};
  // An ASCII first character needs no decoding, and the rest is copied as it is whatever it holds.
  if (static_cast<unsigned char>(text.front()) < 0x80) {
    std::string out(text);
    out.front() = ascii_upper(out.front());
    return out;
  }
  std::int32_t next = 0;
  UChar32 c;
  // Moves `next` past the first character: for the bytes C3 A9 61 it becomes 2, and the tail
  // starts at 61. An ill-formed sequence is skipped as well and gives a negative `c`.
  U8_NEXT(bytes_of(text), next, icu_length(text), c);
  if (c < 0) c = static_cast<UChar32>(kReplacement);
  icu::UnicodeString first(c);
  first.toUpper(icu::Locale::getRoot());
  std::string out = from_icu(first);
  // The tail comes from the original bytes, so ill-formed sequences in it are not replaced.
  out.append(text.substr(static_cast<std::size_t>(next)));
  return out;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  // Also keeps the index within `b` in the loop below.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

std::u32string decode_utf8(std::string_view text) {
  const std::uint8_t* s = bytes_of(text);
  const std::int32_t length = icu_length(text);
  std::u32string out;
  // Each code point takes at least one byte, so this is always enough.
  out.reserve(static_cast<std::size_t>(length));
  for (std::int32_t i = 0; i < length;) {
    UChar32 c;
    // Advances `i` by at least one byte, which is why the loop has no step of its own.
    U8_NEXT(s, i, length, c);
    out.push_back(c < 0 ? kReplacement : static_cast<char32_t>(c));
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  // Surrogates and values past U+10FFFF have no UTF-8 form.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // U+00E9 becomes C3 A9: the top bits go into the lead byte, the low six into the continuation
    // byte.
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // U+20AC becomes E2 82 AC.
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    // U+1F600 becomes F0 9F 98 80.
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  // Only a starting size: a single ill-formed byte grows to the three bytes of U+FFFD.
  out.reserve(bytes.size());
  for (char32_t c : decode_utf8(bytes)) append_utf8(out, c);
  return out;
}

std::string cut_chars(std::string_view text, std::size_t max_chars) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // The cut falls where the first surplus character starts, so the last kept one has all its
      // bytes: "aéb" cut to 2 stops at byte 3.
      if (chars == max_chars) return std::string(text.substr(0, i));
      ++chars;
    }
  }
  return std::string(text);
}

bool is_control_char(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

std::string drop_controls_and_cut(std::string_view text, std::size_t max_chars) {
  std::string out;
  std::size_t kept = 0;
  for (char32_t c : decode_utf8(text)) {
    // Tested before the character is looked at, so a maximum of 0 gives an empty text.
    if (kept == max_chars) break;
    if (is_control_char(c)) continue;
    append_utf8(out, c);
    ++kept;
  }
  return out;
}

}  // namespace varnell_core::util
