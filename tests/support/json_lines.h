#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace varnell_test {

// A program's output of one JSON value a line, each parsed (a bad line throws); a last line
// without its newline counts too.
inline std::vector<nlohmann::json> json_lines(const std::string& out) {
  std::vector<nlohmann::json> lines;
  std::size_t at = 0;
  while (at < out.size()) {
    const auto found = out.find('\n', at);
    const std::size_t end = found == std::string::npos ? out.size() : found;
    lines.push_back(nlohmann::json::parse(out.substr(at, end - at)));
    at = end + 1;
  }
  return lines;
}

}  // namespace varnell_test
