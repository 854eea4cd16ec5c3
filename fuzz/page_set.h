#pragma once

// The input form of the shared-memory page targets (acc_pages, acevo_pages), shared with
// their seed maker: a u16 physics length and a u16 graphics length (little-endian), then
// the page bytes: that many for physics, that many for graphics (each cut at the input's
// end), and the rest for the static page.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace varnell_fuzz {

struct PageSet {
  std::span<const std::uint8_t> physics, graphics, static_page;
};

inline PageSet split_pages(std::span<const std::uint8_t> input) {
  if (input.size() < 4) return {};
  const std::size_t physics = input[0] | (std::size_t{input[1]} << 8);
  const std::size_t graphics = input[2] | (std::size_t{input[3]} << 8);
  std::span<const std::uint8_t> rest = input.subspan(4);
  PageSet pages;
  pages.physics = rest.first(std::min(physics, rest.size()));
  rest = rest.subspan(pages.physics.size());
  pages.graphics = rest.first(std::min(graphics, rest.size()));
  pages.static_page = rest.subspan(pages.graphics.size());
  return pages;
}

// The input that `split_pages` splits into these pages (physics and graphics at most
// 65,535 bytes each).
inline std::vector<std::uint8_t> join_pages(std::span<const std::uint8_t> physics,
                                            std::span<const std::uint8_t> graphics,
                                            std::span<const std::uint8_t> static_page) {
  std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(physics.size() & 0xFF),
                                   static_cast<std::uint8_t>(physics.size() >> 8),
                                   static_cast<std::uint8_t>(graphics.size() & 0xFF),
                                   static_cast<std::uint8_t>(graphics.size() >> 8)};
  for (const auto page : {physics, graphics, static_page})
    out.insert(out.end(), page.begin(), page.end());
  return out;
}

}  // namespace varnell_fuzz
