#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace varnell_test {

// The bytes as a string of the same bytes (for comparing with a file's text).
inline std::string as_text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace varnell_test
