#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backup/zip/zip_structure.h"
#include "base/result.h"

// Our own reader of a backup archive over zlib's raw inflate. It reads only the directory that
// validate_zip_structure settled: sizes and offsets from the central directory (0xFFFFFFFF
// fields from its ZIP64 field), every local header carrying its directory record's name and
// lying, with its data, before the directory, no two entries' data overlapping. Entries are
// stored or deflated, never encrypted; data descriptors are passed over. A stream's output is
// never cut at the declared size (callers count what arrives) and its CRC-32 is checked at its
// end. Failures are texts: "invalid Zip archive: …", "unsupported Zip archive: …", or the
// system's text.
namespace varnell_core::backup::zip {

struct ZipEntryInfo {
  std::string name;
  std::uint64_t compressed = 0;
  std::uint64_t size = 0;  // uncompressed, as declared
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint64_t data_offset = 0;  // the first byte after the local header
};

// The decompressed bytes of one entry, pulled in pieces.
class ZipEntryStream {
 public:
  virtual ~ZipEntryStream() = default;
  // Up to out.size() bytes; 0 at the end of the entry (after its CRC-32 matched).
  virtual Result<std::size_t> read(std::span<std::uint8_t> out) = 0;
};

class ZipReader {
 public:
  // Takes ownership of `fd` (closed on failure too) and reads `directory` from it.
  static Result<ZipReader> open(int fd, const ValidatedDirectory& directory);
  ~ZipReader();
  ZipReader(ZipReader&& other) noexcept;
  ZipReader& operator=(ZipReader&& other) noexcept;
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  std::uint64_t count() const { return entries_.size(); }
  std::uint64_t directory_offset() const { return directory_offset_; }
  const ZipEntryInfo& entry(std::uint64_t index) const { return entries_[index]; }
  // The index of the entry named exactly `name`.
  std::optional<std::uint64_t> find(std::string_view name) const;
  // The entry's stream; the reader must outlive it. An index past the end is
  // "specified file not found in archive".
  Result<std::unique_ptr<ZipEntryStream>> open_entry(std::uint64_t index) const;

 private:
  ZipReader(int fd, std::uint64_t directory_offset, std::vector<ZipEntryInfo> entries);

  int fd_ = -1;
  std::uint64_t directory_offset_ = 0;
  std::vector<ZipEntryInfo> entries_;
};

}  // namespace varnell_core::backup::zip
