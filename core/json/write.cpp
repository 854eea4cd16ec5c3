// Number texts, string escaping, value-tree dumps and the streaming record writer.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/utf8.h"
#include "json/json.h"
#include "json/text_bytes.h"
#include "json/tree_text.h"

namespace varnell_core::json {
namespace {

// The longest number text: sign, "0.0000" and 17 digits, or sign, 17 digits, point and
// "e-324"; and the longest integer.
constexpr std::size_t kLongestNumber = 32;
// The room a number is laid out in: the longest text, and the fixed-size copies of digits
// (sixteen at a time) that may run past its end.
constexpr std::size_t kNumberRoom = 40;

// Lays out a number's shortest digits at `first` (room for kNumberRoom bytes) and returns
// the end: `lead` and `fraction_length` (at most 16) digits at `fraction`, which has 16
// readable bytes from each digit on, make the digits d.ddd, times 10^exp10. Plain decimals for
// magnitudes from 1e-5 up to 1e16 (whole numbers keep ".0"), scientific "1.5e-7" / "1e21" outside.
char* lay_out_shortest(char* const first, bool negative, char lead, const char* fraction,
                       int fraction_length, int exp10) {
  char* o = first;
  const int length = fraction_length + 1;
  const int kk = exp10 + 1;  // 10^(kk-1) <= |v| < 10^kk
  const int k = kk - length;

  // Sixteen bytes copied whatever the count, a call less per piece; the room holds them.
  const auto put = [&o](const char* from, int count) {
    std::memcpy(o, from, 16);
    o += count;
  };
  if (negative) *o++ = '-';
  if (k >= 0 && kk <= 16) {
    *o++ = lead;
    put(fraction, fraction_length);
    std::memset(o, '0', 16);
    o += k;
    std::memcpy(o, ".0", 2);
    o += 2;
  } else if (kk > 0 && kk <= 16) {
    *o++ = lead;
    put(fraction, kk - 1);
    *o++ = '.';
    put(fraction + kk - 1, length - kk);
  } else if (kk > -5 && kk <= 0) {
    std::memcpy(o, "0.0000", 6);
    o += 2 - kk;
    *o++ = lead;
    put(fraction, fraction_length);
  } else {
    *o++ = lead;
    if (fraction_length > 0) {
      *o++ = '.';
      put(fraction, fraction_length);
    }
    *o++ = 'e';
    o = std::to_chars(o, first + kLongestNumber, kk - 1).ptr;
  }
  return o;
}

// Below this magnitude a value of at most four binary fraction digits (a whole number, a
// half, ..., a sixteenth) is its own shortest text, so to_chars's search is not needed. Its
// exact decimal has at most four fraction digits, the last a 5 unless it is whole: a decimal
// of fewer fraction digits is at least 5e-4 away from it; one of fewer digits in all lies
// below a power of ten that the value reaches, at least 1e-15 (float: 1e-7) of that power
// away. The bounds keep half the value's spacing below both (and the digits at most 16,
// float 8), so no shorter decimal reads back as the value, and the exact one is the nearest.
template <class F>
constexpr F kExactDecimalBelow = sizeof(F) == 4 ? F(8192) : F(549755813888.0);  // 2^13, 2^39

// The fraction digits of f / 16 after the point, ".0" for none, each in eight bytes that are
// copied whole.
constexpr char kSixteenthTexts[16][8] = {".0",   ".0625", ".125", ".1875", ".25",  ".3125",
                                         ".375", ".4375", ".5",   ".5625", ".625", ".6875",
                                         ".75",  ".8125", ".875", ".9375"};
constexpr std::uint8_t kSixteenthLengths[16] = {2, 5, 4, 5, 3, 5, 4, 5, 2, 5, 4, 5, 3, 5, 4, 5};

// The exact decimal of `sixteenths` / 16 (the value times 16, a whole number): the whole
// part's digits, then the fraction's. Below 2^39 it is the plain decimal lay_out_shortest
// gives for those digits (at most 12 whole digits, never below 1e-5 unless zero).
char* put_sixteenths(char* o, bool negative, std::int64_t sixteenths) {
  const auto m = static_cast<std::uint64_t>(sixteenths < 0 ? -sixteenths : sixteenths);
  if (negative) *o++ = '-';
  o = std::to_chars(o, o + 24, m >> 4).ptr;
  std::memcpy(o, kSixteenthTexts[m & 15], 8);
  return o + kSixteenthLengths[m & 15];
}

// Writes the shortest round-trip digits at `first` (room for kNumberRoom bytes) and
// returns the end, laid out as lay_out_shortest does. `std::to_chars` gives the digits and
// the exponent, except for the values that are their own shortest text; they are laid out
// straight into the text: a frame writes hundreds of numbers.
template <class F>
char* put_shortest(char* const first, F value) {
  if (!std::isfinite(value)) {
    std::memcpy(first, "null", 4);
    return first + 4;
  }
  // Times 16 is exact (a power of two), and whole exactly when four fraction bits hold the
  // value.
  const F sixteenths = value * F(16);
  if (std::fabs(value) < kExactDecimalBelow<F> && sixteenths == std::trunc(sixteenths))
    return put_sixteenths(first, std::signbit(value), static_cast<std::int64_t>(sixteenths));
  // At most 24 bytes of text, and sixteen readable ones from each digit on.
  char sci[48] = {};
  const char* const end =
      std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific).ptr;
  const char* p = sci;
  const bool negative = *p == '-';
  if (negative) ++p;
  // "d.ddde±xx": the lead digit, then the fraction digits after the point.
  const char lead = *p++;
  const char* fraction = p;
  int fraction_length = 0;
  if (*p == '.') {
    fraction = ++p;
    while (*p != 'e') ++p;
    fraction_length = static_cast<int>(p - fraction);
  }
  ++p;  // 'e'
  const bool exp_negative = *p++ == '-';
  int exp10 = 0;
  for (; p < end; ++p) exp10 = exp10 * 10 + (*p - '0');
  if (exp_negative) exp10 = -exp10;
  return lay_out_shortest(first, negative, lead, fraction, fraction_length, exp10);
}

// Appends the same text to `out`, which grows once by the longest text a number can take.
template <class F>
void append_shortest(std::string& out, F value) {
  const std::size_t start = out.size();
  out.resize(start + kNumberRoom);
  char* const first = out.data() + start;
  out.resize(start + static_cast<std::size_t>(put_shortest(first, value) - first));
}

template <class F>
std::string format_shortest(F value) {
  std::string out;
  append_shortest(out, value);
  return out;
}

template <class I>
char* put_integer(char* o, I value) {
  return std::to_chars(o, o + kLongestNumber, value).ptr;
}

template <class I>
void append_integer(std::string& out, I value) {
  char buf[kLongestNumber];
  out.append(buf, static_cast<std::size_t>(put_integer(buf, value) - buf));
}

using detail::append_utf8;
using detail::TreeLayout;

void append_f64(std::string& out, double value) { append_shortest(out, value); }

TreeLayout dump_layout(bool pretty) { return {pretty ? 2 : -1, append_f64}; }

}  // namespace

