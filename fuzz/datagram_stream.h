#pragma once

// Several datagrams in one fuzz input: each is a 2-byte little-endian length followed by
// that many bytes; a length past the end takes what is left.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace varnell_fuzz {

inline std::vector<std::span<const std::uint8_t>> split_datagrams(
    std::span<const std::uint8_t> input) {
  std::vector<std::span<const std::uint8_t>> out;
  while (input.size() >= 2) {
    const std::size_t length = std::min<std::size_t>(input[0] | (input[1] << 8), input.size() - 2);
    out.push_back(input.subspan(2, length));
    input = input.subspan(2 + length);
  }
  return out;
}

// The input that `split_datagrams` splits into these datagrams (each at most 65,535 bytes).
inline std::vector<std::uint8_t> join_datagrams(
    const std::vector<std::vector<std::uint8_t>>& datagrams) {
  std::vector<std::uint8_t> out;
  for (const auto& d : datagrams) {
    out.push_back(static_cast<std::uint8_t>(d.size() & 0xFF));
    out.push_back(static_cast<std::uint8_t>(d.size() >> 8));
    out.insert(out.end(), d.begin(), d.end());
  }
  return out;
}

}  // namespace varnell_fuzz
