#pragma once

// "manifest.json": the record that identifies a backup archive and inventories its other
// entries, its compact writer and its strict reader.
//
// The reader takes the whole text as one JSON value, white space around it allowed, a
// byte-order mark or anything after it refused. Each record is an object or the array of its
// values in declaration order. Members are read in document order, each value as it comes:
// a known key given twice is "duplicate field `k`" before its value is read, unknown keys
// are skipped with whatever they hold, missing fields are reported at the closing brace in
// declaration order. Integers must be JSON integers within the field's width; null is no
// field's value. It applies no value rule (format, version, id, schema range, paths, digests):
// the archive's validation does.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backup/database/backup_database.h"
#include "base/result.h"
#include "json/json.h"

namespace varnell_core::backup::archive {

using backup::database::BackupCounts;

// One inventoried entry: its name in the archive, uncompressed size and SHA-256 as hex
// (written lower case, read in either case).
struct BackupEntry {
  std::string path;
  std::uint64_t size = 0;
  std::string sha256;

  bool operator==(const BackupEntry&) const = default;
};

// Members in declaration order, which is the written key order and the array form's order.
struct BackupManifest {
  std::string format;
  std::uint32_t version = 0;
  std::string id;
  std::int64_t createdMs = 0;
  std::string appVersion;
  std::int64_t schemaVersion = 0;
  BackupCounts counts;  // absent: all zero, settings false
  std::vector<BackupEntry> files;

  bool operator==(const BackupManifest&) const = default;
};

// Appends the member "files" (key and array) to an object being written.
void write_backup_entries(json::Writer& out, std::span<const BackupEntry> files);

// The manifest as one compact object: keys in declaration order, no white space, byte-order
// mark or newline; only '"', '\' and control characters escaped.
std::string write_manifest_json(const BackupManifest& manifest);

// Readers of one value inside the manifest; they throw the kit's ReadError (run them
// through json::read_text).
BackupCounts read_backup_counts(const json::Node& node);
std::vector<BackupEntry> read_backup_entries(const json::Node& node);

// The manifest of these bytes, or the JSON reader's fault with its line and column.
Result<BackupManifest, json::Error> read_backup_manifest(std::string_view bytes);

// An opened archive's entry, as the index keyed by exact entry name holds it.
struct ArchiveEntryInfo {
  std::uint64_t size = 0;   // uncompressed bytes
  std::uint64_t index = 0;  // position among the archive's entries

  bool operator==(const ArchiveEntryInfo&) const = default;
};

using ArchiveEntryIndex = std::map<std::string, ArchiveEntryInfo, std::less<>>;

// The entry named exactly "manifest.json" (no case folding, no trimming), or none.
std::optional<ArchiveEntryInfo> find_manifest_entry(const ArchiveEntryIndex& entries);

}  // namespace varnell_core::backup::archive