std::string format_f64(double value) { return format_shortest(value); }
std::string format_f32(float value) { return format_shortest(value); }

double f32_value(float value) {
  if (!std::isfinite(value)) return static_cast<double>(value);
  const std::string text = format_f32(value);
  return std::strtod(text.c_str(), nullptr);
}

Value number(double value) {
  if (!std::isfinite(value)) return nullptr;
  return value;
}

void append_escaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  // Most keys and texts are plain ASCII: the quotes and the text go in one step.
  std::size_t i = static_cast<std::size_t>(detail::skip_plain_string_bytes(begin, end) - begin);
  const std::size_t at = out.size();
  out.resize(at + i + 2);
  char* const o = out.data() + at;
  o[0] = '"';
  if (i > 0) std::memcpy(o + 1, text.data(), i);
  if (i == text.size()) {
    o[i + 1] = '"';
    return;
  }
  out.resize(at + i + 1);
  while (i < text.size()) {
    // A run of plain ASCII and valid UTF-8 sequences goes in one append.
    std::size_t run = i;
    while (run < text.size()) {
      if (detail::is_plain_string_byte(text[run])) {
        run = static_cast<std::size_t>(detail::skip_plain_string_bytes(begin + run, end) - begin);
        continue;
      }
      if (static_cast<unsigned char>(text[run]) < 0x80) break;
      const std::size_t len =
          base::utf8_sequence_length(text.data() + run, text.data() + text.size());
      if (len == 0) break;
      run += len;
    }
    if (run > i) {
      out.append(text.data() + i, run - i);
      i = run;
      continue;
    }
    const char c = text[i];
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) {  // not a valid sequence: the replacement character
      append_utf8(out, 0xFFFD);
      ++i;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (u < 0x20) {
          out += "\\u00";
          out += kHex[u >> 4];
          out += kHex[u & 0xF];
        } else {
          out += c;
        }
    }
    ++i;
  }
  out += '"';
}

