/*
 * Moves one cursor, pos_, through a JSON text without building a tree. Each reading call first
 * skips white space and then advances past a token only when it fits, so a failed call consumes
 * nothing but white space.
 */
#include "share/json_scan.h"

#include "json/check.h"

namespace varnell_core::share {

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
  // At the end peek gives '\0', the same as a real zero byte, so the position is tested too:
  // take('\0') is false there.
  if (peek() != c || pos_ >= text_.size()) return false;
  ++pos_;
  return true;
}

bool JsonScan::at_end() {
  skip_space();
  return pos_ == text_.size();
}

std::optional<std::string> JsonScan::string() {
  skip_space();
  auto scanned = json::scan_string(text_.substr(pos_));
  if (!scanned) return std::nullopt;
  pos_ += scanned->second;
  return std::move(scanned->first);
}

std::optional<std::string_view> JsonScan::value(std::size_t& values) {
  skip_space();
  const auto span = json::scan_value(text_.substr(pos_), outer_depth_);
  if (!span) return std::nullopt;
  const std::string_view out = text_.substr(pos_, span->size);
  pos_ += span->size;
  values += span->values;
  return out;
}

}  // namespace varnell_core::share
