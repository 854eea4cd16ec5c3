#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

// gzip streams (RFC 1952) over zlib. Pure functions of their bytes; safe on any thread.
namespace varnell_core::codec {

// Compresses `data` as one gzip member at zlib `level` (0-9; 6 is zlib's default) with no
// file name, modification time 0 and the "unknown" operating-system byte, so equal input
// gives equal bytes on every platform. Fails only when zlib cannot allocate.
Result<std::vector<std::uint8_t>> gzip_compress(std::span<const std::uint8_t> data, int level);

struct Inflated {
  std::vector<std::uint8_t> bytes;  // at most the cap
  // True when the stream holds more than `cap` bytes: `bytes` is then the first `cap`
  // bytes and the rest of the stream (and its checksum) was never read.
  bool capped = false;
};

// Inflates the first gzip member of `stream`, producing at most `cap` bytes. The output grows
// with what the stream really yields, so a small corrupt stream cannot claim `cap` bytes of
// memory up front. A malformed or truncated stream, or a checksum mismatch within the part
// read, fails. Bytes after the end of the first member are ignored.
Result<Inflated> gzip_inflate(std::span<const std::uint8_t> stream, std::size_t cap);

// A whole document kept to `cap` bytes both as stored and inflated: a longer one fails with
// `too_large` before or while inflating; a malformed stream with the inflater's error.
Result<std::vector<std::uint8_t>> gzip_inflate_document(std::span<const std::uint8_t> stream,
                                                        std::size_t cap,
                                                        std::string_view too_large);

// The writing side of gzip_inflate_document: `text` as one gzip member at `level`, or
// `too_large` when it is longer than `cap`, so a document the reader would refuse is never
// written.
Result<std::vector<std::uint8_t>> gzip_compress_document(std::string_view text, std::size_t cap,
                                                         std::string_view too_large, int level);

}  // namespace varnell_core::codec
