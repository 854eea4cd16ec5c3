#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "base/result.h"

namespace varnell_core::backup::exporter {

inline constexpr std::size_t kReadChunk = 65'536;

// The bytes read to the end of a file and their SHA-256 as 64 lower-case hex digits.
struct FileDigest {
  std::uint64_t size = 0;
  std::string sha256;
};

// Reads `path` from its start in 65,536-byte reads. Fails with the system's text when it
// cannot be opened or read (a FIFO is opened without waiting; anything but a regular file
// reads "not a regular file"), with "file size overflow", or with
// "file exceeds backup size limit" at the first read that passes `limit` (a file of exactly
// `limit` bytes passes). The file is closed on every path.
Result<FileDigest> hash_file_within_limit(const std::filesystem::path& path, std::uint64_t limit);

// Reads `fd` from its current position to its end in kReadChunk reads into `buffer` (at
// least kReadChunk bytes), handing each piece and the count before it to `take`, whose
// failure ends the read. Fails with the system's text or "file size overflow"; gives the
// count read.
using ChunkTaker = std::function<Status<>(std::span<const std::uint8_t>, std::uint64_t before)>;
Result<std::uint64_t> read_in_chunks(int fd, std::span<std::uint8_t> buffer,
                                     const ChunkTaker& take);

// The same over a descriptor the caller opened, read from its current position.
Result<FileDigest> hash_fd_within_limit(int fd, std::uint64_t limit);

}  // namespace varnell_core::backup::exporter
