#pragma once

// The shared shape of the inputs of the blob targets: a control byte, then the bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "codec/gzip.h"

namespace varnell_fuzz {

// The bytes after the control byte as they are (control bit 0 clear), or `wrap(rest, level)`
// (bit 0 set; level 0-9 from bits 1-4), so that a reader behind a compressor or an encoder
// sees fuzzed content. None for an empty input or when `wrap` gives none.
template <class Wrap>
std::optional<std::vector<std::uint8_t>> stored_or_wrapped(const std::uint8_t* data,
                                                           std::size_t size, Wrap&& wrap) {
  if (size == 0) return std::nullopt;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  if (!(data[0] & 1)) return std::vector<std::uint8_t>(rest.begin(), rest.end());
  return wrap(rest, (data[0] >> 1) % 10);
}

// `bytes` as one gzip member at `level`, for stored_or_wrapped.
inline std::optional<std::vector<std::uint8_t>> gzip_wrapped(std::span<const std::uint8_t> bytes,
                                                             int level) {
  auto wrapped = varnell_core::codec::gzip_compress(bytes, level);
  if (!wrapped) return std::nullopt;
  return std::move(wrapped).value();
}

}  // namespace varnell_fuzz
