#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Raw DEFLATE streams (RFC 1951: no zlib or gzip header, no checksum trailer), as the
// stored lap blobs use them. Pure functions over bytes; any thread.
namespace varnell_core::codec {

// Compresses `data` into one finished raw DEFLATE stream at `level` (0-9). None only when
// the compressor itself fails (it writes to memory only).
std::optional<std::vector<std::uint8_t>> deflate_raw(std::span<const std::uint8_t> data,
                                                     int level = 6);

// Inflates one raw DEFLATE stream, producing at most `max_output` bytes: once that many
// are out it stops and returns them, whatever the rest of the stream holds. Bytes after
// the end of the stream are ignored. None for a corrupt stream, or for input that ends
// before the stream's final block (unless the limit was reached first).
std::optional<std::vector<std::uint8_t>> inflate_raw(std::span<const std::uint8_t> input,
                                                     std::size_t max_output);

}  // namespace varnell_core::codec
