#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backup/archive/manifest.h"
#include "backup/zip/zip_reader.h"
#include "base/result.h"

// Reading one entry of a backup archive as a stream held to a size known beforehand, in
// chunks of 64 KiB: an entry that yields more is stopped at the chunk that crosses the size.
namespace varnell_core::backup::zip {

// The SHA-256 (64 lower-case hex digits) of the entry, which must yield exactly `expected`
// bytes: "ZIP entry expands beyond declared size", "truncated ZIP entry",
// "corrupt ZIP entry: " + the read's text.
Result<std::string> hash_archive_entry(const ZipReader& reader, std::uint64_t index,
                                       std::uint64_t expected);
// The same over a stream already opened: it takes at most `expected` + one chunk from it.
Result<std::string> hash_entry_stream(ZipEntryStream& stream, std::uint64_t expected);

// The entry's bytes, exactly its declared size, which may not pass `limit`
// ("ZIP entry exceeds read limit", nothing read); any other count is "truncated ZIP entry".
Result<std::string> read_archive_entry(const ZipReader& reader, std::uint64_t index,
                                       std::uint64_t limit);

// An opened, validated backup archive: its manifest as parsed, the reader over its file (which
// the reader owns and closes) and every inventoried file's entry by exact path.
struct BackupArchive {
  archive::BackupManifest manifest;
  ZipReader reader;
  std::map<std::string, archive::BackupEntry, std::less<>> entries;
};

// Takes bytes for a destination: how many it accepted (0 is a failure), or the error's text.
using EntrySink = std::function<Result<std::size_t>(std::span<const std::uint8_t>)>;

// Copies the entry `name` into the sink, checked again against the manifest's size and digest;
// the number of bytes written. Never writes past the manifest size.
Result<std::uint64_t> extract_backup_entry(const BackupArchive& archive, std::string_view name,
                                           const EntrySink& sink);
// The same into a file the caller opened for writing, from its current position; it is never
// flushed, closed or truncated here.
Result<std::uint64_t> extract_backup_entry(const BackupArchive& archive, std::string_view name,
                                           int destination_fd);

// One file a restore extracted beside the file it will replace.
struct StagedReplacement {
  std::filesystem::path destination;
  std::filesystem::path temp;
};

std::vector<std::filesystem::path> staged_temp_paths(std::span<const StagedReplacement> staged);

}  // namespace varnell_core::backup::zip
