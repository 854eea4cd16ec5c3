/*
 * Plain structs hold the field values of a record, and a matching free function turns each struct
 * into a byte string through the shared put helpers. Nothing checks the values against one
 * another, so contradictory records come out as readily as sound ones. The forge function joins
 * these pieces into a whole archive: it works out data, checksum and sizes per entry, writes the
 * local part at once and collects the directory separately, because the directory needs offsets
 * known only as the entries are laid down. The resulting bytes can then be put behind a file
 * descriptor for readers that take one.
 */
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "codec/deflate.h"

// ZIP records forged byte by byte with any field values, for the tests of the archive
// readers and for fuzz seeds. Every record has its fields in APPNOTE order, little-endian;
// defaults make a sound single-disk archive, and a test changes the one field it is about.
namespace varnell_test::zip_forge {

// Keeps only the low 16 bits, low byte first: 0x12345 is written as 45 23. put32 and put64 are
// built on this, so byte order is decided here alone.
inline void put16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
inline void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}
inline void put64(std::string& out, std::uint64_t value) {
  put32(out, static_cast<std::uint32_t>(value));
  put32(out, static_cast<std::uint32_t>(value >> 32));
}

// Bitwise CRC-32 in its reflected form, as ZIP uses it, with no lookup table. Empty input gives 0,
// since the starting value is simply inverted again.
inline std::uint32_t crc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    // The subtraction from zero makes a mask: all ones when the low bit is set, zero otherwise.
    // The polynomial is thus applied only when a 1 is shifted out, without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// ZIP method 8 holds a bare deflate stream, hence the raw encoder. A failure throws, so a test
