/*
 * Streams one ZIP entry in chunks and accepts it when the bytes that arrive match a size known
 * beforehand. Hashing and extraction test the running total before they use a chunk, while reading
 * into a string compares the count at the end. Extraction also compares a SHA-256 digest with the
 * manifest's, and its descriptor overload wraps `write` in a sink and calls the general one.
 * Reading on until a zero count matters, because the entry's stream checks its CRC-32 there.
 */
#include "backup/zip/entry_reading.h"

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "codec/sha256.h"
#include "util/os_error.h"
#include "util/unicode.h"

namespace varnell_core::backup::zip {
namespace {

constexpr std::size_t kChunk = 65'536;

Status<> write_all(const EntrySink& sink, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    VARNELL_ASSIGN_OR_RETURN(auto taken, sink(bytes));
    // A sink may take part of the buffer, and the loop offers it the rest. A count of zero would
    // repeat forever, and one above the size would put `subspan` out of range.
    if (taken == 0 || taken > bytes.size()) return fail("failed to write whole buffer");
    bytes = bytes.subspan(taken);
  }
  return ok_status();
}

}  // namespace

Result<std::string> hash_archive_entry(const ZipReader& reader, std::uint64_t index,
                                       std::uint64_t expected) {
  VARNELL_ASSIGN_OR_RETURN(auto stream, reader.open_entry(index));
  return hash_entry_stream(*stream, expected);
}

Result<std::string> hash_entry_stream(ZipEntryStream& stream, std::uint64_t expected) {
  codec::Sha256 hash;
  std::vector<std::uint8_t> chunk(kChunk);
  std::uint64_t total = 0;
  for (;;) {
    auto got = stream.read(chunk);
    if (!got) return fail("corrupt ZIP entry: " + got.error());
    if (*got == 0) break;
    // Ruling out wraparound first keeps the sum in the next check exact. With `expected` at
    // 100,000, chunks of 65,536 and 34,464 bytes pass, and one more byte fails before it is
    // hashed.
    if (*got > UINT64_MAX - total) return fail("entry size overflow");
    if (total + *got > expected) return fail("ZIP entry expands beyond declared size");
    hash.update(std::span(chunk.data(), *got));
    total += *got;
  }
  if (total != expected) return fail("truncated ZIP entry");
  return hash.finish_hex();
}

Result<std::string> read_archive_entry(const ZipReader& reader, std::uint64_t index,
                                       std::uint64_t limit) {
  VARNELL_ASSIGN_OR_RETURN(auto stream, reader.open_entry(index));
  const std::uint64_t declared = reader.entry(index).size;
  if (declared > limit) return fail("ZIP entry exceeds read limit");
  // Room for one byte past the limit lets an entry that outgrows it show up as a wrong count: with
  // `limit` and `declared` both 10, an eleventh byte is read and the size check refuses it. At
  // UINT64_MAX the addition would wrap to zero.
  const std::uint64_t most = limit == UINT64_MAX ? limit : limit + 1;
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(declared));
  std::vector<std::uint8_t> chunk(kChunk);
  while (bytes.size() < most) {
    const std::size_t room =
        static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), most - bytes.size()));
    VARNELL_ASSIGN_OR_RETURN(auto got, stream->read(std::span(chunk.data(), room)));
    if (got == 0) break;
    bytes.append(reinterpret_cast<const char*>(chunk.data()), got);
  }
  if (bytes.size() != declared) return fail("truncated ZIP entry");
  return bytes;
}

Result<std::uint64_t> extract_backup_entry(const BackupArchive& archive, std::string_view name,
                                           const EntrySink& sink) {
  const auto listed = archive.entries.find(name);
  const auto index = archive.reader.find(name);
  if (listed == archive.entries.end() || !index)
    return fail("archive file is missing: " + std::string(name));
  VARNELL_ASSIGN_OR_RETURN(auto stream, archive.reader.open_entry(*index));
  const std::uint64_t expected = listed->second.size;
  codec::Sha256 hash;
  std::vector<std::uint8_t> chunk(kChunk);
  std::uint64_t total = 0;
  for (;;) {
    auto got = stream->read(chunk);
    if (!got) return fail("could not read " + std::string(name) + ": " + got.error());
    if (*got == 0) break;
    if (*got > UINT64_MAX - total) return fail("entry size overflow");
    if (total + *got > expected)
      return fail("archive entry exceeds manifest size: " + std::string(name));
    const std::span<const std::uint8_t> piece(chunk.data(), *got);
    hash.update(piece);
    // The chunk leaves before the digest is known, so a later failure does not take back bytes the
    // sink already has. Callers must go by the result, not by what reached the destination.
    if (auto written = write_all(sink, piece); !written) return fail(std::move(written).error());
    total += *got;
  }
  // `finish_hex` gives lower-case digits, so the manifest's digest is lowered before the
  // comparison.
  if (total != expected || hash.finish_hex() != util::lower_ascii(listed->second.sha256))
    return fail("archive entry changed after validation: " + std::string(name));
  return total;
}

Result<std::uint64_t> extract_backup_entry(const BackupArchive& archive, std::string_view name,
                                           int destination_fd) {
  return extract_backup_entry(
      archive, name, [destination_fd](std::span<const std::uint8_t> bytes) -> Result<std::size_t> {
        for (;;) {
          // A short write is passed back as its count, and `write_all` calls again with the
          // remainder.
          const ssize_t written = ::write(destination_fd, bytes.data(), bytes.size());
          if (written >= 0) return static_cast<std::size_t>(written);
          if (errno != EINTR) return fail(util::os_error_text(errno));
        }
      });
}

std::vector<std::filesystem::path> staged_temp_paths(std::span<const StagedReplacement> staged) {
  std::vector<std::filesystem::path> paths;
  paths.reserve(staged.size());
  for (const StagedReplacement& record : staged) paths.push_back(record.temp);
  return paths;
}

}  // namespace varnell_core::backup::zip
