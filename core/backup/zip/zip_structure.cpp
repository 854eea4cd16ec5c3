/*
 * Checks the shape of a ZIP file before entries are read from it, and returns where its central
 * directory starts and how many records it has. The end record must be the file's last 22 bytes.
 * Everything before it is then scanned for other records that could pass as an end record, the
 * directory's location is taken from the end record or its ZIP64 counterpart, and each directory
 * record is walked. The first broken rule ends the work with its message.
 */
#include "backup/zip/zip_structure.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "backup/zip/file_reads.h"
#include "codec/utf8.h"
#include "util/unicode.h"

namespace varnell_core::backup::zip {
namespace {

constexpr std::uint64_t kStep = 65'536;
// One byte less than an end record, so a record starting at the last position of a step is still
// wholly in the buffer.
constexpr std::size_t kOverlap = 21;
constexpr std::uint64_t kEndBytes = 22;
constexpr std::string_view kTruncated = "invalid or truncated ZIP archive: ";
constexpr std::string_view kMultiDisk = "multi-disk ZIP archives are not supported";
constexpr std::string_view kTooMany = "backup entry count is outside allowed limits";

bool central_header_at(int fd, std::uint64_t offset, std::uint64_t length) {
  // Comparing before subtracting keeps an offset past the end from wrapping around to a large
  // remainder.
  if (offset > length || length - offset < 4) return false;
  std::array<std::uint8_t, 4> bytes{};
  if (read_exact_at(fd, offset, bytes).outcome != ReadOutcome::full) return false;
  return le32(bytes.data()) == kCentralSignature;
}

// One candidate end record at `position` (its 22 bytes at `record`).
Status<> check_candidate(int fd, std::uint64_t length, std::uint64_t position,
                         const std::uint8_t* record) {
  const std::uint16_t on_disk = le16(record + 8);
  const std::uint16_t total = le16(record + 10);
  const std::uint32_t size = le32(record + 12);
  const std::uint32_t offset = le32(record + 16);
  // These values would send a parser on to a ZIP64 record, so such a candidate is refused without
  // looking for its directory.
  if (on_disk == 0xFFFF || total == 0xFFFF || size == 0xFFFFFFFF || offset == 0xFFFFFFFF)
    return fail("ambiguous ZIP64 fallback directory is not supported");
  if ((on_disk > kMaxEntries || total > kMaxEntries) && offset < position) {
    // The directory is looked for at the stated offset and also `size` bytes before the candidate.
    // For a candidate at 5,000 with size 300, the second place is 4,700.
    const bool reachable = central_header_at(fd, offset, length) ||
                           (size <= position && central_header_at(fd, position - size, length));
    if (reachable) return fail("fallback ZIP directory exceeds the allowed raw entry count");
  }
  return ok_status();
}

// Whether an end record's signature stands anywhere before `end_offset` (the last 22 bytes'
// start) within the span an archive comment can take (65,535 bytes). Tells an archive with a
// comment or bytes after its end record from one that was cut and has no end record at all.
bool end_record_before(int fd, std::uint64_t length, std::uint64_t end_offset) {
  // For a file of 100,000 bytes `end_offset` is 99,978 and the search starts at 34,443. The buffer
  // runs on to the end of the file, so four bytes can be read at each position tried.
  const std::uint64_t first = end_offset > 0xFFFF ? end_offset - 0xFFFF : 0;
  std::vector<std::uint8_t> tail(static_cast<std::size_t>(length - first));
  if (read_exact_at(fd, first, tail).outcome != ReadOutcome::full) return false;
  // A record that starts after `end_offset` has fewer than its 22 bytes: a cut one.
  for (std::size_t i = 0; first + i < end_offset; ++i)
    if (tail[i] == 'P' && le32(tail.data() + i) == kEndSignature) return true;
  return false;
}

// The directory's location in one form, whether it came from the plain or the ZIP64 end record.
struct EndFields {
  std::uint64_t count = 0;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
  std::uint64_t bound = 0;  // where the record after the directory starts
};

Result<EndFields> read_zip64_end(int fd, std::uint64_t end_offset) {
  // The locator takes the 20 bytes directly before the end record.
  if (end_offset < 20) return fail("invalid ZIP64 locator");
  std::array<std::uint8_t, 20> locator{};
  if (read_exact_at(fd, end_offset - 20, locator).outcome != ReadOutcome::full)
    return fail("invalid ZIP64 locator");
  if (le32(locator.data()) != kLocatorSignature || le32(locator.data() + 4) != 0 ||
      le32(locator.data() + 16) != 1)
    return fail(std::string(kMultiDisk));
  const std::uint64_t record_offset = le64(locator.data() + 8);
  std::array<std::uint8_t, 56> record{};
  if (read_exact_at(fd, record_offset, record).outcome != ReadOutcome::full)
    return fail("invalid ZIP64 end record");
  // Both disk numbers must be 0, and the record count for this disk must equal the total.
  if (le32(record.data()) != kZip64EndSignature || le32(record.data() + 16) != 0 ||
      le32(record.data() + 20) != 0 || le64(record.data() + 24) != le64(record.data() + 32))
    return fail(std::string(kMultiDisk));
  if (le64(record.data() + 32) > kMaxEntries) return fail(std::string(kTooMany));
  // `bound` is the start of the ZIP64 record, so the directory must finish before it and not
  // merely before the final end record.
  return EndFields{le64(record.data() + 32), le64(record.data() + 40), le64(record.data() + 48),
                   record_offset};
}

Result<EndFields> read_end_fields(int fd, std::uint64_t end_offset,
                                  const std::array<std::uint8_t, 22>& end) {
  const std::uint16_t on_disk = le16(end.data() + 8);
  const std::uint16_t total = le16(end.data() + 10);
  const std::uint32_t size = le32(end.data() + 12);
  const std::uint32_t offset = le32(end.data() + 16);
  // A single marker value is enough to take every field from the ZIP64 record.
  if (on_disk == 0xFFFF || total == 0xFFFF || size == 0xFFFFFFFF || offset == 0xFFFFFFFF)
    return read_zip64_end(fd, end_offset);
  if (on_disk != total || le16(end.data() + 4) != 0 || le16(end.data() + 6) != 0)
    return fail(std::string(kMultiDisk));
  if (total > kMaxEntries) return fail(std::string(kTooMany));
  return EndFields{total, size, offset, end_offset};
}

// The walk over every directory record between `fields.offset` and its end.
Status<> walk_directory(int fd, const EndFields& fields, std::uint64_t directory_end) {
  std::unordered_set<std::string> names;
  names.reserve(static_cast<std::size_t>(fields.count));
  std::vector<std::uint8_t> name(1024);
  std::uint64_t p = fields.offset;
  for (std::uint64_t i = 0; i < fields.count; ++i) {
    // The 46 fixed bytes must fit before they are read; the full length is tested again once the
    // variable parts are known.
    if (p > directory_end || directory_end - p < 46) return fail("truncated ZIP central directory");
    std::array<std::uint8_t, 46> header{};
    if (read_exact_at(fd, p, header).outcome != ReadOutcome::full)
      return fail("truncated ZIP central directory");
    if (le32(header.data()) != kCentralSignature)
      return fail("invalid ZIP central directory entry");
    // Host value 3 means Unix, where the upper 16 bits of the external attributes hold the file
    // mode. A top digit of 0xA in that mode is the symbolic link type.
    if (header[5] == 3 && (le32(header.data() + 38) & 0xF0000000u) == 0xA0000000u)
      return fail("symbolic links are not allowed in backups");
    const std::uint16_t name_length = le16(header.data() + 28);
    // The upper bound is also the size of the `name` buffer that is reused for every record.
    if (name_length == 0 || name_length > 1024) return fail("ZIP entry name is empty or too long");
    const std::uint64_t record_length =
        46ull + name_length + le16(header.data() + 30) + le16(header.data() + 32);
    // Extra data and comment count too: a 9-byte name with 4 bytes of extra data and no comment
    // makes a record of 59 bytes.
    if (directory_end - p < record_length) return fail("truncated ZIP central directory entry");
    const std::span<std::uint8_t> name_bytes(name.data(), name_length);
    if (read_exact_at(fd, p + 46, name_bytes).outcome != ReadOutcome::full)
      return fail("truncated ZIP entry name");
    const std::string_view stored(reinterpret_cast<const char*>(name.data()), name_length);
    if (!codec::is_valid_utf8(stored)) return fail("ZIP entry names must be UTF-8");
    // Names are compared in lower case, so `Data/a.txt` and `data/A.txt` collide, as they would on
    // a file system that ignores case.
    if (!names.insert(util::lower_ascii(stored)).second)
      return fail("duplicate case-insensitive archive path: " + std::string(stored));
    p += record_length;
  }
  return ok_status();
}

}  // namespace

Status<> scan_fallback_zip_directories(int fd, std::uint64_t length, std::uint64_t scan_end) {
  scan_end = std::min(scan_end, length);
  std::vector<std::uint8_t> buffer(kStep + kOverlap);
  for (std::uint64_t start = 0; start < scan_end;) {
    const std::uint64_t positions = std::min(scan_end - start, kStep);
    // With a length of 100,000 and `scan_end` at 99,978, the first step covers 65,536 positions
    // and reads 65,557 bytes. The second covers 34,442 and reads 34,463.
    const std::uint64_t wanted = std::min<std::uint64_t>(positions + kOverlap, length - start);
    if (start != length) {
      const auto read = read_exact_at(fd, start, std::span(buffer.data(), wanted));
      if (read.outcome != ReadOutcome::full)
        return fail(read_failure_text(read, std::string(kTruncated)));
    }
    const std::uint8_t* const data = buffer.data();
    // Starts are tried up to `positions`, not `wanted`. The overlap bytes only complete a record
    // here and are tried as starts in the next step, so no candidate is checked twice.
    const std::uint8_t* const stop = data + positions;
    for (const std::uint8_t* at = data; at < stop;) {
      at = static_cast<const std::uint8_t*>(std::memchr(at, 'P', stop - at));
      if (at == nullptr) break;
      const std::uint64_t i = static_cast<std::uint64_t>(at - data);
      const std::uint64_t position = start + i;
      // The room test comes first because the reads after it need the 22 bytes. A candidate also
      // counts only if the comment length it states fits in the file.
      if (i + kEndBytes <= wanted && le32(at) == kEndSignature &&
          position + kEndBytes + le16(at + 20) <= length) {
        if (auto checked = check_candidate(fd, length, position, at); !checked) return checked;
      }
      ++at;
    }
    start += positions;
  }
  return ok_status();
}

Result<ValidatedDirectory> validate_zip_structure(int fd, std::uint64_t length) {
  if (length < kEndBytes) return fail("invalid or truncated ZIP archive");
  const std::uint64_t end_offset = length - kEndBytes;
  std::array<std::uint8_t, 22> end{};
  if (const auto read = read_exact_at(fd, end_offset, end); read.outcome != ReadOutcome::full)
    return fail(read_failure_text(read, std::string(kTruncated)));
  // The wider search merely chooses the message: an end record found earlier means a comment or
  // trailing bytes, none means a cut file.
  if (le32(end.data()) != kEndSignature && !end_record_before(fd, length, end_offset))
    return fail("invalid or truncated ZIP archive");
  if (le32(end.data()) != kEndSignature || le16(end.data() + 20) != 0)
    return fail("ZIP comments or trailing bytes are not supported");
  // The scan stops short of `end_offset`, so the file's real end record is not treated as a
  // candidate.
  if (auto scanned = scan_fallback_zip_directories(fd, length, end_offset); !scanned)
    return fail(std::move(scanned).error());
  VARNELL_ASSIGN_OR_RETURN(auto fields, read_end_fields(fd, end_offset, end));
  // Tested before the addition, since ZIP64 offsets and sizes can be large enough to wrap.
  if (fields.offset > UINT64_MAX - fields.size) return fail("central directory size overflow");
  const std::uint64_t directory_end = fields.offset + fields.size;
  if (directory_end > fields.bound || directory_end > length)
    return fail("invalid ZIP central directory bounds");
  if (auto walked = walk_directory(fd, fields, directory_end); !walked)
    return fail(std::move(walked).error());
  return ValidatedDirectory{fields.offset, fields.count};
}

}  // namespace varnell_core::backup::zip
