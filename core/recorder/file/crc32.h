#pragma once

// The CRC-32 of a gzip member's trailer (zlib's crc32: the reflected polynomial 0xEDB88320,
// the register inverted before and after), continued over more bytes. Any thread.

#include <cstdint>
#include <span>

namespace varnell_core::recorder::file {

// `crc` continued over `bytes`: crc32_update(crc32_update(0, a), b) is the CRC of a then b.
// Long runs are folded 64 bytes at a time with carry-less multiplication where the processor
// has it; short ones and the tails go through zlib's tables.
std::uint32_t crc32_update(std::uint32_t crc, std::span<const std::uint8_t> bytes);

}  // namespace varnell_core::recorder::file
