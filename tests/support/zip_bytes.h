/*
 * Parses an archive held in memory, from back to front: the end record gives the directory's
 * offset and entry count, each central record leads to its local header, and the data behind that
 * header is inflated. Numeric header fields go through zip_le, which throws instead of reading
 * past the end. Central and local values are stored side by side, so a test can compare them
 * itself; the parser compares only the names.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "codec/deflate.h"

// A byte-level reader of the ZIP files the backup writer makes, for tests: the end record
// (last 22 bytes), the central directory and every local header, with the fields the
// writer fixes. Throws std::runtime_error on anything it does not recognise.
namespace varnell_test {

// The fields down to local_offset come from the central record, and those prefixed local_ after it
// come from the header that offset points to.
struct ZipEntryBytes {
  std::string name;
  std::uint16_t version_made_by = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressed = 0;
  std::uint64_t uncompressed = 0;
  std::uint64_t local_offset = 0;
  // Of the local header:
  std::uint16_t local_flags = 0;
  std::uint16_t local_method = 0;
  std::uint16_t local_time = 0;
  std::uint16_t local_date = 0;
  std::uint32_t local_compressed = 0;
  std::uint32_t local_uncompressed = 0;
  bool local_zip64 = false;             // a ZIP64 extended-information field (id 1, 16 bytes)
  std::uint64_t local_zip64_sizes = 0;  // the field's two sizes ORed together
  std::string data;                     // the inflated content
};

struct ZipBytes {
  std::uint16_t comment_length = 0;
  std::uint64_t directory_offset = 0;
  std::vector<ZipEntryBytes> entries;
};

// Reads `width` little-endian bytes, starting with the last, which is the most significant: 34 12
// gives 0x12, then 0x1234. Width goes up to 8, the size of the result.
inline std::uint64_t zip_le(const std::string& bytes, std::size_t at, int width) {
  if (at + width > bytes.size()) throw std::runtime_error("truncated ZIP");
  std::uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

inline ZipBytes parse_zip_bytes(const std::string& bytes) {
  if (bytes.size() < 22) throw std::runtime_error("no end record");
  const std::size_t end = bytes.size() - 22;
  // The signature is looked for at this one position, with no backward search, so an archive
  // comment, which would push the record forward, normally ends in this error.
  if (zip_le(bytes, end, 4) != 0x06054B50) throw std::runtime_error("end record is not last");
  ZipBytes zip;
  const auto count = zip_le(bytes, end + 10, 2);
  zip.directory_offset = zip_le(bytes, end + 16, 4);
  zip.comment_length = static_cast<std::uint16_t>(zip_le(bytes, end + 20, 2));
  std::size_t at = zip.directory_offset;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (zip_le(bytes, at, 4) != 0x02014B50) throw std::runtime_error("bad central record");
    ZipEntryBytes e;
    e.version_made_by = static_cast<std::uint16_t>(zip_le(bytes, at + 4, 2));
    e.flags = static_cast<std::uint16_t>(zip_le(bytes, at + 8, 2));
    e.method = static_cast<std::uint16_t>(zip_le(bytes, at + 10, 2));
    e.time = static_cast<std::uint16_t>(zip_le(bytes, at + 12, 2));
    e.date = static_cast<std::uint16_t>(zip_le(bytes, at + 14, 2));
    e.crc = static_cast<std::uint32_t>(zip_le(bytes, at + 16, 4));
    // These central sizes, not the local ones, later decide how many bytes are inflated and what
    // size is passed to the decoder.
    e.compressed = zip_le(bytes, at + 20, 4);
    e.uncompressed = zip_le(bytes, at + 24, 4);
    const auto name_length = zip_le(bytes, at + 28, 2);
    const auto extra_length = zip_le(bytes, at + 30, 2);
    const auto comment_length = zip_le(bytes, at + 32, 2);
    e.local_offset = zip_le(bytes, at + 42, 4);
    e.name = bytes.substr(at + 46, name_length);
    // A central record is 46 fixed bytes plus three variable parts: with an 8-byte name, no extra
    // field and no comment, the next one starts 54 bytes on.
    at += 46 + name_length + extra_length + comment_length;

    const std::size_t local = e.local_offset;
    if (zip_le(bytes, local, 4) != 0x04034B50) throw std::runtime_error("bad local header");
    e.local_flags = static_cast<std::uint16_t>(zip_le(bytes, local + 6, 2));
    e.local_method = static_cast<std::uint16_t>(zip_le(bytes, local + 8, 2));
    e.local_time = static_cast<std::uint16_t>(zip_le(bytes, local + 10, 2));
    e.local_date = static_cast<std::uint16_t>(zip_le(bytes, local + 12, 2));
    e.local_compressed = static_cast<std::uint32_t>(zip_le(bytes, local + 18, 4));
    e.local_uncompressed = static_cast<std::uint32_t>(zip_le(bytes, local + 22, 4));
    const auto local_name = zip_le(bytes, local + 26, 2);
    const auto local_extra = zip_le(bytes, local + 28, 2);
    if (bytes.substr(local + 30, local_name) != e.name) throw std::runtime_error("name differs");
    // Each extra field is a 2-byte id, a 2-byte size and the payload, so a 16-byte field moves x
    // by 20. Fewer than 4 bytes left cannot hold another header and end the loop.
    for (std::size_t x = local + 30 + local_name; x + 4 <= local + 30 + local_name + local_extra;) {
      const auto id = zip_le(bytes, x, 2);
      const auto size = zip_le(bytes, x + 2, 2);
      if (id == 1 && size == 16) {
        e.local_zip64 = true;
        // ORed together, the two sizes give 0 only when both are 0, so one check covers the pair.
        e.local_zip64_sizes = zip_le(bytes, x + 4, 8) | zip_le(bytes, x + 12, 8);
      }
      x += 4 + size;
    }
    // The data offset uses the local header's own lengths, since its extra field may differ in
    // size from the central one.
    const std::size_t data_at = local + 30 + local_name + local_extra;
    if (data_at + e.compressed > bytes.size()) throw std::runtime_error("data past the end");
    const auto* start = reinterpret_cast<const std::uint8_t*>(bytes.data() + data_at);
    auto inflated = varnell_core::codec::inflate_raw(
        std::span<const std::uint8_t>(start, e.compressed), e.uncompressed);
    if (!inflated) throw std::runtime_error("corrupt data of " + e.name);
    e.data.assign(inflated->begin(), inflated->end());
    zip.entries.push_back(std::move(e));
  }
  // The walk must stop exactly at the end record; a count that is too low, for example, leaves
  // unread records and throws here.
  if (at != end) throw std::runtime_error("bytes between directory and end record");
  return zip;
}

}  // namespace varnell_test
