/*
 * Makes random UUIDs, and checks or normalises UUID text. new_uuid_v4 gathers 16 random bytes and
 * leaves the fixed bits and the text to uuid_v4_text; canonical_uuid_text asks is_uuid_text first,
 * so it rewrites only text already known to be well formed. Nothing is kept between calls.
 */
#include "util/uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <system_error>

#include "util/unicode.h"

namespace varnell_core::util {

std::string uuid_v4_text(std::array<std::uint8_t, 16> bytes) {
  // The low nibble stays random: 0xFF becomes 0x4F.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  // Only the top two bits are fixed, so 0xFF becomes 0xBF and the digit shown here is 8, 9, a or
  // b.
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // These are byte indexes at two digits each, which puts the hyphens at text positions 8, 13,
    // 18 and 23.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0F];
  }
  return text;
}

namespace {

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool all_hex(std::string_view text) {
  for (char c : text)
    if (!is_hex_digit(c)) return false;
  return true;
}

bool is_hyphenated(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen_place ? text[i] != '-' : !is_hex_digit(text[i])) return false;
  }
  return true;
}

}  // namespace

bool is_uuid_text(std::string_view text) {
  constexpr std::string_view kUrnPrefix = "urn:uuid:";
  switch (text.size()) {
    case 32: return all_hex(text);
    case 36: return is_hyphenated(text);
    // The size is known to be 38 here, so front and back exist and the middle is exactly 36
    // characters.
    case 38: return text.front() == '{' && text.back() == '}' && is_hyphenated(text.substr(1, 36));
    case 45:
      return equal_ignoring_ascii_case(text.substr(0, kUrnPrefix.size()), kUrnPrefix) &&
             is_hyphenated(text.substr(kUrnPrefix.size()));
    default: return false;
  }
}

std::string canonical_uuid_text(std::string_view text) {
  if (!is_uuid_text(text)) return {};
  std::string digits;
  for (char c : text.size() == 45 ? text.substr(9) : text)
    if (is_hex_digit(c)) digits += ascii_lower(c);
  // A braced or "urn:uuid:" form leaves exactly its 32 digits; the urn prefix holds none
  // once cut off, and braces and hyphens are no digits.
  std::string canonical;
  canonical.reserve(36);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // Counted in digits, hence twice the byte indexes of uuid_v4_text.
    if (i == 8 || i == 12 || i == 16 || i == 20) canonical += '-';
    canonical += digits[i];
  }
  return canonical;
}

std::string new_uuid_v4() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A call may give fewer bytes than asked, so each pass asks for the rest, behind those already
    // filled.
    const ssize_t n = getrandom(bytes.data() + done, bytes.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    done += static_cast<std::size_t>(n);
  }
  return uuid_v4_text(bytes);
}

}  // namespace varnell_core::util