void detail::append_tree(std::string& out, const Value& v, const TreeLayout& layout, int depth) {
  const auto newline = [&](int level) {
    if (layout.indent < 0) return;
    out += '\n';
    out.append(static_cast<std::size_t>(level) * static_cast<std::size_t>(layout.indent), ' ');
  };
  switch (v.type()) {
    case Value::value_t::boolean: out += v.get<bool>() ? "true" : "false"; return;
    case Value::value_t::number_integer: append_integer(out, v.get<std::int64_t>()); return;
    case Value::value_t::number_unsigned: append_integer(out, v.get<std::uint64_t>()); return;
    case Value::value_t::number_float: layout.append_float(out, v.get<double>()); return;
    case Value::value_t::string: append_escaped(out, v.get_ref<const std::string&>()); return;
    case Value::value_t::array: {
      if (v.empty()) {
        out += "[]";
        return;
      }
      out += '[';
      bool first = true;
      for (const Value& item : v) {
        if (!first) out += ',';
        first = false;
        newline(depth + 1);
        append_tree(out, item, layout, depth + 1);
      }
      newline(depth);
      out += ']';
      return;
    }
    case Value::value_t::object: {
      if (v.empty()) {
        out += "{}";
        return;
      }
      out += '{';
      bool first = true;
      for (const Value::Member& m : v.members()) {
        if (!first) out += ',';
        first = false;
        newline(depth + 1);
        append_escaped(out, m.key);
        out += layout.indent < 0 ? ":" : ": ";
        append_tree(out, *m.value, layout, depth + 1);
      }
      newline(depth);
      out += '}';
      return;
    }
    default: out += "null"; return;
  }
}

std::string dump(const Value& value) {
  std::string out;
  detail::append_tree(out, value, dump_layout(false), 0);
  return out;
}

std::string dump_pretty(const Value& value) {
  std::string out;
  detail::append_tree(out, value, dump_layout(true), 0);
  return out;
}

Writer::Writer(bool pretty) : pretty_(pretty) {}

// The text is out_'s first size_ bytes; the bytes after it are room, so that a key, a number
// or a bracket is stored straight in place rather than appended with a check of its own.

namespace {

// memcpy for the short texts of keys and names, with loads and stores of fixed sizes (the
// last ones overlapping the first) instead of a call.
[[gnu::always_inline]] inline void copy_short(char* to, const char* from, std::size_t n) {
  if (n >= 16) {
    std::memcpy(to, from, n);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n > 0) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
}

// Whether all of `text` is plain, as skip_plain_string_bytes reaching the end says; a text of
// eight to sixteen bytes (most keys and channel names) as two overlapping words, in place.
[[gnu::always_inline]] inline bool plain_text(std::string_view text) {
  const char* const p = text.data();
  const std::size_t n = text.size();
  if (n >= 8 && n <= 16) {
    std::uint64_t first, last;
    std::memcpy(&first, p, sizeof first);
    std::memcpy(&last, p + n - 8, sizeof last);
    return (detail::special_string_bytes(first) | detail::special_string_bytes(last)) == 0;
  }
  return detail::skip_plain_string_bytes(p, p + n) == p + n;
}

}  // namespace

void Writer::grow(std::size_t bytes) {
  out_.resize(std::max({out_.size() * 2, size_ + bytes, kRoom}));
}

void Writer::store(char c) {
  *room(1) = c;
  ++size_;
}

void Writer::store(std::string_view text) {
  std::memcpy(room(text.size()), text.data(), text.size());
  size_ += text.size();
}

std::string& Writer::appendable() {
  out_.resize(size_);
  return out_;
}

void Writer::appended() { size_ = out_.size(); }

void Writer::stored_to(const char* end) { size_ = static_cast<std::size_t>(end - out_.data()); }

