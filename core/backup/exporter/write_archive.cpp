/*
 * Builds a backup archive in a temporary file and renames it onto the destination once it is
 * complete. The two public functions differ in the gather callback they hand to
 * write_gathered_archive, which runs the remaining steps in a fixed order. The files are read
 * twice: hash_pass takes the sizes and digests for the manifest, which goes into the archive
 * first, and copy_file reads them again and ends the export on a difference. The sorted inventory
 * sets the shared order, so index i means the same file in the inventory, in the manifest's list
 * and among the copied entries.
 */
#include "backup/exporter/write_archive.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "backup/archive/archive_names.h"
#include "backup/archive/journal_guard.h"
#include "backup/archive/manifest.h"
#include "backup/exporter/collect.h"
#include "backup/exporter/file_digest.h"
#include "backup/exporter/leftovers.h"
#include "backup/exporter/snapshot.h"
#include "backup/exporter/temp_file.h"
#include "backup/exporter/unique_fd.h"
#include "backup/zip/zip_structure.h"
#include "backup/zip/zip_writer.h"
#include "codec/sha256.h"
#include "util/clock.h"
#include "util/os_error.h"
#include "util/unicode.h"
#include "util/uuid.h"
#include "varnell_core.h"

namespace varnell_core::backup::exporter {

namespace {

using archive::BackupEntry;
using archive::BackupManifest;

constexpr std::string_view kExpandedLimit = "backup contents exceed the 16 GiB expanded limit";

std::string changed(const std::string& name) { return std::string(kChangedWhileExporting) + name; }

// Before anything is read: case-insensitive duplicates, the expanded total, the entry count.
Result<std::uint64_t> check_inventory_limits(const Inventory& inventory) {
  // Names are compared in lower case, so "Tracks/a.json" and "tracks/A.json" count as duplicates
  // although the inventory holds them as two names.
  std::set<std::string> seen;
  std::uint64_t total = 0;
  for (const auto& entry : inventory) {
    if (!seen.insert(util::lower_ascii(entry.name)).second)
      return fail("duplicate case-insensitive app data path: " + entry.name);
    // Written as a subtraction because total + entry.size could wrap around and then pass the
    // limit check below.
    if (entry.size > std::numeric_limits<std::uint64_t>::max() - total)
      return fail("backup size overflow");
    total += entry.size;
    if (total > archive::kMaxExpandedBytes) return fail(std::string(kExpandedLimit));
  }
  // One entry is set aside for the manifest, which is not part of the inventory but takes a place
  // in the archive.
  if (inventory.size() > archive::kMaxEntries - 1)
    return fail("backup contains more than 10,000 entries");
  return total;
}

// Both passes open their files here. The entry is checked anew each time, and the identity from
// that check is handed to open_checked_file, so the descriptor read from belongs to the file just
// checked.
Result<UniqueFd> open_for_reading(const std::filesystem::path& data_dir,
                                  const InventoryFile& entry) {
  VARNELL_ASSIGN_OR_RETURN(auto identity, recheck_export_file(data_dir, entry));
  return open_checked_file(entry.path, entry.name, identity);
}

// The first pass: yields one record for each inventory entry, in the same order.
// write_temporary_archive pairs the two lists by index, so an entry must not be skipped or moved
// here; any failure ends the whole pass.
Result<std::vector<BackupEntry>> hash_pass(const std::filesystem::path& data_dir,
                                           const Inventory& inventory) {
  std::vector<BackupEntry> files;
  files.reserve(inventory.size());
  for (const auto& entry : inventory) {
    VARNELL_ASSIGN_OR_RETURN(auto fd, open_for_reading(data_dir, entry));
    VARNELL_ASSIGN_OR_RETURN(auto digest,
                             hash_fd_within_limit(fd.get(), archive::entry_size_limit(entry.name)));
    // The size noted while gathering was the basis of the limit checks, so a file that has grown
    // or shrunk since then would make that total wrong.
    if (digest.size != entry.size) return fail(changed(entry.name));
    files.push_back({entry.name, digest.size, std::move(digest.sha256)});
  }
  return files;
}

BackupManifest build_manifest(const Inventory& inventory, std::vector<BackupEntry> files,
                              const backup::database::BackupCounts& database_counts) {
  BackupManifest manifest;
  manifest.format = std::string(archive::kFormatTag);
  manifest.version = archive::kFormatVersion;
  manifest.id = util::new_uuid_v4();
  manifest.createdMs = util::now_unix_ms();
  manifest.appVersion = varnell_core::version();
  manifest.schemaVersion = archive::kWrittenSchemaVersion;
  std::vector<std::string> names;
  names.reserve(inventory.size());
  for (const auto& entry : inventory) names.push_back(entry.name);
  // The database counts are copied in whole first, and the four fields below then replace their
  // part with figures taken from the file names. In the other order the copy would overwrite them.
  manifest.counts = database_counts;
  manifest.counts.dashboards = archive::count_dashboard_entries(names);
  manifest.counts.tracks = archive::count_track_entries(names);
  manifest.counts.versions = archive::count_version_entries(names);
  manifest.counts.settings = std::find(names.begin(), names.end(), "settings.json") != names.end();
  manifest.files = std::move(files);
  return manifest;
}

// The second pass over one file: re-read, hash and copy it into the entry just begun.
Status<> copy_file(zip::ZipWriter& writer, const std::filesystem::path& data_dir,
                   const InventoryFile& entry, const BackupEntry& listed,
                   std::vector<std::uint8_t>& buffer) {
  VARNELL_ASSIGN_OR_RETURN(auto fd, open_for_reading(data_dir, entry));
  codec::Sha256 hash;
  VARNELL_ASSIGN_OR_RETURN(auto read, read_in_chunks(fd.get(), buffer,
                                                     [&](std::span<const std::uint8_t> piece,
                                                         std::uint64_t before) -> Status<> {
                                                       // Checked before the piece is hashed or written, so
                                                       // a growing file cannot push more than its listed
                                                       // size into the archive. With 100 bytes listed, 64
                                                       // already read and a piece of 40, the sum is 104 and
                                                       // the copy stops.
                                                       if (before + piece.size() > listed.size)
                                                         return fail(changed(entry.name));
                                                       hash.update(piece);
                                                       return writer.write(piece);
                                                     }));
  const std::uint64_t copied = read;
  // A shorter file fails on the size; one of equal length with other bytes fails on the digest.
  // What was already written does no harm, since the error ends the export and the guard deletes
  // the temporary archive.
  if (copied != listed.size || hash.finish_hex() != listed.sha256) return fail(changed(entry.name));
  return ok_status();
}

// The whole archive in its temporary file, flushed, within its size limit.
Status<> write_temporary_archive(const std::filesystem::path& data_dir, const Inventory& inventory,
                                 const BackupManifest& manifest, const std::string& manifest_text,
                                 const std::filesystem::path& temp_path) {
  // O_EXCL makes the open fail if the name is already taken, so the export writes into a file it
  // created itself. The mode leaves access to the owner alone.
  UniqueFd fd(
      ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.get() < 0) return fail(util::os_error_text(errno));
  VARNELL_ASSIGN_OR_RETURN(auto writer, zip::ZipWriter::open(fd.get()));
  if (auto begun = writer->begin_entry(archive::kManifestName); !begun) return begun;
  const std::span<const std::uint8_t> manifest_bytes(
      reinterpret_cast<const std::uint8_t*>(manifest_text.data()), manifest_text.size());
  if (auto written = writer->write(manifest_bytes); !written) return written;
  std::vector<std::uint8_t> buffer(kReadChunk);
  // One buffer serves every file, so memory use does not grow with file size. manifest.files needs
  // at least as many records as the inventory, which hash_pass provides.
  for (std::size_t i = 0; i < inventory.size(); ++i) {
    if (auto begun = writer->begin_entry(inventory[i].name); !begun) return begun;
    if (auto copied = copy_file(*writer, data_dir, inventory[i], manifest.files[i], buffer);
        !copied)
      return copied;
  }
  if (auto finished = writer->finish(); !finished) return finished;
  // The writer works on fd, so it is destroyed before that descriptor is flushed, measured and
  // closed.
  writer.reset();
  // The contents must reach the disk before the rename. Otherwise a power loss could leave the
  // final name on an incomplete archive.
  if (::fsync(fd.get()) != 0) return fail(util::os_error_text(errno));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fail(util::os_error_text(errno));
  // The compressed size is known only once the writer has finished, so this limit cannot be
  // checked with the others before the copy.
  if (static_cast<std::uint64_t>(info.st_size) > archive::kMaxArchiveBytes)
    return fail("compressed backup exceeds the 8 GiB limit");
  // Closed by hand because close can still report a write error, which the destructor would drop.
  if (fd.reset() != 0) return fail(util::os_error_text(errno));
  return ok_status();
}

// The finished archive as its own opening will see it: never hand over what that refuses
// (compressed data can hold an end-record signature a falling-back reader would take).
Status<> check_own_structure(const std::filesystem::path& temp_path) {
  // Opened anew because the descriptor used for writing was write-only and is closed by now.
  UniqueFd fd(::open(temp_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) return fail(util::os_error_text(errno));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fail(util::os_error_text(errno));
  VARNELL_TRY(zip::validate_zip_structure(fd.get(), static_cast<std::uint64_t>(info.st_size)));
  return ok_status();
}

void flush_folder(const std::filesystem::path& folder) {
  // A bare destination such as "x.zip" has an empty parent path, which stands for the current
  // folder.
  UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());  // the rename is done; a failed flush changes nothing
}

// The rename onto the destination: never over an existing file, also one that appears meanwhile.
Status<> move_into_place(const std::filesystem::path& temp_path,
                         const std::filesystem::path& destination) {
  struct stat info {};
  // This test gives the common case its plain message. It cannot replace the flag on the rename,
  // since a file may appear between the two calls, and a dangling link passes stat but still makes
  // the rename fail with EEXIST.
  if (::stat(destination.c_str(), &info) == 0) return fail("backup destination already exists");
  if (::renameat2(AT_FDCWD, temp_path.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) !=
      0) {
    if (errno == EEXIST) return fail("backup destination already exists");
    return fail("could not finalize backup: " + util::os_error_text(errno));
  }
  flush_folder(destination.parent_path());
  return ok_status();
}

void sweep_leftovers(const std::filesystem::path& destination) {
  const auto temp_forms = temp_database_forms();
  remove_stale_leftovers(temp_folder(), temp_forms);
  const std::string name = destination.filename().string();
  // Such a destination is only skipped here; export_temp_path turns it into an error later on.
  if (name.empty() || name == "." || name == "..") return;
  const LeftoverForm archive_form = temp_archive_form(name);
  remove_stale_leftovers(destination.parent_path(), std::span(&archive_form, 1));
}

// How one export gathers its files; the database entry is always last.
using Gather =
    std::function<Result<backup::database::BackupCounts>(Inventory&, const TempFileGuard&)>;

// Runs one export from start to end. The cheap refusals come before the expensive passes, and the
// destination's folder is not created until the manifest has passed its limits. Every early return
// relies on the two guards to delete what was made so far.
Result<archive::BackupPreview> write_gathered_archive(const std::filesystem::path& data_dir,
                                                      const std::filesystem::path& destination,
                                                      const Gather& gather,
                                                      const ExportHooks& hooks) {
  if (auto journal = archive::ensure_no_pending_journal(data_dir); !journal)
    return fail(std::move(journal).error());
  sweep_leftovers(destination);
  Inventory inventory;
  // Declared here and not inside gather because the database entry is read from this file in both
  // passes. It is not kept, so it is deleted on success too.
  const TempFileGuard snapshot = temp_database_path("backup-snapshot");
  VARNELL_ASSIGN_OR_RETURN(auto database_counts, gather(inventory, snapshot));
  // Sorting must come before hash_pass, which fixes the order of the manifest. It also moves the
  // database entry from the end to its place by name.
  std::stable_sort(inventory.begin(), inventory.end(),
                   [](const InventoryFile& a, const InventoryFile& b) { return a.name < b.name; });
  VARNELL_ASSIGN_OR_RETURN(auto total, check_inventory_limits(inventory));

  if (hooks.before_hash_pass) hooks.before_hash_pass();
  VARNELL_ASSIGN_OR_RETURN(auto files, hash_pass(data_dir, inventory));
  const BackupManifest manifest = build_manifest(inventory, std::move(files), database_counts);
  const std::string manifest_text = archive::write_manifest_json(manifest);
  if (manifest_text.size() > archive::kMaxManifestBytes)
    return fail("backup manifest exceeds 4 MiB");
  // The subtraction cannot wrap, because check_inventory_limits already refused a total above the
  // limit. If the files leave 1,000 bytes, a manifest of 1,001 fails.
  if (manifest_text.size() > archive::kMaxExpandedBytes - total)
    return fail(std::string(kExpandedLimit));

  // Named before the folder is made, so that a destination without a file name makes none.
  VARNELL_ASSIGN_OR_RETURN(auto temp, export_temp_path(destination));
  if (!destination.parent_path().empty()) {
    std::error_code error;
    std::filesystem::create_directories(destination.parent_path(), error);
    if (error) return fail(util::os_error_text(error));
  }
  if (hooks.before_copy_pass) hooks.before_copy_pass();
  if (auto written =
          write_temporary_archive(data_dir, inventory, manifest, manifest_text, temp.path());
      !written)
    return fail(std::move(written).error());
  if (auto checked = check_own_structure(temp.path()); !checked)
    return fail(std::move(checked).error());
  if (auto moved = move_into_place(temp.path(), destination); !moved)
    return fail(std::move(moved).error());
  // After the rename the temporary name no longer exists, so the guard has nothing left to delete.
  // Up to this line any failure removes the archive.
  temp.keep();
  return archive::BackupPreview{manifest, 0, {std::string(archive::ADDRESS_WARNING)}};
}

}  // namespace

Result<archive::BackupPreview> write_backup_archive(const std::filesystem::path& data_dir,
                                                    const std::filesystem::path& destination,
                                                    bool include_recordings,
                                                    const ExportHooks& hooks) {
  const Gather gather =
      [&](Inventory& inventory,
          const TempFileGuard& snapshot) -> Result<backup::database::BackupCounts> {
    VARNELL_ASSIGN_OR_RETURN(auto collected, collect_app_data_files(data_dir, include_recordings));
    // The collected list replaces the inventory, so this has to happen before snapshot_database
    // receives it; afterwards it would discard what was added there.
    inventory = std::move(collected);
    return snapshot_database(data_dir, inventory, snapshot);
  };
  return write_gathered_archive(data_dir, destination, gather, hooks);
}

Result<archive::BackupPreview> write_safety_archive(const std::filesystem::path& data_dir,
                                                    const std::filesystem::path& destination,
                                                    std::span<const std::string> names,
                                                    const ExportHooks& hooks) {
  // The lambda captures by reference, which is sound because write_gathered_archive calls it
  // before it returns and does not store it.
  const Gather gather =
      [&](Inventory& inventory,
          const TempFileGuard& snapshot) -> Result<backup::database::BackupCounts> {
    for (const std::string& name : names)
      if (auto added = add_export_file(inventory, data_dir, name); !added)
        return fail(std::move(added).error());
    if (auto made = empty_database(inventory, snapshot); !made)
      return fail(std::move(made).error());
    // The new database holds no library, so its counts stay at zero. build_manifest still fills in
    // the dashboard, track, version and settings figures from the names.
    return backup::database::BackupCounts{};
  };
  return write_gathered_archive(data_dir, destination, gather, hooks);
}

}  // namespace varnell_core::backup::exporter
