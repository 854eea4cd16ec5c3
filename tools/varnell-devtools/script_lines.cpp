/*
 * Splits script text into lines and hands each parsed JSON value to the caller's reader. It stops
 * at the first failure, so lines before it have already been read.
 */
#include "script_lines.h"

#include <cmath>

namespace varnell_devtools {

namespace json = varnell_core::json;
using varnell_core::fail;

std::optional<std::uint64_t> whole_number(const json::Value& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    if (n >= 0) return static_cast<std::uint64_t>(n);
    return std::nullopt;
  }
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // 9.0e15 lies below 2^53 (9007199254740992), where a double still holds each whole number
    // exactly. 3.0 gives 3; 2.5 and NaN give none.
    if (d >= 0 && d <= 9.0e15 && std::floor(d) == d) return static_cast<std::uint64_t>(d);
  }
  return std::nullopt;
}

varnell_core::Result<bool> read_script_lines(
    std::string_view text,
    const std::function<varnell_core::Result<bool>(const json::Value&, std::size_t)>& read) {
  std::size_t line = 0;
  while (!text.empty()) {
    // Counted before blank and "#" lines are skipped, so an error names the line's place in the
    // file.
    ++line;
    const auto end = text.find('\n');
    std::string_view row = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!row.empty() && (row.back() == '\r' || row.back() == ' ' || row.back() == '\t'))
      row.remove_suffix(1);
    while (!row.empty() && (row.front() == ' ' || row.front() == '\t')) row.remove_prefix(1);
    if (row.empty() || row.front() == '#') continue;
    const std::string where = "script line " + std::to_string(line) + ": ";
    auto value = json::parse(row);
    if (!value) return fail(where + json::json_error_text(value.error()));
    auto done = read(*value, line);
    if (!done) return fail(where + done.error());
  }
  return true;
}

}  // namespace varnell_devtools
