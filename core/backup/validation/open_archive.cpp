/*
 * Takes a backup from a path to a validated archive object in stages that build on each other. The
 * raw structure check and the ZIP reader use one descriptor, so both see the same file. Directory
 * records fill a table from name to size and position, the manifest is found through that table,
 * and its inventory becomes the map whose entries are then hashed and content-checked. The table
 * is dropped at the end, while manifest, reader and map move into the result. Later stages skip
 * tests that earlier ones have settled, so the order must stay.
 */
#include "backup/validation/open_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "backup/archive/archive_names.h"
#include "backup/archive/manifest.h"
#include "backup/exporter/unique_fd.h"
#include "backup/validation/entry_content.h"
#include "backup/zip/zip_structure.h"
#include "json/json.h"
#include "util/os_error.h"
#include "util/uuid.h"

namespace varnell_core::backup::validation {
namespace {

using archive::ArchiveEntryIndex;
using archive::BackupEntry;
using archive::BackupManifest;

// Folds only A to Z and leaves other bytes alone, independent of locale. It serves both the name
// comparison, where "Tracks/A.json" and "tracks/a.JSON" become equal, and the hex digests.
std::string lower_ascii(std::string_view text) {
  std::string folded(text);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

// The product's bound, or none when it does not fit in 64 bits.
std::optional<std::uint64_t> ratio_bound(std::uint64_t compressed) {
  // Dividing first shows whether the product would wrap before it is formed. At a ratio of 2,000,
  // 10 compressed bytes give a bound of 20,000.
  if (compressed > UINT64_MAX / archive::kMaxExpansionRatio) return std::nullopt;
  return compressed * archive::kMaxExpansionRatio;
}

// Step 4: every entry from its directory record, in directory order, into `table`.
Status<> check_entries(const zip::ZipReader& reader, ArchiveEntryIndex& table) {
  std::set<std::string> folded_names;
  std::uint64_t expanded_total = 0;
  std::uint64_t compressed_total = 0;
  for (std::uint64_t i = 0; i < reader.count(); ++i) {
    // Opening proves that the reader accepts the entry; the opened result is dropped and no
    // content is taken from it here.
    if (auto opened = reader.open_entry(i); !opened)
      return fail("invalid ZIP entry: " + opened.error());
    const zip::ZipEntryInfo& entry = reader.entry(i);
    const std::string& name = entry.name;
    VARNELL_TRY(archive::check_backup_path(name));
    // The set holds folded names, so an exact duplicate is refused as well as one that differs
    // only in case.
    if (!folded_names.insert(lower_ascii(name)).second)
      return fail("duplicate case-insensitive archive path: " + name);
    // The allow-list refuses these first; kept for a reader that is not held to it.
    if (name.ends_with('/') || name.ends_with('\\'))
      return fail("directory entries are not allowed in backups");
    if (entry.size > archive::entry_size_limit(name))
      return fail("archive entry exceeds its size limit: " + name);
    // An overflowing bound counts as 0: only an empty entry passes it.
    if (entry.size > ratio_bound(entry.compressed).value_or(0))
      return fail("archive entry expansion ratio exceeds 2,000: " + name);
    // Comparing with the room left detects overflow before the addition, which would otherwise
    // wrap to a small total and pass the limit below.
    if (entry.size > UINT64_MAX - expanded_total) return fail("expanded archive size overflow");
    expanded_total += entry.size;
    if (entry.compressed > UINT64_MAX - compressed_total)
      return fail("compressed archive size overflow");
    compressed_total += entry.compressed;
    // Tested after each addition, so the loop ends at the first entry that crosses the limit
    // instead of walking the rest of the directory.
    if (expanded_total > archive::kMaxExpandedBytes)
      return fail("backup contents exceed the 16 GiB expanded limit");
    // Nothing is overwritten, since repeated names have already failed above. The stored position
    // `i` is what later steps use to read the entry.
    table.insert_or_assign(name, archive::ArchiveEntryInfo{entry.size, i});
  }
  // Unreachable while every entry keeps its own bound; an overflowing bound is no bound.
  if (const auto bound = ratio_bound(compressed_total); bound && expanded_total > *bound)
    return fail("archive expansion ratio exceeds 2,000");
  return ok_status();
}

// Step 6: "manifest.json" read, parsed and checked against the entry count.
Result<BackupManifest> read_manifest(const zip::ZipReader& reader, const ArchiveEntryIndex& table) {
  const auto found = archive::find_manifest_entry(table);
  if (!found) return fail("backup manifest is missing");
  // The recorded size is compared before the read, so an oversized manifest gets its own message
  // and is not loaded.
  if (found->size > archive::kMaxManifestBytes) return fail("backup manifest exceeds 4 MiB");
  VARNELL_ASSIGN_OR_RETURN(
      std::string bytes, zip::read_archive_entry(reader, found->index, archive::kMaxManifestBytes));
  auto manifest = archive::read_backup_manifest(bytes);
  if (!manifest) return fail("invalid backup manifest: " + json::json_error_text(manifest.error()));
  if (manifest->format != archive::kFormatTag) return fail("unknown backup format");
  if (manifest->version != archive::kFormatVersion)
    return fail("unsupported backup format version " + std::to_string(manifest->version));
  if (!util::is_uuid_text(manifest->id)) return fail("invalid backup ID");
  if (manifest->schemaVersion < archive::kMinSchemaVersion ||
      manifest->schemaVersion > archive::kMaxSchemaVersion)
    return fail("unsupported database schema " + std::to_string(manifest->schemaVersion));
  // The extra one is the manifest itself: 12 listed files need 13 entries. Together with
  // check_inventory, which requires distinct listed paths that all exist in the table, this
  // equality means that no entry goes unlisted.
  if (manifest->files.size() + 1 != reader.count())
    return fail("manifest inventory does not match archive entries");
  return std::move(manifest).value();
}

// Either letter case is accepted; the comparison in check_digests_and_content folds the manifest's
// text to lower case.
bool is_digest_text(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

// Step 7: the inventory names every other entry once, with its exact name and size.
Status<> check_inventory(const BackupManifest& manifest, const ArchiveEntryIndex& table,
                         std::map<std::string, BackupEntry, std::less<>>& entries) {
  for (const BackupEntry& file : manifest.files) {
    VARNELL_TRY(archive::check_backup_path(file.path));
    // A listed manifest would also take up a place in the count, letting some other entry go
    // unlisted.
    if (file.path == archive::kManifestName) return fail("manifest must not inventory itself");
    if (!is_digest_text(file.sha256)) return fail("invalid SHA-256 for " + file.path);
    if (!entries.emplace(file.path, file).second)
      return fail("duplicate manifest path: " + file.path);
    // The lookup is case-sensitive: a manifest path "A.json" does not match an entry "a.json".
    const auto entry = table.find(file.path);
    if (entry == table.end()) return fail("manifest entry is missing from ZIP: " + file.path);
    // Once the sizes agree, the digest step can use the manifest's size as the limit for the entry
    // it reads.
    if (entry->second.size != file.size) return fail("manifest size mismatch for " + file.path);
  }
  return ok_status();
}

// Step 8, in directory order so that the first failure is the same on every run.
Status<> check_digests_and_content(const zip::ZipReader& reader, const ArchiveEntryIndex& table,
                                   const std::map<std::string, BackupEntry, std::less<>>& entries) {
  // Holds pointers into `entries`, which stay valid because the map is not changed while they are
  // in use.
  std::vector<std::pair<std::uint64_t, const BackupEntry*>> order;
  order.reserve(entries.size());
  // The result of find is used without a test because check_inventory has already proved that
  // every path in `entries` is in `table`. Calling this step before that one would dereference the
  // end iterator.
  for (const auto& [path, file] : entries)
    order.emplace_back(table.find(path)->second.index, &file);
  // Sorts by directory position. Different names hold different positions, so the pointers in the
  // pairs never decide the order.
  std::sort(order.begin(), order.end());
  for (const auto& [index, file] : order) {
    VARNELL_ASSIGN_OR_RETURN(std::string digest,
                             zip::hash_archive_entry(reader, index, file->size));
    // Only the manifest's side is folded, so the match relies on hash_archive_entry giving
    // lower-case hex.
    if (digest != lower_ascii(file->sha256)) return fail("SHA-256 mismatch for " + file->path);
    // Runs only after the digest matched, so altered bytes are reported as a mismatch and not as a
    // parse error. A checked entry is therefore read twice, once for each purpose.
    VARNELL_TRY(check_backup_entry_content(reader, index, file->path));
  }
  return ok_status();
}

}  // namespace

Result<zip::BackupArchive> open_backup_archive(const std::filesystem::path& path) {
  // O_NONBLOCK: a FIFO at the path must not hang the open (it then reads as no archive).
  exporter::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) return fail("cannot open backup: " + util::os_error_text(errno));
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return fail(util::os_error_text(errno));
  // The size comes from the open descriptor, not from the path, so it belongs to the file being
  // read even if the path is replaced meanwhile.
  const auto length = static_cast<std::uint64_t>(info.st_size);
  if (length > archive::kMaxArchiveBytes) return fail("compressed backup exceeds the 8 GiB limit");

  VARNELL_ASSIGN_OR_RETURN(const zip::ValidatedDirectory directory,
                           zip::validate_zip_structure(file.get(), length));

  // The structure check used the same descriptor, so its offset is set back to the start before
  // the reader takes over.
  if (::lseek(file.get(), 0, SEEK_SET) != 0) return fail(util::os_error_text(errno));
  auto opened = zip::ZipReader::open(file.release(), directory);  // the reader owns the file
  if (!opened) return fail("invalid or truncated ZIP archive: " + opened.error());
  zip::ZipReader reader = std::move(opened).value();
  // The structure check vouches for one particular directory. A reader that settled on another
  // offset or count would be working from records that check never covered.
  if (reader.directory_offset() != directory.offset)
    return fail("ZIP reader selected a central directory that was not validated");
  if (reader.count() != directory.count)
    return fail("ZIP reader entry count disagrees with the validated central directory");
  if (reader.count() == 0 || reader.count() > archive::kMaxEntries)
    return fail("backup entry count is outside allowed limits");

  ArchiveEntryIndex table;
  VARNELL_TRY(check_entries(reader, table));
  VARNELL_ASSIGN_OR_RETURN(BackupManifest manifest, read_manifest(reader, table));
  std::map<std::string, BackupEntry, std::less<>> entries;
  VARNELL_TRY(check_inventory(manifest, table, entries));
  VARNELL_TRY(check_digests_and_content(reader, table, entries));
  // `entries` holds its own copies of the manifest's records, so moving the manifest out does not
  // disturb them.
  return zip::BackupArchive{std::move(manifest), std::move(reader), std::move(entries)};
}

}  // namespace varnell_core::backup::validation