// stops here instead of going on with an archive that lacks its data.
inline std::string deflated(std::string_view data) {
  auto packed = varnell_core::codec::deflate_raw(
      std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
  if (!packed) throw std::runtime_error("deflate failed");
  return std::string(packed->begin(), packed->end());
}

struct EndRecord {
  std::uint32_t signature = 0x06054B50;
  std::uint16_t disk = 0;
  std::uint16_t directory_disk = 0;
  std::uint16_t entries_on_disk = 0;
  std::uint16_t total_entries = 0;
  std::uint32_t directory_size = 0;
  std::uint32_t directory_offset = 0;
  // Not derived from the comment: a test that sets one must set the other too, unless the mismatch
  // is the point.
  std::uint16_t comment_length = 0;
  std::string comment{};
};

inline std::string end_record(const EndRecord& r) {
  std::string out;
  put32(out, r.signature);
  put16(out, r.disk);
  put16(out, r.directory_disk);
  put16(out, r.entries_on_disk);
  put16(out, r.total_entries);
  put32(out, r.directory_size);
  put32(out, r.directory_offset);
  put16(out, r.comment_length);
  return out + r.comment;
}

struct Zip64Locator {
  std::uint32_t signature = 0x07064B50;
  std::uint32_t disk = 0;
  // Offset of the ZIP64 end record from the start of the archive, not of the directory.
  std::uint64_t end_offset = 0;
  std::uint32_t disks = 1;
};

inline std::string zip64_locator(const Zip64Locator& r) {
  std::string out;
  put32(out, r.signature);
  put32(out, r.disk);
  put64(out, r.end_offset);
  put32(out, r.disks);
  return out;
}

struct Zip64End {
  std::uint32_t signature = 0x06064B50;
  // Leaves out the signature and this field itself: the record is 56 bytes long, less 4 and 8
  // gives 44. Appending data after the record calls for a larger value.
  std::uint64_t record_size = 44;
  std::uint16_t made_by = 45;
  std::uint16_t needed = 45;
  std::uint32_t disk = 0;
  std::uint32_t directory_disk = 0;
  std::uint64_t entries_on_disk = 0;
  std::uint64_t total_entries = 0;
  std::uint64_t directory_size = 0;
  std::uint64_t directory_offset = 0;
};

inline std::string zip64_end(const Zip64End& r) {
  std::string out;
  put32(out, r.signature);
  put64(out, r.record_size);
  put16(out, r.made_by);
  put16(out, r.needed);
  put32(out, r.disk);
  put32(out, r.directory_disk);
  put64(out, r.entries_on_disk);
  put64(out, r.total_entries);
  put64(out, r.directory_size);
  put64(out, r.directory_offset);
  return out;
}

// A ZIP64 extended-information field holding the given values in order.
inline std::string zip64_extra(std::initializer_list<std::uint64_t> values) {
  std::string out;
  put16(out, 1);
  // The length covers the values but not the four bytes of id and length: three values give 24 in
  // a field of 28 bytes.
  put16(out, static_cast<std::uint32_t>(values.size() * 8));
  for (std::uint64_t value : values) put64(out, value);
  return out;
}

struct CentralHeader {
  std::uint32_t signature = 0x02014B50;
  std::uint16_t made_by = 20;  // high byte: the host (3 = Unix)
  std::uint16_t needed = 20;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint16_t time = 0;
  std::uint16_t date = 0x0021;
  std::uint32_t crc = 0;
  std::uint32_t compressed = 0;
  std::uint32_t size = 0;
  std::optional<std::uint16_t> name_length{};  // else name.size()
  // When unset, the length is taken from the extra string, as with the name.
  std::optional<std::uint16_t> extra_length{};
  std::uint16_t comment_length = 0;
  std::uint16_t disk = 0;
  std::uint16_t internal = 0;
  std::uint32_t external = 0;
  std::uint32_t local_offset = 0;
  std::string name = "a.json";
  std::string extra{};
  std::string comment{};
};

inline std::string central_header(const CentralHeader& r) {
  std::string out;
  put32(out, r.signature);
  put16(out, r.made_by);
  put16(out, r.needed);
  put16(out, r.flags);
  put16(out, r.method);
  put16(out, r.time);
  put16(out, r.date);
  put32(out, r.crc);
  put32(out, r.compressed);
  put32(out, r.size);
  // An override changes the number only, and the whole name is still written. With "a.json" and a
  // name_length of 3, a reader takes "a.j" as the name and starts the extra data at "son".
  put16(out, r.name_length.value_or(static_cast<std::uint16_t>(r.name.size())));
  put16(out, r.extra_length.value_or(static_cast<std::uint16_t>(r.extra.size())));
  put16(out, r.comment_length);
  put16(out, r.disk);
  put16(out, r.internal);
  put32(out, r.external);
  put32(out, r.local_offset);
  return out + r.name + r.extra + r.comment;
}

struct LocalHeader {
  std::uint32_t signature = 0x04034B50;
  std::uint16_t needed = 20;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint16_t time = 0;
  std::uint16_t date = 0x0021;
  std::uint32_t crc = 0;
  std::uint32_t compressed = 0;
  std::uint32_t size = 0;
  std::string name = "a.json";
  std::string extra{};
};

inline std::string local_header(const LocalHeader& r) {
  std::string out;
  put32(out, r.signature);
  put16(out, r.needed);
  put16(out, r.flags);
  put16(out, r.method);
  put16(out, r.time);
  put16(out, r.date);
  put32(out, r.crc);
  put32(out, r.compressed);
  put32(out, r.size);
  // Unlike in the directory record, the lengths here always follow the strings and cannot be
  // overridden.
  put16(out, static_cast<std::uint32_t>(r.name.size()));
  put16(out, static_cast<std::uint32_t>(r.extra.size()));
  return out + r.name + r.extra;
}

// One entry of a forged archive: its content, how it is stored and what its records claim.
struct Entry {
  std::string name = "a.json";
  std::string content{};
  std::uint16_t method = 8;           // 0 stored, 8 deflated; other values store the content raw
  std::optional<std::string> data{};  // the bytes after the local header (else from content)
  std::uint16_t flags = 0;
  std::optional<std::uint32_t> crc{};   // else the content's
  std::optional<std::uint32_t> size{};  // declared uncompressed size, else the content's
  std::uint16_t made_by = 20;
  std::uint32_t external = 0;
  // Replaces the name in the local header only, so that it can disagree with the directory's.
  std::optional<std::string> local_name{};
  std::string trailer{};                      // bytes after the data (a data descriptor)
  std::optional<std::uint32_t> compressed{};  // declared compressed size, else the data's
  // The directory record's sizes and offset as 0xFFFFFFFF, with (or without) the ZIP64 field.
  enum class Zip64 { none, field, missing } zip64 = Zip64::none;
};

// The offset and size are measured while the bytes are built, so a test can find the directory to
// patch it or to compare against.
struct Archive {
  std::string bytes{};
  std::uint64_t directory_offset = 0;
  std::uint64_t directory_size = 0;
};

// Local headers with their data, the central directory, then the end record (ZIP64 end
// record and locator first when `zip64`). `gap` lies between the directory and the records.
inline Archive forge(const std::vector<Entry>& entries, bool zip64 = false,
                     const std::string& gap = {}) {
  Archive archive;
  std::string directory;
  for (const Entry& entry : entries) {
    // Overriding the data leaves checksum and size derived from the content, so the two can be
    // made to disagree. The fallback is evaluated even when data is given, so method 8 always
    // deflates the content.
    const std::string data =
        entry.data.value_or(entry.method == 8 ? deflated(entry.content) : entry.content);
    const std::uint32_t crc = entry.crc.value_or(crc32(entry.content));
    const std::uint32_t size =
        entry.size.value_or(static_cast<std::uint32_t>(entry.content.size()));
    // Must be read before the local header is appended, as it is where that header begins.
    const auto offset = static_cast<std::uint32_t>(archive.bytes.size());
    const std::uint32_t compressed =
        entry.compressed.value_or(static_cast<std::uint32_t>(data.size()));
    // Designated initialisers have to follow the order in which the struct declares its fields.
    // The trailer is not counted in the compressed size, and adding one sets no flag; the entry's
    // flags must announce a descriptor.
    LocalHeader local{.flags = entry.flags,
                      .method = entry.method,
                      .crc = crc,
                      .compressed = compressed,
                      .size = size,
                      .name = entry.local_name.value_or(entry.name)};
    archive.bytes += local_header(local) + data + entry.trailer;
    CentralHeader central{.made_by = entry.made_by,
                          .flags = entry.flags,
                          .method = entry.method,
                          .crc = crc,
                          .compressed = compressed,
                          .size = size,
                          .external = entry.external,
                          .local_offset = offset,
                          .name = entry.name};
    if (entry.zip64 != Entry::Zip64::none) {
      // Only the directory record gets these markers; the local header already written keeps the
      // 32-bit values.
      central.compressed = central.size = central.local_offset = 0xFFFFFFFF;
      // The order is fixed by the format: uncompressed size, compressed size, offset. Without the
      // field, the markers point to values that are nowhere in the directory.
      if (entry.zip64 == Entry::Zip64::field)
        central.extra = zip64_extra({size, compressed, offset});
    }
    directory += central_header(central);
  }
  archive.directory_offset = archive.bytes.size();
  // Excludes the gap, so the end records start at offset plus size plus the gap's length.
  archive.directory_size = directory.size();
  archive.bytes += directory + gap;
  const auto count = static_cast<std::uint16_t>(entries.size());
  if (zip64) {
    // Taken before the ZIP64 end record is appended, because the locator has to point at that
    // record's first byte.
    const std::uint64_t end64 = archive.bytes.size();
    archive.bytes += zip64_end({.entries_on_disk = entries.size(),
                                .total_entries = entries.size(),
                                .directory_size = directory.size(),
                                .directory_offset = archive.directory_offset});
    archive.bytes += zip64_locator({.end_offset = end64});
    // All-ones values tell a reader to take the real ones from the ZIP64 record. This is
    // independent of the per-entry zip64 setting, so either can be forged alone.
    archive.bytes += end_record({.entries_on_disk = 0xFFFF,
                                 .total_entries = 0xFFFF,
                                 .directory_size = 0xFFFFFFFF,
                                 .directory_offset = 0xFFFFFFFF});
  } else {
    archive.bytes +=
        end_record({.entries_on_disk = count,
                    .total_entries = count,
                    .directory_size = static_cast<std::uint32_t>(directory.size()),
                    .directory_offset = static_cast<std::uint32_t>(archive.directory_offset)});
  }
  return archive;
}

// A memory file holding `bytes`, positioned at its start; the caller closes it.
inline int memory_file(const std::string& bytes) {
  const int fd = ::memfd_create("forged-zip", MFD_CLOEXEC);
  if (fd < 0) throw std::runtime_error("memfd_create failed");
  // A write may accept fewer bytes than asked, so the loop resumes after those already written. An
  // empty string skips it and gives an empty file.
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    // Zero counts as failure too, since the loop would otherwise make no progress and never end.
    if (put <= 0) throw std::runtime_error("memory file write failed");
    done += static_cast<std::size_t>(put);
  }
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

}  // namespace varnell_test::zip_forge
