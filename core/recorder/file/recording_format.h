#pragma once

// The byte layout of a ".gt7rec" file shared by its writer and reader: the 8-byte magic
// "GT7REC" 0x01 0x0A, the metadata length (unsigned 32-bit little-endian), the metadata
// JSON, then one gzip member of samples, each a 7-byte header (time in ms, unsigned 32-bit;
// type; payload length, unsigned 16-bit; little-endian) and its payload.

#include <array>
#include <cstddef>
#include <cstdint>

namespace varnell_core::recorder::file {

inline constexpr std::array<std::uint8_t, 8> kMagic = {'G', 'T', '7', 'R', 'E', 'C', 0x01, 0x0A};
inline constexpr std::size_t kSampleHeaderBytes = 7;
inline constexpr std::size_t kMaxPayload = 65'535;

inline constexpr std::uint32_t kPacketVersion = 1;  // Gran Turismo 7: deciphered packets
inline constexpr std::uint32_t kFrameVersion = 2;   // every other game: `Sample` records

// Sample types: 0 a `Sample` record, 1 to 4 a GT7 packet of layout A, B, ~, C.
inline constexpr std::uint8_t kFrameType = 0;
inline constexpr std::uint8_t kFirstPacketType = 1;
inline constexpr std::uint8_t kLastPacketType = 4;

// zlib's window bits for a gzip wrapper: 15 plus 16.
inline constexpr int kGzipWindowBits = 15 + 16;

}  // namespace varnell_core::recorder::file
