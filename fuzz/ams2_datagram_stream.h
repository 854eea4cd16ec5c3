#pragma once

// The input form of the ams2_datagrams target: records of a u16 little-endian datagram
// length, a u16 little-endian pause in ms before the datagram, then the datagram's bytes
// (cut at the input's end). Pauses of 3 s and more reach the parser's silence rule.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace varnell_fuzz {

struct TimedDatagram {
  std::uint16_t pause_ms = 0;
  std::span<const std::uint8_t> bytes;
};

inline std::vector<TimedDatagram> split_timed_datagrams(std::span<const std::uint8_t> input) {
  std::vector<TimedDatagram> out;
  std::size_t at = 0;
  while (input.size() - at >= 4) {
    const std::size_t length = input[at] | (input[at + 1] << 8);
    const auto pause = static_cast<std::uint16_t>(input[at + 2] | (input[at + 3] << 8));
    at += 4;
    const std::size_t taken = length < input.size() - at ? length : input.size() - at;
    out.push_back({pause, input.subspan(at, taken)});
    at += taken;
  }
  return out;
}

// Appends one record of that form.
inline void append_timed_datagram(std::vector<std::uint8_t>& out, std::uint16_t pause_ms,
                                  std::span<const std::uint8_t> bytes) {
  const auto length = static_cast<std::uint16_t>(bytes.size());
  out.insert(
      out.end(),
      {static_cast<std::uint8_t>(length & 0xFF), static_cast<std::uint8_t>(length >> 8),
       static_cast<std::uint8_t>(pause_ms & 0xFF), static_cast<std::uint8_t>(pause_ms >> 8)});
  out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace varnell_fuzz