void Writer::store_escaped(std::string_view text) {
  if (!plain_text(text)) {
    // Escaped aside, then stored: cutting out_ to the text to append would give up the room
    // past it, and the next store would grow the whole text again.
    std::string escaped;
    append_escaped(escaped, text);
    store(escaped);
    return;
  }
  const std::size_t n = text.size();
  char* const o = room(n + 2);
  o[0] = '"';
  copy_short(o + 1, text.data(), n);
  o[n + 1] = '"';
  size_ += n + 2;
}

const std::string& Writer::text() const {
  out_.resize(size_);
  return out_;
}

std::string Writer::take() {
  out_.resize(size_);
  size_ = 0;
  return std::move(out_);
}

void Writer::reserve(std::size_t bytes) {
  if (out_.size() < bytes) out_.resize(bytes);
}

void Writer::newline() {
  const std::size_t indent = stack_.size() * 2;
  char* const o = room(1 + indent);
  o[0] = '\n';
  std::memset(o + 1, ' ', indent);
  size_ += 1 + indent;
}

void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (stack_.empty()) return;
  Level& level = stack_.back();
  if (!level.empty) store(',');
  level.empty = false;
  if (pretty_) newline();
}

Writer& Writer::begin_object() {
  before_value();
  store('{');
  stack_.push_back({false, true});
  return *this;
}

Writer& Writer::end_object() {
  const bool empty = stack_.back().empty;
  stack_.pop_back();
  if (pretty_ && !empty) newline();
  store('}');
  return *this;
}

Writer& Writer::begin_array() {
  before_value();
  store('[');
  stack_.push_back({true, true});
  return *this;
}

Writer& Writer::end_array() {
  const bool empty = stack_.back().empty;
  stack_.pop_back();
  if (pretty_ && !empty) newline();
  store(']');
  return *this;
}

Writer& Writer::key(std::string_view key) {
  // A plain key in a compact object, the most written piece: the comma, the quoted key and
  // the colon stored in one step.
  if (!pretty_ && !after_key_ && !stack_.empty() && plain_text(key)) {
    Level& level = stack_.back();
    const std::size_t n = key.size();
    char* o = room(n + 4);
    *o = ',';
    o += level.empty ? 0 : 1;
    level.empty = false;
    o[0] = '"';
    copy_short(o + 1, key.data(), n);
    o[n + 1] = '"';
    o[n + 2] = ':';
    stored_to(o + n + 3);
    after_key_ = true;
    return *this;
  }
  before_value();
  store_escaped(key);
  if (pretty_)
    store(": ");
  else
    store(':');
  after_key_ = true;
  return *this;
}

Writer& Writer::null() {
  before_value();
  store("null");
  return *this;
}

Writer& Writer::boolean(bool value) {
  before_value();
  store(value ? "true" : "false");
  return *this;
}

Writer& Writer::integer(std::int64_t value) {
  before_value();
  stored_to(put_integer(room(kLongestNumber), value));
  return *this;
}

Writer& Writer::uinteger(std::uint64_t value) {
  before_value();
  stored_to(put_integer(room(kLongestNumber), value));
  return *this;
}

Writer& Writer::f64(double value) {
  before_value();
  stored_to(put_shortest(room(kNumberRoom), value));
  return *this;
}

Writer& Writer::f32(float value) {
  before_value();
  stored_to(put_shortest(room(kNumberRoom), value));
  return *this;
}

Writer& Writer::string(std::string_view value) {
  before_value();
  store_escaped(value);
  return *this;
}

Writer& Writer::name_f64_pair(std::string_view name, double value) {
  if (pretty_ || !plain_text(name)) return begin_array().string(name).f64(value).end_array();
  before_value();
  const std::size_t n = name.size();
  char* const o = room(n + 5 + kNumberRoom);
  o[0] = '[';
  o[1] = '"';
  copy_short(o + 2, name.data(), n);
  o[n + 2] = '"';
  o[n + 3] = ',';
  char* const number_end = put_shortest(o + n + 4, value);
  *number_end = ']';
  stored_to(number_end + 1);
  return *this;
}

Writer& Writer::value(const Value& value) {
  before_value();
  detail::append_tree(appendable(), value, dump_layout(pretty_), static_cast<int>(stack_.size()));
  appended();
  return *this;
}

}  // namespace varnell_core::json
