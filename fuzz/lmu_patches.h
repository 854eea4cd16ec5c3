#pragma once

// The input form of the lmu_block target, shared with its seed maker: a Le Mans Ultimate
// block copy written as patches over the demo block, so that short inputs reach every
// field of a full-size copy.
//
// Byte 0, control: bit 0 = the copy's length is the u24 (little-endian) at bytes 1-3,
// taken modulo 324,820 + 4,096 (a short copy, or a longer one zero-filled past the block);
// bit 1 = patch an all-zero block instead of the demo block. Then patches to the end:
// a u24 offset (little-endian), a length byte L and L bytes (cut at the input's end);
// bytes that fall past the copy's end are dropped.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace varnell_fuzz {

inline constexpr std::size_t kLmuBlockSize = 324'820;
inline constexpr std::size_t kLmuMaxCopy = kLmuBlockSize + 4'096;

inline std::size_t u24_at(std::span<const std::uint8_t> in, std::size_t at) {
  return in[at] | (std::size_t{in[at + 1]} << 8) | (std::size_t{in[at + 2]} << 16);
}

// Writes the copy an input describes over `demo` (the demo block, kLmuBlockSize bytes)
// into `copy`. The buffer is reused while the length stays the same (a fresh mapping of
// 324 KB per input costs more than the parsing) and reallocated at its exact size when it
// changes, so that a read past the copy still lands outside the allocation.
inline void lmu_block_copy(std::span<const std::uint8_t> in, std::span<const std::uint8_t> demo,
                           std::vector<std::uint8_t>& copy) {
  const std::uint8_t control = in.empty() ? 0 : in[0];
  std::size_t at = 1;
  std::size_t length = kLmuBlockSize;
  if ((control & 1) && in.size() >= 4) {
    length = u24_at(in, 1) % kLmuMaxCopy;
    at = 4;
  }
  if (copy.size() != length) copy = std::vector<std::uint8_t>(length, 0);
  const std::size_t kept = (control & 2) ? 0 : std::min(length, demo.size());
  if (kept > 0) std::memcpy(copy.data(), demo.data(), kept);
  if (length > kept) std::memset(copy.data() + kept, 0, length - kept);
  while (at + 4 <= in.size()) {
    const std::size_t offset = u24_at(in, at);
    const std::size_t count = std::min<std::size_t>(in[at + 3], in.size() - (at + 4));
    at += 4;
    if (offset < copy.size())
      std::memcpy(copy.data() + offset, in.data() + at, std::min(count, copy.size() - offset));
    at += count;
  }
}

// One patch in the input form.
inline void append_lmu_patch(std::vector<std::uint8_t>& input, std::size_t offset,
                             std::span<const std::uint8_t> bytes) {
  input.push_back(static_cast<std::uint8_t>(offset));
  input.push_back(static_cast<std::uint8_t>(offset >> 8));
  input.push_back(static_cast<std::uint8_t>(offset >> 16));
  input.push_back(static_cast<std::uint8_t>(bytes.size()));
  input.insert(input.end(), bytes.begin(), bytes.end());
}

}  // namespace varnell_fuzz
