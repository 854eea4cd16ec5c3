/*
 * Walks a text once from front to back, decides whether it is well-formed JSON and keeps nothing
 * of what it reads. A state machine of three labels, for a value, an object key and the point
 * after a value, replaces recursion, with a small stack recording which kind of container is open
 * at each level. Helpers move the shared cursor past strings, literals and numbers, and a false
 * result from them ends the scan as Invalid. A number too large to judge by its digits only sets a
 * flag, which is reported once the rest has passed.
 */
#include "json/quick_check.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "json/text_bytes.h"

namespace varnell_core::json::detail {
namespace {

// Containers open at once; opening one more is the full pass's "recursion limit exceeded".
constexpr std::size_t kMaxOpen = 127;
// A number below 10^300 is surely a finite double; above, only a conversion can tell (its
// digits may still be zeros).
constexpr long kSureDecimalDigits = 300;
constexpr long kExponentCap = 1'000'000'000;

// Good for one run: the cursor only moves forward and nothing resets it, so each text needs its
// own Scanner. It points into the caller's text, which must stay alive meanwhile.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  QuickVerdict run() {
    // A UTF-8 byte order mark is accepted only here, before the first blank.
    if (end_ - p_ >= 3 && static_cast<unsigned char>(p_[0]) == 0xEF &&
        static_cast<unsigned char>(p_[1]) == 0xBB && static_cast<unsigned char>(p_[2]) == 0xBF)
      p_ += 3;
    // Entries below `open` are the live ones; the innermost container is at `open - 1`.
    std::array<bool, kMaxOpen> in_object{};
    std::size_t open = 0;
    skip_blanks();

  value:
    if (p_ == end_) return QuickVerdict::Invalid;
    switch (*p_) {
      case '{':
      case '[': {
        // Tested before the write below, so the index stays within the array: 127 nested
        // containers pass, the 128th is refused.
        if (open == kMaxOpen) return QuickVerdict::Invalid;
        const bool object = *p_ == '{';
        in_object[open++] = object;
        ++p_;
        skip_blanks();
        // An empty container has to close here, since both `key` and `value` demand an element.
        // That is also what refuses `[1,]`: after the comma, `]` falls through to number() and
        // fails.
        if (p_ != end_ && *p_ == (object ? '}' : ']')) {
          ++p_;
          --open;
          goto after_value;
        }
        if (object) goto key;
        goto value;
      }
      case '"':
        if (!string()) return QuickVerdict::Invalid;
        goto after_value;
      case 't':
        if (!literal("true")) return QuickVerdict::Invalid;
        goto after_value;
      case 'f':
        if (!literal("false")) return QuickVerdict::Invalid;
        goto after_value;
      case 'n':
        if (!literal("null")) return QuickVerdict::Invalid;
        goto after_value;
      default:
        if (!number()) return QuickVerdict::Invalid;
        goto after_value;
    }

  key:
    if (p_ == end_ || *p_ != '"' || !string()) return QuickVerdict::Invalid;
    skip_blanks();
    if (p_ == end_ || *p_ != ':') return QuickVerdict::Invalid;
    ++p_;
    skip_blanks();
    goto value;

  after_value:
    skip_blanks();
    // Only blanks may follow the outermost value. The flag is read this late so that a syntax
    // error after a huge number still gives Invalid.
    if (open == 0) {
      if (p_ != end_) return QuickVerdict::Invalid;
      return unsure_ ? QuickVerdict::Unsure : QuickVerdict::Valid;
    }
    if (p_ == end_) return QuickVerdict::Invalid;
    if (*p_ == ',') {
      ++p_;
      skip_blanks();
      if (in_object[open - 1]) goto key;
      goto value;
    }
    if (*p_ == (in_object[open - 1] ? '}' : ']')) {
      ++p_;
      --open;
      // The closed container is itself a finished value of its parent.
      goto after_value;
    }
    return QuickVerdict::Invalid;
  }

 private:
  void skip_blanks() { detail::skip_blanks(p_, end_); }

  bool literal(std::string_view word) { return skip_literal(p_, end_, word); }

  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  bool number() {
    if (*p_ == '-') ++p_;
    if (p_ == end_ || !is_digit(*p_)) return false;
    long whole_digits = 0;
    // A leading zero stands alone: for `01` the scan stops at `1`, which after_value then refuses.
    if (*p_ == '0') {
      ++p_;
    } else {
      while (p_ != end_ && is_digit(*p_)) {
        ++p_;
        ++whole_digits;
      }
    }
    if (p_ != end_ && *p_ == '.') {
      ++p_;
      if (p_ == end_ || !is_digit(*p_)) return false;
      while (p_ != end_ && is_digit(*p_)) ++p_;
    }
    long exponent = 0;
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      bool negative = false;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) negative = *p_++ == '-';
      if (p_ == end_ || !is_digit(*p_)) return false;
      while (p_ != end_ && is_digit(*p_)) {
        // Past the cap, digits are still consumed but no longer added.
        if (exponent < kExponentCap) exponent = exponent * 10 + (*p_ - '0');
        ++p_;
      }
      if (negative) exponent = -exponent;
    }
    // The value is below 10^(whole_digits + exponent). `1e299` gives 1 + 299 = 300 and is sure;
    // `1e300` gives 301 and is not.
    if (whole_digits + exponent > kSureDecimalDigits) unsure_ = true;
    return true;
  }

  // At the opening quote; past the closing one on success.
  bool string() {
    ++p_;
    for (;;) {
      p_ = skip_plain_string_bytes(p_, end_);
      if (p_ == end_) return false;
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c == '\\') {
        if (!escape()) return false;
      } else if (c < 0x20 || !utf8_sequence()) {
        return false;
      }
    }
  }

  bool escape() {
    ++p_;
    if (p_ == end_) return false;
    switch (*p_++) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't': return true;
      case 'u': break;
      default: return false;
    }
    const int first = code_unit();
    if (first < 0) return false;
    if (first >= 0xDC00 && first <= 0xDFFF) return false;  // a low half alone
    if (first < 0xD800 || first > 0xDBFF) return true;
    if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
    p_ += 2;
    const int second = code_unit();
    return second >= 0xDC00 && second <= 0xDFFF;
  }

  int code_unit() { return read_code_unit(p_, end_); }
  bool utf8_sequence() { return skip_utf8_sequence(p_, end_); }

  const char* p_;
  const char* end_;
  bool unsure_ = false;
};

}  // namespace

QuickVerdict quick_check(std::string_view text) { return Scanner(text).run(); }

}  // namespace varnell_core::json::detail
