#include "share/json_scan.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "codec/utf8.h"

namespace varnell_core::share {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

JsonScan::JsonScan(std::string_view text, std::size_t depth, bool document)
    : text_(text), outer_depth_(depth) {
  if (document && text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
}

void JsonScan::skip_space() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
    ++pos_;
  }
}

char JsonScan::peek() {
  skip_space();
  return pos_ < text_.size() ? text_[pos_] : '\0';
}

bool JsonScan::take(char c) {
  if (peek() != c || pos_ >= text_.size()) return false;
  ++pos_;
  return true;
}

bool JsonScan::at_end() {
  skip_space();
  return pos_ == text_.size();
}

bool JsonScan::scan_literal(std::string_view word) {
  if (text_.substr(pos_, word.size()) != word) return false;
  pos_ += word.size();
  return true;
}

bool JsonScan::scan_number() {
  const std::size_t start = pos_;
  if (!scan_number_grammar()) return false;
  // The kit keeps a number that fits no 64-bit integer as a double, and refuses one beyond
  // the double's range ("number overflow"); short integer tokens always fit.
  const std::string_view token = text_.substr(start, pos_ - start);
  if (token.size() <= 18 && token.find_first_of(".eE") == std::string_view::npos) return true;
  const std::string copy(token);
  return std::isfinite(std::strtod(copy.c_str(), nullptr));
}

bool JsonScan::scan_number_grammar() {
  if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
  if (pos_ >= text_.size()) return false;
  if (text_[pos_] == '0') {
    ++pos_;
  } else if (is_digit(text_[pos_])) {
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  } else {
    return false;
  }
  if (pos_ < text_.size() && text_[pos_] == '.') {
    ++pos_;
    if (pos_ >= text_.size() || !is_digit(text_[pos_])) return false;
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  }
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (pos_ >= text_.size() || !is_digit(text_[pos_])) return false;
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  }
  return true;
}

// After the backslash. Appends the character to `out` when it is given.
bool JsonScan::scan_escape(std::string* out) {
  if (pos_ >= text_.size()) return false;
  const char e = text_[pos_++];
  char plain = 0;
  switch (e) {
    case '"': plain = '"'; break;
    case '\\': plain = '\\'; break;
    case '/': plain = '/'; break;
    case 'b': plain = '\b'; break;
    case 'f': plain = '\f'; break;
    case 'n': plain = '\n'; break;
    case 'r': plain = '\r'; break;
    case 't': plain = '\t'; break;
    case 'u': break;
    default: return false;
  }
  if (e != 'u') {
    if (out != nullptr) *out += plain;
    return true;
  }
  const auto four_hex = [&](std::uint32_t& v) {
    if (text_.size() - pos_ < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) {
      const int h = hex_value(text_[pos_ + i]);
      if (h < 0) return false;
      v = v * 16 + static_cast<std::uint32_t>(h);
    }
    pos_ += 4;
    return true;
  };
  std::uint32_t cp = 0;
  if (!four_hex(cp)) return false;
  if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a low surrogate alone
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    if (text_.substr(pos_, 2) != "\\u") return false;
    pos_ += 2;
    std::uint32_t low = 0;
    if (!four_hex(low) || low < 0xDC00 || low > 0xDFFF) return false;
    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
  }
  if (out != nullptr) append_utf8(*out, cp);
  return true;
}

bool JsonScan::scan_string() {
  if (pos_ >= text_.size() || text_[pos_] != '"') return false;
  ++pos_;
  std::size_t run = pos_;  // start of the bytes since the last escape
  while (pos_ < text_.size()) {
    const auto c = static_cast<unsigned char>(text_[pos_]);
    if (c == '"' || c == '\\') {
      if (!codec::is_valid_utf8(text_.substr(run, pos_ - run))) return false;
      ++pos_;
      if (c == '"') return true;
      if (!scan_escape(nullptr)) return false;
      run = pos_;
    } else if (c < 0x20) {
      return false;
    } else {
      ++pos_;
    }
  }
  return false;
}

std::optional<std::string> JsonScan::string() {
  skip_space();
  const std::size_t start = pos_;
  if (!scan_string()) return std::nullopt;
  // Checked; decoded in a second pass that needs no checks of its own.
  std::string out;
  const std::string_view body = text_.substr(start + 1, pos_ - start - 2);
  JsonScan inner(body);
  std::size_t i = 0;
  while (i < body.size()) {
    if (body[i] != '\\') {
      out += body[i++];
      continue;
    }
    inner.pos_ = i + 1;
    inner.scan_escape(&out);
    i = inner.pos_;
  }
  return out;
}

std::optional<std::string_view> JsonScan::value(std::size_t& values) {
  skip_space();
  const std::size_t start = pos_;
  std::vector<char> open;  // '{' or '[' for each container open inside this value
  for (;;) {
    // A value is due.
    skip_space();
    if (pos_ >= text_.size()) return std::nullopt;
    const char c = text_[pos_];
    bool done = true;  // a scalar, or an empty container, ended here
    if (c == '{' || c == '[') {
      if (outer_depth_ + open.size() + 1 > kMaxDepth) return std::nullopt;
      ++pos_;
      ++values;
      const char close = c == '{' ? '}' : ']';
      if (peek() == close) {
        ++pos_;
      } else {
        open.push_back(c);
        done = false;
        if (c == '{') {
          skip_space();
          if (!scan_string() || !take(':')) return std::nullopt;
        }
      }
    } else if (c == '"') {
      if (!scan_string()) return std::nullopt;
      ++values;
    } else if (c == '-' || is_digit(c)) {
      if (!scan_number()) return std::nullopt;
      ++values;
    } else if (c == 't' || c == 'f' || c == 'n') {
      if (!scan_literal(c == 't' ? "true" : c == 'f' ? "false" : "null")) return std::nullopt;
      ++values;
    } else {
      return std::nullopt;
    }
    if (!done) continue;
    // After a value: close containers or go on to the next element.
    for (;;) {
      if (open.empty()) return text_.substr(start, pos_ - start);
      const char next = peek();
      const bool object = open.back() == '{';
      if (next == ',') {
        ++pos_;
        if (object) {
          skip_space();
          if (!scan_string() || !take(':')) return std::nullopt;
        }
        break;
      }
      if (next != (object ? '}' : ']')) return std::nullopt;
      ++pos_;
      open.pop_back();
    }
  }
}

}  // namespace varnell_core::share
